/*
 * Runs the seqmeter executable in a child process and hands its output and exit status back for
 * comparison. Input files are written into a work folder, a forked child redirects its streams,
 * applies the requested limits and executes the program, and the parent waits and reads the
 * captured files. Starting and finishing are separate steps so that a test can act while the run
 * is under way. Both steps must get the same limits, because these decide which capture files hold
 * anything, and the output folder must outlive the finish. Each started process is to be waited
 * for once.
 */
#include "run_harness.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "seqmeter-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and the path is taken only afterwards.
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = templ;
}

TempDir::~TempDir()
{
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program. A folder that can't be removed is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

// A file that can't be opened gives an empty string, the same as an empty file. Where the
// difference matters, ask FileExists as well.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(std::filesystem::relative(entry.path(), dir).string());
    // Directory iteration has no fixed order, so the names are sorted to make lists comparable.
    // Folders are listed too: a file b in folder a gives "a" and "a/b".
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Names may contain folders, which are made as needed. An entry "o1/inside" therefore makes o1 a
// directory, which is how cases put a directory where a frame is expected.
void WriteFiles(const std::string& dir, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path path = std::filesystem::path(dir) / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), bytes);
    }
}

std::string Flat(size_t count, unsigned char value)
{
    return std::string(count, static_cast<char>(value));
}

// The count is in samples, so the string has twice as many bytes, low byte first: 1023 becomes ff
// 03. Values must fit in 16 bits.
std::string Flat16(size_t count, unsigned value)
{
    std::string samples;
    for (size_t i = 0; i < count; ++i) {
        samples += static_cast<char>(value & 0xff);
        samples += static_cast<char>(value >> 8);
    }
    return samples;
}

// Places a copy of the program alone in its own bin folder and returns limits that run the copy.
// The folder must exist until the run is over and should be an absolute path, since the child
// changes folder before it executes the program.
RunLimits LoneProgram(const std::string& dir)
{
    mkdir((dir + "/bin").c_str(), 0755);
    const std::string program = dir + "/bin/seqmeter";
    WriteFile(program, ReadFile(SeqmeterPath()));
    // A file made through a stream has no execute permission, so it is added here.
    chmod(program.c_str(), 0755);
    RunLimits limits;
    limits.executable = program;
    return limits;
}

std::string ExampleFile(const std::string& name)
{
    return ReadFile(std::string(SEQMETER_SOURCE_DIR) + "/examples/" + name);
}

// Writes from a child process because opening a named pipe for writing blocks until a reader opens
// it, which would stall the test itself. The path must already exist, and pieceBytes must be above
// 0 or the loop never advances. The exit status is 0 when all is written, 3 when the reader closed
// early, 126 when the open failed and 1 for other write errors. Pass the returned pid to
// FinishWriter.
int StartWriter(const std::string& path, const std::string& bytes, size_t pieceBytes, int pauseMicroseconds)
{
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child != 0)
        return child;
    // With the signal ignored, writing to a pipe without a reader returns EPIPE instead of killing
    // the child, so it can report status 3.
    signal(SIGPIPE, SIG_IGN);
    const int file = open(path.c_str(), O_WRONLY);
    if (file < 0)
        _exit(126);
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(pieceBytes, bytes.size() - done);
        const ssize_t written = write(file, bytes.data() + done, piece);
        if (written < 0)
            _exit(errno == EPIPE ? 3 : 1);
        // Advances by what was really written, since a pipe may take less than a whole piece. Ten
        // bytes in pieces of 4 go out as 4, 4 and 2 when each write is complete.
        done += static_cast<size_t>(written);
        if (pauseMicroseconds > 0)
            usleep(static_cast<useconds_t>(pauseMicroseconds));
    }
    // _exit skips the exit handlers and stream buffers inherited from the test program, which
    // would otherwise run or be flushed twice.
    _exit(0);
}

