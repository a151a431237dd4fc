#ifndef SEQMETER_ALIGN_ALIGN_RUN_H
#define SEQMETER_ALIGN_ALIGN_RUN_H

// seqmeter-align: reads the command line, finds which original frame each
// reconstructed frame shows, and prints the list that seqmeter's -l reads.
// Returns after a complete run; every error ends the process with status 255.
void RunAlign(int argc, const char* const argv[]);

#endif
