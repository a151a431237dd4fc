#include "bd/bd_run.h"

#include <cstdio>
#include <sys/stat.h>

#include "bd/bd_delta.h"
#include "bd/bd_report.h"
#include "bd/rd_chart.h"
#include "bd/rd_points.h"
#include "cli/bd_options.h"
#include "common/settings.h"
#include "output/atomic_file.h"

namespace {

bool IsFile(const std::string& name)
{
    struct stat status;
    return stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// FILE=LABEL: a word that names no file is split at the first "=" before
// which the name is a file, so that names with "=" in them still work.
void SplitLabel(const std::string& word, std::string& file, std::string& label)
{
    file = word;
    label = word;
    if (IsFile(word))
        return;
    for (size_t at = word.find('='); at != std::string::npos; at = word.find('=', at + 1)) {
        if (IsFile(word.substr(0, at))) {
            file = word.substr(0, at);
            label = word.substr(at + 1);
            return;
        }
    }
}

RdCurve ReadCurve(const std::string& word, const QualityField& field)
{
    std::string file;
    std::string label;
    SplitLabel(word, file, label);
    return ReadRdCurve(file, label, field);
}

void WriteJson(const std::string& jsonfile, const std::string& document)
{
    AtomicFile file;
    if (!CreateAtomicFile(jsonfile, file))
        ErrorExit("Can't write file " + jsonfile);
    std::fputs(document.c_str(), file.stream);
    if (!CommitAtomicFile(file))
        ErrorExit("Can't write file " + jsonfile);
}

}  // namespace

void RunBd(int argc, const char* const argv[])
{
    BdSettings settings;
    ParseBdOptions(argc, argv, settings);
    const QualityField field{settings.metric, settings.statistic, settings.column};
    const RdCurve anchor = ReadCurve(settings.anchor, field);
    const RdCurve test = ReadCurve(settings.test, field);
    const BdDelta delta = CompareCurves(anchor, test);
    // Files first: a run that fails to write them prints nothing.
    if (!settings.jsonfile.empty())
        WriteJson(settings.jsonfile, BdJson(delta));
    if (!settings.chartfile.empty())
        DrawRdChart(anchor, test, settings.metric, settings.chartfile);
    std::fputs(BdText(delta, settings.metric).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
