#include "output/atomic_file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The named temporary file of this process, if any, for removal at exit
// and when a signal ends the process. A signal handler may only read it: it
// is set before the handlers are installed and cleared by one store.
char* volatile gPendingTemp = nullptr;

void RemovePendingTemp()
{
    char* const temp = gPendingTemp;
    if (temp != nullptr)
        unlink(temp);
}

// The signals that end a run from outside in the normal course of things: a
// key, a kill, a closed terminal, a reader that went away.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemovePendingTempAndDie(int signalNumber)
{
    RemovePendingTemp();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Once per process. A signal the caller chose to ignore stays ignored.
void RemoveOnEndingSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(RemovePendingTemp);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction action {};
        if (sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = RemovePendingTempAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signalNumber, &action, nullptr);
    }
}

void SetPendingTemp(const std::string& temp)
{
    char* const previous = gPendingTemp;
    gPendingTemp = temp.empty() ? nullptr : strdup(temp.c_str());
    std::free(previous);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TempNameFor(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + base + ".XXXXXX";
}

mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool CreateAtomicFile(const std::string& path, AtomicFile& file)
{
    file = AtomicFile{};
    file.path = path;
    const int descriptor = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return CreateNamedAtomicFile(path, file);
    file.stream = fdopen(descriptor, "w");
    if (file.stream == nullptr) {
        close(descriptor);
        return false;
    }
    return true;
}

bool CreateNamedAtomicFile(const std::string& path, AtomicFile& file)
{
    file = AtomicFile{};
    file.path = path;
    RemoveOnEndingSignals();
    std::string temp = TempNameFor(path);
    const int descriptor = mkostemp(temp.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    SetPendingTemp(temp);
    file.tempPath = temp;
    fchmod(descriptor, CreationMode());
    file.stream = fdopen(descriptor, "w");
    if (file.stream == nullptr) {
        close(descriptor);
        unlink(temp.c_str());
        SetPendingTemp("");
        return false;
    }
    return true;
}

bool CommitAtomicFile(AtomicFile& file)
{
    bool written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
    if (written && file.tempPath.empty()) {
        // An unnamed file gets a hidden name first: rename needs one, and
        // linkat cannot replace an existing file. A name taken by another
        // process between the two steps costs one more try.
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file.stream));
        written = false;
        for (int attempt = 0; attempt < 3 && !written; ++attempt) {
            std::string temp = TempNameFor(file.path);
            const int placeholder = mkstemp(temp.data());
            if (placeholder < 0)
                break;
            close(placeholder);
            unlink(temp.c_str());
            written = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (written)
                file.tempPath = temp;
        }
    }
    if (written)
        written = rename(file.tempPath.c_str(), file.path.c_str()) == 0;
    if (!written && !file.tempPath.empty())
        unlink(file.tempPath.c_str());
    if (std::fclose(file.stream) != 0)
        written = false;
    SetPendingTemp("");
    file.stream = nullptr;
    return written;
}
