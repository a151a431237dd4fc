#include "bd/bd_run.h"

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "bd/bd_delta.h"
#include "bd/bd_report.h"
#include "bd/rd_chart.h"
#include "bd/rd_points.h"
#include "cli/bd_options.h"
#include "common/plane_weights.h"
#include "common/settings.h"
#include "output/document_file.h"
#include "output/output_guard.h"

namespace {

// The weights of a PSNR YUV column, as the chart's axis names them.
std::string YuvWeights(const BdSettings& settings)
{
    const std::optional<PlaneWeights> weights =
        settings.column.has_value() ? YuvColumnWeights(*settings.column) : std::nullopt;
    return weights.has_value() ? WeightsText(*weights) : "";
}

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

// Where -j or -p leads nowhere a document can be, the run ends before any
// work; documents are written out of sight from here on.
void OpenDocument(const std::string& name, DocumentFile& document)
{
    if (!name.empty() && !OpenDocumentFile(name, document))
        ErrorExit("Can't write file " + name);
}

void FinishDocument(const std::string& name, DocumentFile& document, const std::string& bytes)
{
    if (name.empty())
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), document.body);
    if (!FinishDocumentFile(document))
        ErrorExit("Can't write file " + name);
}

std::vector<std::string> InputsOf(const RdCurve& anchor, const RdCurve& test)
{
    std::vector<std::string> inputs = {anchor.file, test.file};
    for (const RdCurve* curve : {&anchor, &test})
        inputs.insert(inputs.end(), curve->reports.begin(), curve->reports.end());
    return inputs;
}

// PSNRs of one peak only: 2^depth - 1 and 255 * 2^(depth - 8) differ by
// 0.0255 dB at 10 bits, as much as many a BD-PSNR.
void CheckOnePeak(const RdCurve& anchor, const RdCurve& test)
{
    const RdCurve* firstCurve = nullptr;
    size_t first = 0;
    for (const RdCurve* curve : {&anchor, &test}) {
        for (size_t i = 0; i < curve->peaks.size(); ++i) {
            if (firstCurve == nullptr) {
                firstCurve = curve;
                first = i;
            } else if (curve->peaks[i] != firstCurve->peaks[first]) {
                ErrorExit("Reports " + firstCurve->reports[first] + " and " + curve->reports[i] +
                          " were measured with different peaks (" + firstCurve->peaks[first] + " and " +
                          curve->peaks[i] + ")");
            }
        }
    }
}

}  // namespace

void RunBd(int argc, const char* const argv[])
{
    BdSettings settings;
    ParseBdOptions(argc, argv, settings);
    const std::optional<ChartFormat> chartFormat = ChartFormatOf(settings.chartfile);
    if (!settings.chartfile.empty() && !chartFormat.has_value())
        ErrorExit("Unsupported chart name " + settings.chartfile + " (a name ending in .png, .svg or .pdf)");
    EndFifoOnError(settings.jsonfile);
    EndFifoOnError(settings.chartfile);
    DocumentFile json;
    DocumentFile chart;
    OpenDocument(settings.jsonfile, json);
    OpenDocument(settings.chartfile, chart);
    // Standard output holds one document alone, or the text.
    const bool documentOnStandardOutput = TakesStandardOutput(json) || TakesStandardOutput(chart);
    if (TakesStandardOutput(json) && TakesStandardOutput(chart))
        ErrorExit("Options -j and -p name one file " + settings.chartfile);
    const QualityField field{settings.metric, settings.statistic, settings.column, settings.decibels};
    const RdCurve anchor = ReadCurve(settings.anchor, field);
    const RdCurve test = ReadCurve(settings.test, field);
    if (settings.metric == "psnr")
        CheckOnePeak(anchor, test);
    const std::vector<BdMethod> methods = MethodsOf(settings.methods);
    CheckOutputsSpareInputs({{"-j", settings.jsonfile}, {"-p", settings.chartfile}}, InputsOf(anchor, test));
    const BdDelta delta = CompareCurves(anchor, test);
    // Only the figures asked for must be numbers.
    if (const std::string figure = NotFiniteFigure(delta, methods, false); !figure.empty())
        ErrorExit(figure + " of " + test.file + " against " + anchor.file +
                  " is not a finite number: their rates or qualities lie too far apart");
    // Files first: a run that fails to write them prints nothing.
    FinishDocument(settings.jsonfile, json, BdJson(delta, methods));
    if (!settings.chartfile.empty())
        FinishDocument(settings.chartfile, chart,
                       DrawRdChart(anchor, test, delta, ChartText{settings.metric, settings.rateLabel, settings.decibels, YuvWeights(settings)},
                                   *chartFormat,
                                   settings.chartfile));
    if (!documentOnStandardOutput)
        std::fputs(BdText(delta, settings.metric, methods, settings.decibels).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
