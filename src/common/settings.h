#ifndef SEQMETER_COMMON_SETTINGS_H
#define SEQMETER_COMMON_SETTINGS_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The settings of one run, filled from the command line once and only read
// afterwards. Text fields have no length limit.
struct RunSettings {
    int32_t nStart = 0;
    int32_t nEnd = 0;  // kAllFrames: through the last position whose frames exist
    int32_t nStartRec = 0;
    std::string orgfile;
    std::string recfile;
    std::string psnrfile;
    std::string listfile;
    // The frame format text of -f, checked by the run; none when not given.
    std::optional<std::string> format;
    std::string reportfile;  // -j; empty when not given
    std::optional<std::string> metrics;  // -m, checked by the run; none when not given
    std::optional<std::string> threads;  // -t, checked by the run; none when not given
    std::optional<std::string> decoderThreads;  // -D, checked by the run; none when not given
    std::optional<std::string> frameRate;  // -F, checked by the run; none when not given
    std::optional<std::string> peak;  // -p, checked by the run; none when not given
    std::string vmafModel;  // -V, libvmaf's to check; empty when not given
    std::optional<std::string> scaleFilter;  // -Z, checked by the run; none when not given
    std::optional<std::string> recSize;  // -g, checked by the run; none when not given

};

// nEnd -1 runs through every frame there is.
constexpr int32_t kAllFrames = -1;

// Positions are 32-bit and never negative: a run to the last frame goes at
// most up to this one, and its digits are the most any position has.
constexpr int64_t kLastPossiblePosition = INT32_MAX;

constexpr size_t DecimalDigitsOf(int64_t value)
{
    size_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

inline bool RunsToLastFrame(const RunSettings& settings)
{
    return settings.nEnd == kAllFrames;
}

// Makes sure descriptors 0, 1 and 2 are open before the run opens anything,
// on /dev/null where the parent closed them, so that no file of the run can
// take their place and receive what is meant for a standard stream.
void KeepStandardStreamsOpen();

// Writes "Error: <message>\n" to standard error after the value lines already
// printed, and ends the process with status -1 (255).
[[noreturn]] void ErrorExit(const std::string& message);

// Registers a step ErrorExit takes before the process ends, such as ending
// a stream a reader waits at. Steps run in the order registered.
void AtErrorExit(void (*step)());

// Ends the process with the given status, flushing every open stdio stream.
// Built for fuzzing, it throws ProcessExit instead, so that a harness can
// observe the end of a run without losing its own process.
[[noreturn]] void ExitProcess(int status);

struct ProcessExit {
    int status;
};

// The whole of each program's main: runs run, and ends with "Malloc error!"
// (status 255), not an abort, where memory cannot be had.
int RunProgram(void (*run)(int argc, const char* const argv[]), int argc, char* argv[]);

#endif
