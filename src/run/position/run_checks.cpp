/*
 * Turns option texts into usable values and ends the run through ErrorExit, with a message naming
 * the culprit, where a text or a combination of settings cannot work. Parsing comes first: the
 * name patterns and frame format it yields are what the checks on metrics, on the run's end and on
 * overwritten inputs work from. An option that was not given arrives as an empty optional and
 * yields a default or stays empty. Thread counts are bounded by the CPUs this process may use or
 * by fixed limits, and the libvmaf meter is opened here so that its refusals are told the same
 * way.
 */
#include "run/position/run_checks.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <sched.h>

#include "common/decimal.h"
#include "decode/frame_scaler.h"
#include "input/frame_list.h"
#include "output/output_guard.h"

NamePattern CheckedNamePattern(const std::string& pattern)
{
    NamePattern parsed;
    if (!ParseNamePattern(pattern, parsed))
        ErrorExit("Unsupported name pattern " + pattern +
                  " (literal text and at most one integer conversion such as %02d)");
    return parsed;
}

std::optional<FrameFormat> CheckedFrameFormat(const std::optional<std::string>& text)
{
    if (!text.has_value())
        return std::nullopt;
    FrameFormat format;
    std::string why;
    if (!ParseFrameFormat(*text, format, why))
        ErrorExit("Unsupported frame format " + *text + ": " + why);
    return format;
}

std::optional<std::string> CheckedScaleFilter(const std::optional<std::string>& text)
{
    if (text.has_value() && !IsScaleFilter(*text))
        ErrorExit("Unsupported scale filter " + *text + " (lanczos, bicubic, bilinear, spline or neighbor)");
    return text;
}

// Without a size the reconstruction shares the given format, or has none if none was given. With
// one, just width and height change: 960x540 beside a 1920x1080 10-bit format gives 960x540 in the
// same layout and still 10-bit.
std::optional<FrameFormat> CheckedRecFormat(const std::optional<std::string>& size,
                                            const std::optional<FrameFormat>& givenFormat)
{
    if (!size.has_value())
        return givenFormat;
    if (!givenFormat.has_value())
        ErrorExit("Option -g needs -f: a raw reconstruction's size takes -f's pixel format");
    int64_t width = 0;
    int64_t height = 0;
    FrameFormat format;
    // MakeFrameFormat can refuse a size that reads well, so both steps are needed, and it runs
    // only once width and height have been filled in.
    if (!ParseWidthByHeight(*size, width, height) ||
        !MakeFrameFormat(width, height, givenFormat->layout, givenFormat->bitDepth, format))
        ErrorExit("Unsupported reconstruction size " + *size + " (WIDTHxHEIGHT)");
    return format;
}

// Two sides on one stream would each consume bytes meant for the other.
void CheckOneSideReadsStandardInput(const RunSettings& settings)
{
    if (settings.orgfile == "-" && settings.recfile == "-")
        ErrorExit("Only one side can read standard input");
}

std::vector<Metric> CheckedMetrics(const std::optional<std::string>& text)
{
    std::vector<Metric> metrics{Metric::Psnr};
    std::string why;
    if (text.has_value() && !ParseMetrics(*text, metrics, why))
        ErrorExit("Unsupported metrics " + *text + ": " + why);
    return metrics;
}

void CheckSideHasFormat(const std::string& pattern, bool hasOwnFormat, const std::optional<FrameFormat>& givenFormat,
                        const std::string& otherSide)
{
    if (!givenFormat.has_value() && !hasOwnFormat)
        ErrorExit("No frame format for " + pattern + ": give -f WIDTHxHEIGHT[:PIXFMT], as the other side is " +
                  otherSide);
}

void CheckSsimCanMeasure(const std::vector<Metric>& metrics, bool formatted, const RunSettings& settings,
                         const std::optional<FrameFormat>& givenFormat)
{
    // In the order the metrics are named, so that the first one refused is told.
    for (const Metric metric : metrics) {
        // PSNR is worked out on bare bytes too, so it passes without a format.
        if (metric == Metric::Psnr)
            continue;
        const std::string name = MetricName(metric);
        if (!formatted)
            ErrorExit("Metric " + name + " needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file");
        // With no format given, there is nothing to judge until the first frame's header is read.
        // libvmaf's metrics are judged by CheckLibraryCanMeasure instead.
        if (!givenFormat.has_value() || IsLibraryMetric(metric))
            continue;
        const std::string refusal = metric == Metric::Ssim ? SsimRefusal(*givenFormat) : MsssimRefusal(*givenFormat);
        if (!refusal.empty())
            ErrorExit("Unsupported frame format " + *settings.format + " for " + name + ": " + refusal);
    }
}

