#include "compare/run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cli/options.h"
#include "common/settings.h"
#include "compare/frame_list.h"
#include "compare/frame_pair.h"
#include "compare/name_pattern.h"
#include "compare/result_file.h"

namespace {

// One value per measured position. It grows as values arrive, so a huge
// -b costs nothing until frames are really there to fill it.
struct ResultsTable {
    double* values = nullptr;
    int64_t count = 0;
    int64_t capacity = 0;
};

double& AppendResult(ResultsTable& table, double value)
{
    if (table.count == table.capacity) {
        const int64_t capacity = table.capacity == 0 ? 64 : table.capacity * 2;
        void* grown = std::realloc(table.values, static_cast<size_t>(capacity) * sizeof(double));
        if (grown == nullptr)
            ErrorExit("Malloc error!");
        table.values = static_cast<double*>(grown);
        table.capacity = capacity;
    }
    table.values[table.count] = value;
    return table.values[table.count++];
}

NamePattern CheckedNamePattern(const std::string& pattern)
{
    NamePattern parsed;
    if (!ParseNamePattern(pattern, parsed))
        ErrorExit("Unsupported name pattern " + pattern +
                  " (literal text and at most one integer conversion such as %02d)");
    return parsed;
}

}  // namespace

void RunSequence(int argc, const char* const argv[])
{
    RunSettings settings;
    ParseOptions(argc, argv, settings);
    // Both patterns are checked before any file is opened or created.
    const NamePattern orgPattern = CheckedNamePattern(settings.orgfile);
    const NamePattern recPattern = CheckedNamePattern(settings.recfile);

    // The result file comes first, so a list that cannot be opened leaves it empty.
    FILE* resultFile = OpenResultFile(settings.psnrfile);
    FILE* listFile = OpenFrameList(settings.listfile);

    ResultsTable results;
    BlockBuffers buffers = AllocateBlockBuffers();
    // 64-bit counters: a run up to nEnd = 2^31 - 1 ends without wrapping.
    int64_t recNo = settings.nStartRec;
    int32_t listNo = 0;
    for (int64_t pos = settings.nStart; pos <= settings.nEnd; ++pos, ++recNo) {
        int64_t orgNo = pos;
        if (listFile != nullptr) {
            if (!ReadListNumber(listFile, settings.listfile, listNo) && pos == settings.nStart)
                ErrorExit("No frame number for the first position in list file " + settings.listfile);
            orgNo = listNo;
        }
        const std::string orgName = FormatName(orgPattern, orgNo);
        const std::string recName = FormatName(recPattern, recNo);
        const double& value = AppendResult(results, MeasureFramePair(orgName, recName, buffers));
        WriteValueLine(stdout, value);
        if (resultFile != nullptr)
            WriteValueLine(resultFile, value);
    }

    ReleaseBlockBuffers(buffers);
    // A full disk must not pass for a complete run: scripts trust the exit status.
    if (resultFile != nullptr)
        CloseResultFile(resultFile, settings.psnrfile);
    if (listFile != nullptr)
        std::fclose(listFile);
    std::free(results.values);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
