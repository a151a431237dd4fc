/*
 * Turns option texts into values the run can use, and ends the run with a message for those it
 * cannot accept. Parsing itself is left to the format code; these functions choose what an absent
 * option means and word the refusals. As a refusal does not return, callers use the results
 * without testing them.
 */
#include "run/run_checks.h"

#include <sched.h>

#include "common/decimal.h"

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

void CheckOneSideReadsStandardInput(const RunSettings& settings)
{
    if (settings.orgfile == "-" && settings.recfile == "-")
        ErrorExit("Only one side can read standard input");
}

std::vector<Metric> CheckedMetrics(const std::optional<std::string>& text)
{
    // PSNR alone stands when no text is given, as ParseMetrics is then not called.
    std::vector<Metric> metrics{Metric::Psnr};
    std::string why;
    if (text.has_value() && !ParseMetrics(*text, metrics, why))
        ErrorExit("Unsupported metrics " + *text + ": " + why);
    return metrics;
}

void CheckSideHasFormat(const std::string& pattern, bool hasOwnFormat, const std::optional<FrameFormat>& givenFormat)
{
    // -f serves either side, so it satisfies the check whichever one is asked about.
    if (!givenFormat.has_value() && !hasOwnFormat)
        ErrorExit("No frame format for " + pattern + ": give -f WIDTHxHEIGHT[:PIXFMT], as the other side is YUV4MPEG2");
}

void CheckSsimCanMeasure(const std::vector<Metric>& metrics, bool formatted, const RunSettings& settings,
                         const std::optional<FrameFormat>& givenFormat)
{
    // In the order the metrics are named, so that the first one refused is told.
    for (const Metric metric : metrics) {
        // PSNR can also be taken of bytes not split into planes, so it needs no format.
        if (metric == Metric::Psnr)
            continue;
        const std::string name = MetricName(metric);
        if (!formatted)
            ErrorExit("Metric " + name + " needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file");
        // Formatted without -f means that a side brought its own format, so there is no given size
        // to judge here.
        if (!givenFormat.has_value())
            continue;
        const std::string refusal = metric == Metric::Ssim ? SsimRefusal(*givenFormat) : MsssimRefusal(*givenFormat);
        if (!refusal.empty())
            ErrorExit("Unsupported frame format " + *settings.format + " for " + name + ": " + refusal);
    }
}

void CheckRunCanEnd(const RunSettings& settings, bool formatted, const NamePattern& orgPattern,
                    const NamePattern& recPattern)
{
    // One of these is enough: with org%03d.raw the numbered files run out, even if the other name
    // is fixed.
    if (RunsToLastFrame(settings) && !formatted && !orgPattern.hasConversion && !recPattern.hasConversion)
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
    // 4 is taken as it is, 4097 and +4 are refused, and 0 goes on to the CPU count.
    if (!ScanDigitsUpTo(*text, kMaxThreads, count))
        ErrorExit("Unsupported thread count " + *text);
    if (count > 0)
        return static_cast<int>(count);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The affinity mask counts the CPUs open to this process, not those installed: held to 2 of
    // 16, it gets 2 threads. If the mask cannot be read, one thread still makes a complete run.
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    const int available = CPU_COUNT(&cpus);
    return available < 1 ? 1 : available > kMaxThreads ? kMaxThreads : available;
}
