/*
 * Draws the two curves by way of gnuplot and hands the finished chart back as bytes. DrawRdChart
 * makes a temporary folder, writes the measured points, the sampled fits and a script into it,
 * runs gnuplot on the script, reads the chart and removes the folder. The script refers to the
 * other files by fixed names, so the names in Script, the writers and the clean-up must agree. The
 * helpers report failure by their return values; DrawRdChart alone ends the run, and after the
 * folder exists it does so only once that is removed.
 */
#include "bd/rd_chart.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bd/bd_fit.h"
#include "common/decimal.h"
#include "common/settings.h"

// POSIX leaves it to the program to declare this; gnuplot is started with the same environment.
extern char** environ;

namespace {

// Curve labels reach gnuplot only as data, a column header in double
// quotes, never as part of its commands: no name can make it run anything.
std::string AsColumnHeader(const std::string& label)
{
    // A double quote or backslash becomes a single quote and a control character "?", so the
    // header stays one quoted word on one line. The cast matters where char is signed: bytes of
    // UTF-8 letters would be negative there and count as control characters.
    std::string header = "\"";
    for (const char c : label)
        header += c == '"' || c == '\\' ? '\'' : static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return header + "\"";
}

// A text inside a gnuplot command, in single quotes, where only a doubled
// quote means anything and no line break can end the command: the rate
// axis's label, say, cannot make gnuplot run anything either.
std::string GnuplotString(const std::string& text)
{
    // The text it's comes out as 'it''s'. A backslash stays as it is, since it has no meaning in
    // single quotes.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "''";
        else
            quoted += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return quoted + "'";
}

// The flush brings a full disk to light here, before the stream closes unseen. A file that did not
// open fails the same test.
bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    return static_cast<bool>(stream.flush());
}

// The points as gnuplot reads them.
bool WritePoints(const std::string& path, const RdCurve& curve)
{
    std::string text = AsColumnHeader(curve.label) + "\n";
    for (const RdPoint& point : curve.points)
        text += ShortestText(point.rate) + " " + ShortestText(point.quality) + "\n";
    return WriteText(path, text);
}

// The piecewise cubic fit of quality over log10(rate), the fit BD-quality
// integrates, sampled evenly in the logarithm from the first rate to the last.
bool WriteFit(const std::string& path, const RdCurve& curve)
{
    // 200 steps make 201 samples: rates from 1000 to 100000 run from 3 to 5 in the logarithm, 0.01
    // apart.
    constexpr int kSamples = 200;
    std::vector<double> logRates;
    std::vector<double> qualities;
    for (const RdPoint& point : curve.points) {
        logRates.push_back(std::log10(point.rate));
        qualities.push_back(point.quality);
    }
    std::vector<double> at;
    for (int i = 0; i <= kSamples; ++i)
        at.push_back(logRates.front() + (logRates.back() - logRates.front()) * i / kSamples);
    // Rounding could put the last sample just past the last point, outside the range PchipValues
    // asks for.
    at.back() = logRates.back();
    const std::vector<double> fitted = PchipValues(logRates, qualities, at);
    std::string text = AsColumnHeader(curve.label) + "\n";
    // The samples go back from logarithms to rates, because the script sets a logarithmic axis and
    // gnuplot takes the logarithm itself.
    for (size_t i = 0; i < at.size(); ++i)
        text += ShortestText(std::pow(10.0, at[i])) + " " + ShortestText(fitted[i]) + "\n";
    return WriteText(path, text);
}

// The ends of an axis in whatever unit WithMargin was given: logarithms for the rate, plain values
// for the quality.
struct AxisRange {
    double low;
    double high;
};

// The data's range with a twentieth of it as margin on each side; a range
// of one value gets the margin given.
AxisRange WithMargin(double low, double high, double least)
{
    // A range of 30 to 40 becomes 29.5 to 40.5. Without the fallback, equal ends would leave an
    // axis of no width.
    const double margin = high > low ? (high - low) / 20 : least;
    return {low - margin, high + margin};
}

