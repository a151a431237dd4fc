#include "output/report_destination.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own bound on a chain of links.
constexpr int kMaxLinkHops = 40;

std::string FolderPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows links of the last component only, as open() does for it; the
// folders on the way are left as named. A link's relative target is read
// from the link's own folder.
std::string EndOfLinks(std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
            return path;
        const std::string next(target, static_cast<size_t>(length));
        path = next[0] == '/' ? next : FolderPrefix(path) + next;
    }
    return path;
}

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

namespace {

bool WriteAll(int file, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(file, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool DeliverHeldReport(FILE* held, const ReportDestination& destination)
{
    if (std::fflush(held) != 0 || std::ferror(held) != 0 || std::fseek(held, 0, SEEK_SET) != 0)
        return false;
    int file = STDOUT_FILENO;
    if (destination.place == ReportPlace::Stream) {
        file = open(destination.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            return false;
    } else if (std::fflush(stdout) != 0) {
        return false;
    }
    bool written = true;
    char chunk[65536];
    size_t count;
    while (written && (count = std::fread(chunk, 1, sizeof chunk, held)) > 0)
        written = WriteAll(file, chunk, count);
    written = written && std::ferror(held) == 0;
    if (file != STDOUT_FILENO && close(file) != 0)
        written = false;
    return written;
}
