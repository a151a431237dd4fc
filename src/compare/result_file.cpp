/*
 * Opens the optional result file and writes values as text lines.
 */
#include "compare/result_file.h"

#include "common/settings.h"

FILE* OpenResultFile(const std::string& psnrfile)
{
    // Null stands for no result file, and RunSequence tests for it before writing.
    if (psnrfile.empty())
        return nullptr;
    FILE* results = std::fopen(psnrfile.c_str(), "w");
    if (results == nullptr)
        ErrorExit("Can't open file " + psnrfile);
    return results;
}

void WriteValueLine(FILE* stream, double value)
{
    std::fprintf(stream, "%f\n", value);
}
