#include "output/report_destination.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_path.h"

namespace {

bool IsStandardOutput(const struct stat& status)
{
    struct stat out;
    return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == status.st_dev && out.st_ino == status.st_ino;
}

}  // namespace

ReportDestination ResolveReportDestination(const std::string& name)
{
    if (name == "-")
        return {ReportPlace::StandardOutput, name};
    struct stat status;
    if (stat(name.c_str(), &status) != 0) {
        // Nothing there yet, or a dangling link: the report is created where
        // the chain of links ends, as opening the name for writing would.
        if (errno == ENOENT)
            return {ReportPlace::File, EndOfLinks(name)};
        return {ReportPlace::Refused, name};
    }
    if (IsStandardOutput(status))
        return {ReportPlace::StandardOutput, name};
    if (S_ISREG(status.st_mode))
        return {ReportPlace::File, EndOfLinks(name)};
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))
        return {ReportPlace::Stream, name};
    return {ReportPlace::Refused, name};
}

