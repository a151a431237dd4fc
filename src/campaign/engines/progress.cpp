/*
 * Shows progress by counting which of the expected files exist, so the jobs need not report
 * anything. StartFileProgress takes the count to begin with, ShowProgress counts again and
 * redraws, and EndProgress clears the line.
 */
#include "campaign/engines/progress.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

size_t ReportsThere(const Progress& progress)
{
    size_t count = 0;
    struct stat status;
    for (const std::string& report : progress.reports)
        if (stat(report.c_str(), &status) == 0)
            ++count;
    return count;
}

// Switching units at 90 keeps a rounded value from reading 1: 89 s stays "89 s", 90 s becomes "2
// min".
std::string TimeLeft(double seconds)
{
    if (seconds < 90)
        return std::to_string(static_cast<long>(seconds + 0.5)) + " s";
    if (seconds < 90 * 60)
        return std::to_string(static_cast<long>(seconds / 60 + 0.5)) + " min";
    return std::to_string(static_cast<long>(seconds / 3600 + 0.5)) + " h";
}

}  // namespace

Progress StartFileProgress(const std::string& verb, const std::vector<std::string>& files)
{
    Progress progress;
    progress.shown = isatty(STDERR_FILENO) == 1;
    progress.verb = verb;
    if (!progress.shown)
        return progress;
    progress.reports = files;
    progress.atStart = ReportsThere(progress);
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

void ShowProgress(Progress& progress)
{
    if (!progress.shown)
        return;
    const size_t done = ReportsThere(progress);
    const size_t total = progress.reports.size();
    std::string line = progress.verb + " " + std::to_string(done) + " of " + std::to_string(total) + " encodes";
    // Files there at the start say nothing of the pace, and without a new one the division below
    // would be by zero. From 10 to 14 of 30 in 120 s is 30 s each, so 16 * 30 s: "about 8 min
    // left".
    if (done > progress.atStart && done < total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - progress.start;
        const double perEncode = elapsed.count() / static_cast<double>(done - progress.atStart);
        line += ", about " + TimeLeft(perEncode * static_cast<double>(total - done)) + " left";
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

void EndProgress(Progress& progress)
{
    if (!progress.shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}
