#ifndef SEQMETER_TESTS_RUN_HARNESS_H
#define SEQMETER_TESTS_RUN_HARNESS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one run of the built seqmeter executable printed and how it ended.
struct RunOutput {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number
};

struct RunLimits {
    bool mergeOutputs = false;         // standard error into the same file as standard output
    uint64_t addressSpaceBytes = 0;    // RLIMIT_AS in the child; 0 leaves it alone
    std::string stdoutPath;            // where standard output goes instead of a file read back
    std::string stdinPath;             // standard input read from here (a FIFO, say) instead of /dev/null
    bool closeStdin = false;           // start the run with descriptor 0, 1 or 2 closed
    bool closeStdout = false;
    bool closeStderr = false;
    std::string executable;            // another program of the family instead of seqmeter
    uint64_t openFiles = 0;            // RLIMIT_NOFILE in the child; 0 leaves it alone
    // RLIMIT_FSIZE in the child, with SIGXFSZ ignored, so that a write past
    // it fails as on a full disk; 0 leaves it alone.
    uint64_t fileSizeBytes = 0;
    // Run as user and group nobody where the tests run as root, so that a
    // file's mode can keep the run out; as the tests' own user otherwise.
    bool runAsNobody = false;
};

// The built programs: seqmeter, and those beside it.
std::string SeqmeterPath();
std::string SeqmeterBdPath();
std::string SeqmeterAlignPath();
std::string SeqmeterCampaignPath();

// A fresh folder under the system's temporary folder, removed with its contents
// when the test ends.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Runs seqmeter with the given words after the program name, in folder dir.
RunOutput RunSeqmeter(const std::string& dir, const std::vector<std::string>& words, RunLimits limits = {});

// The same in two steps, for a test that acts while the run goes on.
struct StartedRun {
    int pid = -1;
    std::string outPath;
    std::string errPath;
};
StartedRun StartSeqmeter(const std::string& dir, const std::string& outputDir, const std::vector<std::string>& words,
                         RunLimits limits = {});
RunOutput FinishSeqmeter(const StartedRun& run, RunLimits limits = {});

// A child process that opens path (a FIFO) and writes bytes into it in pieces
// of pieceBytes, pausing after each. FinishWriter gives its exit status: 0
// when everything was written, 3 when the reader went away first.
int StartWriter(const std::string& path, const std::string& bytes, size_t pieceBytes, int pauseMicroseconds);
int FinishWriter(int pid);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Every name under dir, folders and their contents, relative to dir and
// sorted: what a run left behind.
std::vector<std::string> Entries(const std::string& dir);

// Writes each name -> bytes pair into dir.
void WriteFiles(const std::string& dir, const std::map<std::string, std::string>& files);


using Files = std::map<std::string, std::string>;

// A frame of count samples, all of one value.
std::string Flat(size_t count, unsigned char value);

// The same in 16-bit little-endian samples.
std::string Flat16(size_t count, unsigned value);

// A copy of seqmeter alone in dir/bin, none of its modules beside it: run
// limits that start it there.
RunLimits LoneProgram(const std::string& dir);

// The bytes of a file of the source tree's examples/ folder.
std::string ExampleFile(const std::string& name);

// One end-to-end case: the words after the program name, the files the run
// finds in its folder, and every byte it must print.
struct RunCase {
    const char* name;
    std::vector<std::string> words;
    Files files;
    std::string out;
    std::string err;
    int status;
    std::optional<std::string> results = std::nullopt;  // out.txt afterwards; nullopt: must not exist
};

// Writes the case's files into dir, runs seqmeter there and expects exactly
// its bytes on standard output, standard error and in out.txt, and its status.
// limits.executable runs another program of the family instead.
void ExpectRun(const std::string& dir, const RunCase& c, RunLimits limits = {});

// The same case run on one thread, on 3 and on 8 (-t appended to its
// words), each in a fresh folder: every byte must be the same at any count.
void ExpectRunAtEveryThreadCount(const RunCase& c);

// True in the AddressSanitizer and ThreadSanitizer builds, whose reserved
// shadow memory no address-space limit leaves room for.
inline bool UnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Value lines worked out by hand: 10 log10(65025 / MSE), with MSE 0 taken as 1e-5.
inline const std::string kIdentical = "98.130804\n";  // MSE 0
inline const std::string kOffByOne = "48.130804\n";   // MSE 1
inline const std::string kOffByTwo = "42.110204\n";   // MSE 4
inline const std::string kOneOfFour = "6.020600\n";   // differences 0, 0, 0, 255: MSE 16256.25
inline const std::string kFullSwing = "0.000000\n";   // 0 against 255: MSE 65025

#endif
