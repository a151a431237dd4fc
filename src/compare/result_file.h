#ifndef SEQMETER_COMPARE_RESULT_FILE_H
#define SEQMETER_COMPARE_RESULT_FILE_H

#include <cstdio>
#include <string>

// Creates or empties the result file; nullptr when psnrfile is empty. Ends the
// run with "Can't open file <name>" when it cannot be created.
FILE* OpenResultFile(const std::string& psnrfile);

// Writes one value line. Lines go through stdio, whose buffers the process
// exit flushes, so they survive a later error exit.
void WriteValueLine(FILE* stream, double value);

#endif
