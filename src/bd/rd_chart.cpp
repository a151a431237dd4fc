#include "bd/rd_chart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/settings.h"

extern char** environ;

namespace {

// Labels reach gnuplot only as data, a column header in double quotes, never
// as part of its commands: no name can make it run anything.
std::string AsColumnHeader(const std::string& label)
{
    std::string header = "\"";
    for (const char c : label)
        header += c == '"' || c == '\\' ? '\'' : static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return header + "\"";
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    return static_cast<bool>(stream.flush());
}

bool WriteCurve(const std::string& path, const RdCurve& curve)
{
    std::string text = AsColumnHeader(curve.label) + "\n";
    char line[80];
    for (const RdPoint& point : curve.points) {
        std::snprintf(line, sizeof line, "%.17g %.17g\n", point.rate, point.quality);
        text += line;
    }
    return WriteText(path, text);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Script(const std::string& folder, const std::string& metric, bool svg)
{
    const char* axis = metric == "ssim" ? "SSIM" : metric == "msssim" ? "MS-SSIM" : "PSNR (dB)";
    return std::string("set terminal ") +
           (svg ? "svg size 960,540 noenhanced font \"sans,10\"" : "pngcairo size 960,540 noenhanced font \"sans,10\"") +
           "\nset output '" + folder + "/chart'\n"
           "set logscale x\nset xlabel \"rate\"\nset ylabel \"" + axis + "\"\n"
           "set key bottom right autotitle columnheader\nset grid\n"
           "plot '" + folder + "/anchor' using 1:2 with linespoints pointtype 7, '" + folder +
           "/test' using 1:2 with linespoints pointtype 5\n";
}

// Runs gnuplot on the script, its own output out of sight; the errno of a
// failed start, or 0.
int RunGnuplot(const std::string& script, int& status)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "gnuplot";
    std::string scriptPath = script;
    char* const words[] = {program, scriptPath.data(), nullptr};
    pid_t child = 0;
    const int started = posix_spawnp(&child, program, &actions, nullptr, words, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return started;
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
    return !source.bad() && !bytes.empty();
}

}  // namespace

std::string DrawRdChart(const RdCurve& anchor, const RdCurve& test, const std::string& metric,
                        const std::string& chartfile)
{
    char folderName[] = "/tmp/seqmeter-bd.XXXXXX";
    if (mkdtemp(folderName) == nullptr)
        ErrorExit("Can't write file " + chartfile);
    const std::string folder = folderName;
    bool drawn = WriteCurve(folder + "/anchor", anchor) && WriteCurve(folder + "/test", test) &&
                 WriteText(folder + "/script", Script(folder, metric, EndsWith(chartfile, ".svg")));
    int status = -1;
    const int started = drawn ? RunGnuplot(folder + "/script", status) : 0;
    drawn = drawn && started == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string chart;
    drawn = drawn && ReadWhole(folder + "/chart", chart);
    for (const char* name : {"/anchor", "/test", "/script", "/chart"})
        unlink((folder + name).c_str());
    rmdir(folder.c_str());
    if (started == ENOENT)
        ErrorExit("gnuplot is not installed (Debian: apt-get install gnuplot-nox)");
    if (!drawn)
        ErrorExit("gnuplot could not draw the chart " + chartfile);
    return chart;
}