void CheckRunCanEnd(const RunSettings& settings, bool formatted, const NamePattern& orgPattern,
                    const NamePattern& recPattern)
{
    if (!RunsToLastFrame(settings))
        return;
    // A listed original is asked for whatever frame the list names, so only
    // the reconstruction can end the run then.
    const bool listed = !settings.listfile.empty();
    // A side can end the run if it may run out of frames: numbered files stop at a missing number,
    // and a side with a format stops where its frames do. A plain file name without a format names
    // the same file at each position, so it has no end.
    const bool orgEnds = !listed && (formatted || orgPattern.hasConversion);
    const bool recEnds = formatted || recPattern.hasConversion;
    if (orgEnds || recEnds)
        return;
    if (listed)
        ErrorExit("nEnd -1 runs to the last frame, but list file " + settings.listfile + " names the originals and " +
                  settings.recfile + " has no frame numbers (%d) or frame format (-f or .y4m)");
    ErrorExit("nEnd -1 runs to the last frame, but neither " + settings.orgfile + " nor " + settings.recfile +
              " has frame numbers (%d) or a frame format (-f or .y4m)");
}

int CheckedThreadCount(const std::optional<std::string>& text)
{
    if (!text.has_value())
        return 1;
    // Digits alone, so that a sign, a space or text after them is never
    // read as a number they are not.
    int64_t count = 0;
    if (!ScanDigitsUpTo(*text, kMaxThreads, count))
        ErrorExit("Unsupported thread count " + *text);
    // 0 asks for as many threads as there are CPUs available. Other counts up to kMaxThreads are
    // kept as given, even above the number of CPUs.
    return count > 0 ? static_cast<int>(count) : AvailableCpuCount();
}

// Unlike CheckedThreadCount, this refuses 0, and it quietly lowers a count that is too high for
// the machine: 16 asked for with 4 CPUs available gives at most 4.
int CheckedDecoderThreads(const std::optional<std::string>& text)
{
    if (!text.has_value())
        return 1;
    int64_t count = 0;
    if (!ScanDigitsUpTo(*text, kMaxThreads, count) || count < 1)
        ErrorExit("Unsupported decoder thread count " + *text + " (1 to " + std::to_string(kMaxThreads) + ")");
    return static_cast<int>(std::min<int64_t>({count, AvailableCpuCount(), kMostDecoderThreads}));
}

std::optional<FrameRate> CheckedFrameRate(const std::optional<std::string>& text)
{
    if (!text.has_value())
        return std::nullopt;
    const size_t slash = text->find('/');
    FrameRate rate;
    // 30000/1001 fills both parts; 25 alone leaves the denominator at FrameRate's own default. The
    // test for npos has to come before the second substr, because npos + 1 wraps to 0 and the
    // whole text would be read as the denominator.
    const bool read = ScanDigitsUpTo(text->substr(0, slash), INT32_MAX, rate.numerator) &&
                      (slash == std::string::npos || ScanDigitsUpTo(text->substr(slash + 1), INT32_MAX, rate.denominator));
    if (!read || rate.numerator == 0 || rate.denominator == 0)
        ErrorExit("Unsupported frame rate " + *text + " (N/D or N, whole numbers above 0)");
    return rate;
}

// Nothing is returned after the last line, so this relies on ErrorExit not coming back.
PeakRule CheckedPeakRule(const std::optional<std::string>& text)
{
    if (!text.has_value() || *text == "max")
        return PeakRule::Max;
    if (*text == "scaled")
        return PeakRule::Scaled;
    ErrorExit("Unsupported peak " + *text + " (max or scaled)");
}

// Counts the CPUs in this process's affinity mask, which can be fewer than the machine has, for
// instance under taskset. The result stays between 1 and kMaxThreads, and a mask that cannot be
// read counts as one CPU.
int AvailableCpuCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    const int available = CPU_COUNT(&cpus);
    return available < 1 ? 1 : available > kMaxThreads ? kMaxThreads : available;
}

