/*
 * Starts, watches and ends the child processes of a run. BlockRunSignals comes first, since
 * WaitForSignal can only take signals that are blocked. StartChild and StartForked each return a
 * pid that is also the id of the child's process group; the caller keeps these in a list that
 * ReapEnded shortens as groups empty and EndChildren ends as a whole. RunCaptured stands apart: it
 * waits for its one program itself.
 */
#include "campaign/engines/child_processes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_path.h"
#include "common/settings.h"

extern char** environ;

namespace {

// How long a job's processes have to end after TERM before KILL ends them.
constexpr int kSecondsToEnd = 10;

// The one set that is blocked, waited for and given back to children. SIGCHLD is in it so that a
// child's end cuts WaitForSignal short.
sigset_t RunSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGCHLD})
        sigaddset(&signals, signal);
    return signals;
}

// Children start as the run did before it blocked its signals.
struct SpawnSettings {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        const sigset_t defaults = RunSignals();
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Group 0 means a new group whose id is the child's pid, which is what lets kill(-pid)
        // reach the job and what it started.
        posix_spawnattr_setpgroup(&attributes, 0);
        // The mask, defaults and group set above take effect only with their flags named here.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_init(&actions);
        // A job in a group of its own reads no terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // The destructor frees both structures, so a copy would free them twice.
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// words must name at least the program, and must outlive the call, since argv points into its
// strings. posix_spawnp returns its error rather than setting errno, so any nonzero result becomes
// -1.
pid_t Spawn(const std::vector<std::string>& words, SpawnSettings& settings)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &settings.actions, &settings.attributes, argv.data(), environ);
    return started == 0 ? pid : -1;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "SIGTERM";
    }
}

}  // namespace

void BlockRunSignals()
{
    const sigset_t signals = RunSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}

pid_t StartChild(const std::vector<std::string>& words, const std::string& log)
{
    SpawnSettings settings;
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&settings.actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Copied from 1 after the log is opened there, so both streams share one file offset and
        // do not overwrite each other.
        posix_spawn_file_actions_adddup2(&settings.actions, 1, 2);
    }
    return Spawn(words, settings);
}

pid_t StartForked(const std::function<void()>& work, const std::string& log)
{
    // What the run holds in its buffers is the run's to write, once.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid != 0) {
        // Both sides set the group, so that it is set before either goes on.
        if (pid > 0)
            setpgid(pid, pid);
        return pid;
    }
    // The child's half of the group setting: work may start processes at once, and they must be in
    // the new group already.
    setpgid(0, 0);
    const sigset_t signals = RunSignals();
    // Defaults are set before the unblocking below, so that a signal sent meanwhile does not run a
    // handler inherited from the run. The list must match RunSignals.
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGCHLD})
        std::signal(signal, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (output < 0 || input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(output, STDERR_FILENO) < 0)
        _exit(127);
    work();
    // _exit writes out no stdio buffers, so what work printed is flushed here. It is used so that
    // the run's exit handlers do not run a second time in the child.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

int RunCaptured(const std::vector<std::string>& words, std::string& output)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    SpawnSettings settings;
    posix_spawn_file_actions_adddup2(&settings.actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&settings.actions, pipeEnds[1], 2);
    const pid_t pid = Spawn(words, settings);
    // While this end stays open, read would never see the end of the output. Where the spawn
    // failed, no writer is left, so the loop ends at once with output empty.
    close(pipeEnds[1]);
    output.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    // Waited for only after the reading: a child blocked on a full pipe would never end.
    return pid < 0 ? -1 : WaitForChild(pid);
}

int WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // Exit status 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForSignal(int milliseconds)
{
    const sigset_t signals = RunSignals();
    // 2500 ms becomes 2 s and 500 * 1000000 ns, which keeps the nanoseconds below one second.
    const timespec timeout{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    const int signal = sigtimedwait(&signals, nullptr, &timeout);
    return signal == SIGHUP || signal == SIGINT || signal == SIGTERM ? signal : 0;
}

void AdoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::vector<pid_t> ReapEnded(std::vector<pid_t>& running)
{
    // Orphans a job left are this process's children too: take them all,
    // and count a job as running while anything of its group runs.
    std::vector<pid_t> ended;
    int status = 0;
    // Reaping goes before the group check below, because a child that ended but was not waited for
    // still counts as a member of its group.
    for (pid_t child; (child = waitpid(-1, &status, WNOHANG)) > 0;)
        ended.push_back(child);
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t group) { return kill(-group, 0) != 0 && errno == ESRCH; }),
                  running.end());
    return ended;
}

void EndChildren(std::vector<pid_t>& running)
{
    for (const pid_t child : running)
        kill(-child, SIGTERM);
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsToEnd);
    bool killed = false;
    int status = 0;
    // 0 means children are left but none has ended, a pid means one was taken; the loop ends when
    // waitpid fails because there is no child left.
    while (waitpid(-1, &status, WNOHANG) >= 0 || errno == EINTR) {
        if (!killed && std::chrono::steady_clock::now() >= killAt) {
            for (const pid_t child : running)
                kill(-child, SIGKILL);
            killed = true;
        }
        // The result is dropped: a second INT or TERM while the jobs end changes nothing.
        WaitForSignal(100);
    }
    running.clear();
}

std::string OwnProgramPath()
{
    const std::string path = OwnProgramFile();
    if (path.empty())
        ErrorExit("Can't find this program's own file");
    return path;
}

void ExitOnSignal(int signal, const std::string& what)
{
    std::fprintf(stderr, "Error: Stopped by %s: %s; run again to resume\n", SignalName(signal), what.c_str());
    // SIGTERM (15) gives status 143, as a shell would show it.
    ExitProcess(128 + signal);
}
