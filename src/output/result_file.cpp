/*
 * Prints measured values as text lines, to a stream and to an optional result file. The file is
 * opened first, takes a line from each WriteValues call that is given it, and is closed last,
 * where lost writes come to light.
 */
#include "output/result_file.h"

#include "common/settings.h"

FILE* OpenResultFile(const std::string& psnrfile)
{
    if (psnrfile.empty())
        return nullptr;
    FILE* results = std::fopen(psnrfile.c_str(), "w");
    if (results == nullptr)
        ErrorExit("Can't open file " + psnrfile);
    return results;
}

void WriteValueLine(FILE* stream, const double* columns, int count)
{
    // Three columns print two values followed by a space and one by a line end; a count of 0
    // prints nothing, not even the line end.
    for (int i = 0; i < count; ++i)
        std::fprintf(stream, i + 1 < count ? "%f " : "%f\n", columns[i]);
}

void WriteValues(FILE* out, FILE* resultFile, const FrameResult& result, const std::vector<Metric>& metrics)
{
    double columns[3 * kMaxColumns + kLibraryValues];
    int count = 0;
    // seqmeter's own metrics first, then libvmaf's, each in -m's order.
    for (const bool library : {false, true})
        for (const Metric metric : metrics)
            for (int i = 0; IsLibraryMetric(metric) == library && i < MetricColumnCount(result, metric); ++i)
                columns[count++] = MetricValue(result, metric, i);
    if (out != nullptr)
        WriteValueLine(out, columns, count);
    if (resultFile != nullptr)
        WriteValueLine(resultFile, columns, count);
}

void CloseResultFile(FILE* results, const std::string& psnrfile)
{
    // Read before fclose, which ends the stream's life. Both results count, since buffered lines
    // may fail only when fclose flushes them.
    const bool failed = std::ferror(results) != 0;
    if (std::fclose(results) != 0 || failed)
        ErrorExit("Can't write file " + psnrfile);
}