namespace {

// The name of a side's first frame, or of the file or stream it reads.
std::string FirstFrameName(const std::string& patternText, const NamePattern& pattern, int64_t frameNumber)
{
    return patternText == "-" ? patternText : FormatName(pattern, frameNumber);
}

// True where name is a frame file the pattern gives a frame number from
// first to last.
bool NamesFrameOfRun(const NamePattern& pattern, const std::string& name, int64_t first, int64_t last)
{
    // FrameNumbersOfName may find more than one number for a name. There is room for two, and one
    // of them within first to last, ends included, is enough.
    int64_t numbers[2];
    int count = 0;
    if (!FrameNumbersOfName(pattern, name, numbers, count))
        return false;
    for (int i = 0; i < count; ++i)
        if (numbers[i] >= first && numbers[i] <= last)
            return true;
    return false;
}

}  // namespace

// Guards the inputs in two steps: the outputs are first held against the list file and each side's
// first frame by name, then against the frame numbers of the rest of the run, without having to
// name each frame.
void CheckOutputsSpareInputs(const RunSettings& settings, const NamePattern& orgPattern,
                             const NamePattern& recPattern)
{
    const bool listed = !settings.listfile.empty();
    std::vector<std::string> inputs;
    if (listed)
        inputs.push_back(settings.listfile);
    // A list that yields no first number leaves the original out of this step; the pattern test
    // below still covers it.
    const std::optional<int32_t> firstOrg = listed ? FirstListNumber(settings.listfile)
                                                   : std::optional<int32_t>(settings.nStart);
    if (firstOrg.has_value())
        inputs.push_back(FirstFrameName(settings.orgfile, orgPattern, *firstOrg));
    inputs.push_back(FirstFrameName(settings.recfile, recPattern, settings.nStartRec));
    const std::vector<NamedOutput> outputs = {{"-o", settings.psnrfile}, {"-j", settings.reportfile}};
    // This calls the overload that takes outputs and input names, not this function again.
    CheckOutputsSpareInputs(outputs, inputs);

    // A listed original may be any frame; otherwise each side reads the
    // numbers of the run's positions.
    const bool endless = RunsToLastFrame(settings);
    // Widened before subtracting, so that ends far apart do not overflow. With nStart 10, nEnd 19
    // and nStartRec 0 the span is 9: originals 10 to 19 and reconstructions 0 to 9 are protected.
    const int64_t span = int64_t{settings.nEnd} - settings.nStart;
    const auto lastOf = [endless, span](int64_t first) { return endless ? INT64_MAX : first + span; };
    for (const NamedOutput& output : outputs) {
        if (!OutputTakesFilePlace(output.name))
            continue;
        // With a list, an output is refused for fitting the original's pattern at all, whatever
        // its number.
        const bool org = listed ? NamesFrameOfRun(orgPattern, output.name, INT64_MIN, INT64_MAX)
                                : NamesFrameOfRun(orgPattern, output.name, settings.nStart, lastOf(settings.nStart));
        if (org || NamesFrameOfRun(recPattern, output.name, settings.nStartRec, lastOf(settings.nStartRec)))
            ErrorExit("File " + output.name + " is an input of this run");
    }
}

// Gives a null meter when no metric of libvmaf's is asked for, which CheckLibraryCanMeasure
// accepts. A model is then an error, as nothing would use it.
std::unique_ptr<LibraryMeter> CheckedLibraryMeter(const std::vector<Metric>& metrics, const std::string& model)
{
    std::unique_ptr<LibraryMeter> meter;
    if (!HasLibraryMetric(metrics)) {
        if (!model.empty())
            ErrorExit("Option -V names a VMAF model, and -m asks for no metric of libvmaf's");
        return meter;
    }
    LibraryRequest request;
    for (const Metric metric : metrics)
        if (IsLibraryMetric(metric))
            request.metrics.push_back(metric);
    request.model = model;
    const FrameStatus status = OpenLibraryMeter(request, meter);
    if (!status.Found())
        ErrorExit(status.message);
    return meter;
}

void CheckLibraryCanMeasure(const LibraryMeter* meter, const RunSettings& settings,
                            const std::optional<FrameFormat>& givenFormat)
{
    if (meter == nullptr || !givenFormat.has_value())
        return;
    const std::string refusal = meter->Refusal(*givenFormat);
    if (!refusal.empty())
        ErrorExit("Unsupported frame format " + *settings.format + " for libvmaf: " + refusal);
}

// Gives a fragment, not a whole JSON document: the leading comma means it must follow another
// member inside an object that is still open.
std::string LibrarySettingsRecord(const LibraryMeter& meter)
{
    nlohmann::ordered_json record;
    record["version"] = meter.Version();
    const std::string model = meter.Model();
    // A default-constructed json value is null, so a meter without a model name is recorded as
    // null rather than as an empty string.
    record["model"] = model.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(model);
    return ",\"libvmaf\":" + record.dump();
}
