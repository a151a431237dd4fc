#ifndef SEQMETER_COMPARE_RESULT_FILE_H
#define SEQMETER_COMPARE_RESULT_FILE_H

#include <cstdio>
#include <string>

// Creates or empties the result file; nullptr when psnrfile is empty. Ends the
// run with "Can't open file <name>" when it cannot be created.
FILE* OpenResultFile(const std::string& psnrfile);

// Writes one value line: the columns in %f form, separated by one space.
// Lines go through stdio, whose buffers the process exit flushes, so they
// survive a later error exit.
void WriteValueLine(FILE* stream, const double* columns, int count);

// Closes the result file; ends the run with "Can't write file <name>" when
// any of its lines could not be written.
void CloseResultFile(FILE* results, const std::string& psnrfile);

#endif
