#include "output/atomic_file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_path.h"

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

// Every signal whose default action ends the process and that can be
// caught: a key, a kill, a closed terminal, a reader that went away, a
// timer, a file size limit, a crash.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};

void RemovePendingTempAndDie(int signalNumber)
{
    RemovePendingTemp();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void RemoveOnSignal(int signalNumber)
{
    // Only where the default action stands: a signal the caller chose to
    // ignore stays ignored, and a handler of a sanitizer keeps its report.
    struct sigaction action {};
    if (sigaction(signalNumber, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) != 0 ||
        action.sa_handler != SIG_DFL)
        return;
    action.sa_handler = RemovePendingTempAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signalNumber, &action, nullptr);
}

// Once per process.
void RemoveOnEndingSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(RemovePendingTemp);
    for (const int signalNumber : kEndingSignals)
        RemoveOnSignal(signalNumber);
    // Real-time signals end the process by default too.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        RemoveOnSignal(signalNumber);
}

void SetPendingTemp(const std::string& temp)
{
    char* const previous = gPendingTemp;
    gPendingTemp = temp.empty() ? nullptr : strdup(temp.c_str());
    std::free(previous);
}

std::string TempNameFor(const std::string& path)
{
    return FolderPrefix(path) + "." + BaseName(path) + ".XXXXXX";
}

mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The file about to be replaced hands its owner and mode on, so that a
// private report stays private and another user's report stays theirs.
// Where the owner cannot be kept, the set-id bits are not either.
void TakeOverOwnerAndMode(int descriptor, const std::string& path)
{
    struct stat old;
    if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    mode_t mode = old.st_mode & 07777;
    struct stat own;
    if (fstat(descriptor, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid) &&
        fchown(descriptor, old.st_uid, old.st_gid) != 0)
        mode &= 0777;
    fchmod(descriptor, mode);
}

// Gives the unnamed file a hidden name beside its final one: rename needs
// one, and linkat cannot replace an existing file. A name taken by another
// process between the two steps costs one more try. The name is removed as
// the named file's is, should the process end before the rename.
bool NameUnnamedFile(AtomicFile& file)
{
    RemoveOnEndingSignals();
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(file.stream));
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string temp = TempNameFor(file.path);
        const int placeholder = mkstemp(temp.data());
        if (placeholder < 0)
            return false;
        close(placeholder);
        unlink(temp.c_str());
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            SetPendingTemp(temp);
            file.tempPath = temp;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CreateAtomicFile(const std::string& path, AtomicFile& file)
{
    file = AtomicFile{};
    file.path = path;
    const std::string folder = FolderPrefix(path);
    // The mode is taken under the umask, as for any new file.
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
    if (written) {
        TakeOverOwnerAndMode(fileno(file.stream), file.path);
        if (file.tempPath.empty())
            written = NameUnnamedFile(file);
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
