#ifndef SEQMETER_OUTPUT_RESULT_FILE_H
#define SEQMETER_OUTPUT_RESULT_FILE_H

#include <cstdio>
#include <string>
#include <vector>

#include "format/metrics.h"
#include "measure/frame_result.h"

// Creates or empties the result file; nullptr when psnrfile is empty. Ends the
// run with "Can't open file <name>" when it cannot be created.
FILE* OpenResultFile(const std::string& psnrfile);

// Writes one value line: the columns in %f form, separated by one space.
// Lines go through stdio, whose buffers the process exit flushes, so they
// survive a later error exit.
void WriteValueLine(FILE* stream, const double* columns, int count);

// The value line of one position, on out and in the result file, either of
// which may be null: for each metric in the order asked, its columns.
void WriteValues(FILE* out, FILE* resultFile, const FrameResult& result, const std::vector<Metric>& metrics);

// Closes the result file; ends the run with "Can't write file <name>" when
// any of its lines could not be written.
void CloseResultFile(FILE* results, const std::string& psnrfile);

#endif
