#ifndef SEQMETER_BD_BD_RUN_H
#define SEQMETER_BD_BD_RUN_H

// The whole seqmeter-bd run: reads the two curves, prints BD-rate and
// BD-quality, and writes the JSON and the chart where asked. Returns after
// a complete run; every error ends the process with status 255.
void RunBd(int argc, const char* const argv[]);

#endif
