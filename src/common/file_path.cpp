/*
 * Takes path names apart and tells whether two names mean one file. IdentifyFile asks the file
 * system for device and inode, and for a name with nothing behind it works out where the file
 * would be created, using EndOfLinks, FolderPrefix and BaseName. SameFile then compares two such
 * results without touching the disk.
 */
#include "common/file_path.h"

#include <filesystem>

#include <cctype>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own bound on a chain of links.
constexpr int kMaxLinkHops = 40;

}  // namespace

std::string OwnProgramFile()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no NUL, so the length it returns bounds the text.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string FolderPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EndsWithAnyCase(const std::string& name, const std::string& ending)
{
    if (name.size() <= ending.size())
        return false;
    // Only the name is lowered, so a capital in ending would never match. The cast keeps bytes
    // above 127 from reaching tolower as negative values.
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i])
            return false;
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string EndOfLinks(std::string path)
{
    // The bound ends a circle of links; the path reached by then is returned.
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        // A target that fills the buffer may have been cut short, so it is not followed.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
            return path;
        const std::string next(target, static_cast<size_t>(length));
        // A link /a/x to b/c leads to /a/b/c, and one to /b/c replaces the whole path.
        path = next[0] == '/' ? next : FolderPrefix(path) + next;
    }
    return path;
}

FileIdentity IdentifyFile(const std::string& name)
{
    FileIdentity identity;
    struct stat status;
    if (stat(name.c_str(), &status) == 0) {
        identity.exists = true;
        identity.known = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    // Not there yet: where opening the name for writing would create it.
    const std::string end = EndOfLinks(name);
    const std::string folder = FolderPrefix(end);
    char resolved[PATH_MAX];
    // realpath needs a folder that exists; without one, known stays false.
    if (realpath(folder.empty() ? "." : folder.c_str(), resolved) == nullptr)
        return identity;
    identity.known = true;
    // realpath ends in a slash only for the root, so a one-character result gets none added: "/x",
    // not "//x".
    identity.path = std::string(resolved) + (resolved[1] == '\0' ? "" : "/") + BaseName(end);
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    // Unknown names equal nothing, not even themselves. Identities taken before and after a file
    // is created differ too, so take both at the same stage.
    if (!a.known || !b.known || a.exists != b.exists)
        return false;
    return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}
