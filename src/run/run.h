#ifndef SEQMETER_RUN_RUN_H
#define SEQMETER_RUN_RUN_H

// The whole run: reads the command line, measures every frame position and
// prints one value line each. Returns after a complete run; every error ends
// the process with status -1.
void RunSequence(int argc, const char* const argv[]);

#endif