// Rate ticks at 1, 2 and 5 of each decade in the range, or at every digit
// where that leaves fewer than four: a log axis over less than a decade
// would otherwise show one label or none.
std::string RateTicks(double low, double high)
{
    // From 2000 to 9000 the first pass finds only 2000 and 5000, so the second starts afresh and
    // lists all eight thousands from 2000 on. The second list stands even if it too is short. The
    // low end must be above zero for its logarithm.
    std::string ticks;
    for (const std::vector<int>& steps : {std::vector<int>{1, 2, 5}, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        ticks.clear();
        int count = 0;
        for (int decade = static_cast<int>(std::floor(std::log10(low))); decade <= static_cast<int>(std::ceil(std::log10(high)));
             ++decade) {
            for (const int step : steps) {
                const double tick = step * std::pow(10.0, decade);
                if (tick < low || tick > high)
                    continue;
                ticks += (count++ == 0 ? "" : ", ") + ShortestText(tick);
            }
        }
        if (count >= 4)
            break;
    }
    return "(" + ticks + ")";
}

// With noenhanced, gnuplot prints characters such as "_" and "^" in labels as they are instead of
// reading them as markup.
std::string Terminal(ChartFormat format)
{
    switch (format) {
    case ChartFormat::Svg:
        return "svg size 960,600 noenhanced font 'sans,11' background rgb 'white'";
    case ChartFormat::Pdf:
        return "pdfcairo size 8in,5in noenhanced font 'sans,10'";
    case ChartFormat::Png:
        break;
    }
    return "pngcairo size 960,600 noenhanced font 'sans,11'";
}

std::string Title(const BdDelta& delta, const std::string& metric, bool decibels)
{
    const bool psnr = metric == "psnr" || decibels;
    const std::string quality = psnr ? "BD-PSNR" : metric == "ssim" ? "BD-SSIM" : "BD-MSSSIM";
    // The title shows the piecewise cubic figures whichever methods were asked for, while RunBd
    // checks only those asked for. An overflowed figure can therefore arrive here, and it is shown
    // as n/a.
    const auto shown = [](const std::optional<double>& value) { return value.has_value() && std::isfinite(*value); };
    const std::string rate = shown(delta.rate.pchip) ? FixedText(*delta.rate.pchip, 2) + " %" : "n/a";
    const std::string gain = shown(delta.quality.pchip)
                                 ? FixedText(*delta.quality.pchip, psnr ? 3 : 6) + (psnr ? " dB" : "")
                                 : "n/a";
    return "BD-rate " + rate + ", " + quality + " " + gain + " (piecewise cubic)";
}

std::string Script(const std::string& folder, const RdCurve& anchor, const RdCurve& test, const BdDelta& delta,
                   const ChartText& text, ChartFormat format)
{
    // The anchor's first and last points stand for its extremes, which relies on its points rising
    // in both rate and quality. The test's points are then compared one by one.
    double lowRate = anchor.points.front().rate;
    double highRate = anchor.points.back().rate;
    double lowQuality = anchor.points.front().quality;
    double highQuality = anchor.points.back().quality;
    for (const RdPoint& point : test.points) {
        lowRate = std::fmin(lowRate, point.rate);
        highRate = std::fmax(highRate, point.rate);
        lowQuality = std::fmin(lowQuality, point.quality);
        highQuality = std::fmax(highQuality, point.quality);
    }
    // The margin is taken in the logarithm so that it looks equal on both sides of the axis. A
    // single rate gets 0.05 of a decade, about 12 % upwards; a single quality of 40 gets 0.4.
    const AxisRange logRate = WithMargin(std::log10(lowRate), std::log10(highRate), 0.05);
    const AxisRange quality = WithMargin(lowQuality, highQuality, std::fmax(std::fabs(lowQuality) / 100, 1e-3));
    const std::string axis = text.metric == "ssim"     ? (text.decibels ? "SSIM (dB)" : "SSIM")
                             : text.metric == "msssim" ? (text.decibels ? "MS-SSIM (dB)" : "MS-SSIM")
                             : !text.yuvWeights.empty() ? "PSNR YUV " + text.yuvWeights + " (dB)"
                                                        : "PSNR (dB)";
    // Each curve is plotted twice, as a line from its fit and as marks from its points. Only the
    // line takes a title, the column header, so the key names each curve once.
    const auto curve = [&folder](const char* name, const char* color, int pointType) {
        return GnuplotString(folder + "/" + name + "-fit") + " using 1:2 with lines linecolor rgb '" + color +
               "' linewidth 2 title columnheader, " + GnuplotString(folder + "/" + name) +
               " using 1:2 with points linecolor rgb '" + color + "' pointtype " + std::to_string(pointType) +
               " pointsize 1.3 notitle";
    };
    const double rateLow = std::pow(10.0, logRate.low);
    const double rateHigh = std::pow(10.0, logRate.high);
    return "set terminal " + Terminal(format) + "\nset output " + GnuplotString(folder + "/chart") +
           "\nset logscale x\nset xrange [" + ShortestText(rateLow) + ":" + ShortestText(rateHigh) + "]\nset xtics " +
           RateTicks(rateLow, rateHigh) + "\nset format x '%g'\nset yrange [" + ShortestText(quality.low) + ":" +
           ShortestText(quality.high) + "]\nset xlabel " + GnuplotString(text.rateLabel) + "\nset ylabel '" + axis +
           "'\nset title " + GnuplotString(Title(delta, text.metric, text.decibels)) +
           "\nset grid\nset key top left box opaque Left reverse\n"
           // The quality range both curves reach, over which BD-rate is taken.
           "set object 1 rect from graph 0, first " + ShortestText(delta.qualityLow) + " to graph 1, first " +
           ShortestText(delta.qualityHigh) + " fillcolor rgb '#ececec' fillstyle solid 1.0 noborder behind\n"
           "set label 1 'quality both curves reach' at graph 0.99, first " + ShortestText(delta.qualityLow) +
           " right offset 0,0.7 textcolor rgb '#707070'\n"
           "plot " + curve("anchor", "#1f77b4", 7) + ", " + curve("test", "#d62728", 5) + "\n";
}

// Runs gnuplot on the script, its own output out of sight; the errno of a
// failed start, or 0.
int RunGnuplot(const std::string& script, int& status)
{
    // No shell is involved: gnuplot gets the script's path as one argument. The argument list
    // wants writable characters, hence the array and the copied path.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "gnuplot";
    std::string scriptPath = script;
    char* const words[] = {program, scriptPath.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself and does not report it through errno.
    const int started = posix_spawnp(&child, program, &actions, nullptr, words, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return started;
    // A signal can interrupt the wait; without another try the chart might be read before gnuplot
    // has finished it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

// The whole of a file; false where it cannot be read or is empty.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream source(path, std::ios::binary);
    if (!source)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, since gnuplot may open its output and then draw nothing.
    return !source.bad() && !bytes.empty();
}

}  // namespace

std::optional<ChartFormat> ChartFormatOf(const std::string& chartfile)
{
    if (chartfile == "-")
        return ChartFormat::Png;
    const size_t dot = chartfile.rfind('.');
    // A dot followed by a slash belongs to a folder: "out.d/chart" has no extension. An empty name
    // has no dot and gives none either.
    if (dot == std::string::npos || chartfile.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = chartfile.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png")
        return ChartFormat::Png;
    if (extension == "svg")
        return ChartFormat::Svg;
    if (extension == "pdf")
        return ChartFormat::Pdf;
    return std::nullopt;
}

std::string DrawRdChart(const RdCurve& anchor, const RdCurve& test, const BdDelta& delta, const ChartText& text,
                        ChartFormat format, const std::string& chartfile)
{
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char folderName[] = "/tmp/seqmeter-bd.XXXXXX";
    if (mkdtemp(folderName) == nullptr)
        ErrorExit("Can't write file " + chartfile);
    const std::string folder = folderName;
    // The first write that fails stops the rest, and gnuplot is then not started.
    bool drawn = WritePoints(folder + "/anchor", anchor) && WritePoints(folder + "/test", test) &&
                 WriteFit(folder + "/anchor-fit", anchor) && WriteFit(folder + "/test-fit", test) &&
                 WriteText(folder + "/script", Script(folder, anchor, test, delta, text, format));
    // If the wait fails, status keeps this value, which does not read as a normal exit.
    int status = -1;
    const int started = drawn ? RunGnuplot(folder + "/script", status) : 0;
    drawn = drawn && started == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string chart;
    drawn = drawn && ReadWhole(folder + "/chart", chart);
    // The clean-up comes before the errors below, which end the process and would leave the folder
    // behind. Files never made are passed over, but rmdir removes only an empty folder, so a new
    // file must be added to this list.
    for (const char* name : {"/anchor", "/test", "/anchor-fit", "/test-fit", "/script", "/chart"})
        unlink((folder + name).c_str());
    rmdir(folder.c_str());
    // A missing program is told apart from a failed drawing. When the files could not be written,
    // started is 0 and the general message follows.
    if (started == ENOENT)
        ErrorExit("gnuplot is not installed (Debian: apt-get install gnuplot-nox)");
    if (!drawn)
        ErrorExit("gnuplot could not draw the chart " + chartfile);
    return chart;
}