int FinishWriter(int pid)
{
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // Death by a signal is reported as a shell does it: signal 9 gives 137.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

StartedRun StartSeqmeter(const std::string& dir, const std::string& outputDir, const std::vector<std::string>& words,
                         RunLimits limits)
{
    StartedRun run;
    run.outPath = outputDir + "/stdout";
    run.errPath = outputDir + "/stderr";

    std::vector<std::string> argvText{limits.executable.empty() ? std::string(SEQMETER_EXE) : limits.executable};
    argvText.insert(argvText.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of argvText, which must not grow or go away before
    // execv.
    for (std::string& word : argvText)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const std::string& outPath = limits.stdoutPath.empty() ? run.outPath : limits.stdoutPath;
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = limits.mergeOutputs ? out : open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open(limits.stdinPath.empty() ? "/dev/null" : limits.stdinPath.c_str(), O_RDONLY);
        // The streams are opened before the change of folder, so relative paths in the limits
        // start from the test's own folder and not from the run's.
        if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        if (err != out)
            close(err);
        // The run gets no descriptor of this process but the three it is
        // given, so that what it can open does not hang on what the tests
        // happen to hold.
        close_range(3, ~0U, 0);
        // Closing comes after the redirection, so the program really starts without that
        // descriptor, and a file it opens may be given the free number.
        if (limits.closeStdin)
            close(0);
        if (limits.closeStdout)
            close(1);
        if (limits.closeStderr)
            close(2);
        if (limits.addressSpaceBytes != 0) {
            const rlimit limit{limits.addressSpaceBytes, limits.addressSpaceBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (limits.fileSizeBytes != 0) {
            // Ignoring the signal survives execv, so a write past the size limit fails with an
            // error the program can report instead of killing it.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The limit is one above the highest descriptor number allowed and so includes the three
        // standard streams: 5 leaves numbers 3 and 4.
        if (limits.openFiles != 0) {
            const rlimit limit{limits.openFiles, limits.openFiles};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // Groups and group id are dropped before the user id, because after setuid the right to
        // change them is gone. A test program not running as root keeps its own user.
        if (limits.runAsNobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        execv(argv[0], argv.data());
        // Reached only when execv fails. Together with 125 and 126 it marks a run that never
        // started.
        _exit(127);
    }
    run.pid = child;
    return run;
}

RunOutput FinishSeqmeter(const StartedRun& run, RunLimits limits)
{
    int wstatus = 0;
    waitpid(run.pid, &wstatus, 0);
    RunOutput result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = limits.stdoutPath.empty() ? ReadFile(run.outPath) : std::string();
    result.err = limits.mergeOutputs ? std::string() : ReadFile(run.errPath);
    return result;
}

std::string SeqmeterPath()
{
    return SEQMETER_EXE;
}

std::string SeqmeterBdPath()
{
    return SEQMETER_BD_EXE;
}

std::string SeqmeterCampaignPath()
{
    return SEQMETER_CAMPAIGN_EXE;
}

std::string SeqmeterAlignPath()
{
    return SEQMETER_ALIGN_EXE;
}

RunOutput RunSeqmeter(const std::string& dir, const std::vector<std::string>& words, RunLimits limits)
{
    // The outputs live beside the work folder, not in it, so they never mix
    // with the files a run reads or writes.
    TempDir outputs;
    // The result holds copies of the captured text, so the output folder can be removed on return.
    return FinishSeqmeter(StartSeqmeter(dir, outputs.path, words, limits), limits);
}

// Uses expectations rather than assertions, so one failing case shows all its differences at once.
// A case without result text requires that out.txt is absent, so the folder must not hold one from
// an earlier run.
void ExpectRun(const std::string& dir, const RunCase& c, RunLimits limits)
{
    SCOPED_TRACE(c.name);
    WriteFiles(dir, c.files);
    const RunOutput output = RunSeqmeter(dir, c.words, limits);
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(output.err, c.err);
    EXPECT_EQ(output.status, c.status);
    const std::string resultPath = dir + "/out.txt";
    if (c.results.has_value())
        EXPECT_EQ(ReadFile(resultPath), *c.results);
    else
        EXPECT_FALSE(FileExists(resultPath));
}

void ExpectRunAtEveryThreadCount(const RunCase& c)
{
    for (const char* threads : {"", "3", "8"}) {
        SCOPED_TRACE(testing::Message() << "-t " << (*threads == 0 ? "not given" : threads));
        // The case is copied on each round, otherwise the -t words of one round would still be
        // there in the next.
        RunCase threaded = c;
        if (*threads != 0) {
            threaded.words.push_back("-t");
            threaded.words.push_back(threads);
        }
        TempDir dir;
        ExpectRun(dir.path, threaded);
    }
}
