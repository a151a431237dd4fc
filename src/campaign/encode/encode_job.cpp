#include "campaign/encode/encode_job.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "campaign/encode/command_template.h"
#include "campaign/encode/rung_originals.h"
#include "campaign/files/input_record.h"
#include "campaign/files/manifest.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

constexpr size_t kLogLinesKept = 10;

// What a command's run cost, and how it ended.
struct CommandRun {
    int status = -1;  // as a shell gives it; -1 where it could not start
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int64_t peakKib = 0;
};

// Seconds to the microsecond, as the record keeps them.
double Microseconds(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

// In the child: the command in folder, its output and error in log, its
// input empty. Never returns.
[[noreturn]] void StartInFolder(const std::vector<std::string>& words, const std::string& folder,
                                const std::string& log)
{
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (output < 0 || input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(output, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0)
        _exit(127);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    const std::string message = "seqmeter-campaign: can't start " + words[0] + ": " + std::strerror(errno) + "\n";
    if (write(STDERR_FILENO, message.data(), message.size()) < 0)
        _exit(127);
    _exit(127);
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs a command to its end and takes what it cost from the kernel's
// accounting of it (wait4): user and system time, and its peak memory.
CommandRun RunTimed(const std::vector<std::string>& words, const std::string& folder, const std::string& log)
{
    CommandRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0)
        StartInFolder(words, folder, log);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return run;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.wallSeconds = wall.count();
    run.peakKib = usage.ru_maxrss;
    return run;
}

// A command as it ran, and with its files' placeholders left unfilled: a
// campaign moved or copied runs the same command on other paths, and the
// record tells its files by their content.
struct Command {
    std::vector<std::string> words;
    std::vector<std::string> withoutPaths;
};

nlohmann::ordered_json RunRecord(const Command& command, const CommandRun& run)
{
    nlohmann::ordered_json record;
    record["command"] = command.words;
    record["command_without_paths"] = command.withoutPaths;
    record["status"] = run.status;
    record["cpu_seconds"] = Microseconds(run.cpuSeconds);
    record["wall_seconds"] = Microseconds(run.wallSeconds);
    record["peak_kib"] = run.peakKib;
    return record;
}

// The last lines of a log, for the failure's message.
std::vector<std::string> LastLines(const std::string& log)
{
    std::ifstream stream(log, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        lines.push_back(line);
        if (lines.size() > kLogLinesKept)
            lines.erase(lines.begin());
    }
    return lines;
}

// The values of the encode's placeholders; paths absolute, since the
// commands run in the working folder.
std::map<std::string, std::string> PlaceholderValues(const EncodeInputs& inputs, const OutLayout& layout,
                                                     const PlannedEncode& encode, const std::string& output,
                                                     int threads)
{
    const EncodeSequence& sequence = inputs.sequences[encode.sequence];
    // With a ladder, the encoder is given its rung: the original at that size.
    int64_t width = sequence.frameFormat.width;
    int64_t height = sequence.frameFormat.height;
    if (!inputs.ladder.empty()) {
        width = sequence.rungs.at(encode.rung).width;
        height = sequence.rungs[encode.rung].height;
    }
    const EncodeConfig& config = inputs.configs[encode.config];
    std::string fpsFloat;
    if (const std::optional<double> fps = FrameRateValue(sequence.rate); fps.has_value()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", *fps);
        fpsFloat = text;
    }
    const std::string rate = sequence.rate.find('/') == std::string::npos && !sequence.rate.empty()
                                 ? sequence.rate + "/1"
                                 : sequence.rate;
    return {{"original", AbsolutePath(RungOriginalFile(inputs, layout, encode))},
            {"output", output},
            {"input", output},
            {"point", config.points[encode.point]},
            {"width", std::to_string(width)},
            {"height", std::to_string(height)},
            {"rung", std::to_string(width) + "x" + std::to_string(height)},
            {"fps", rate},
            {"fps_float", fpsFloat},
            {"frames", std::to_string(sequence.frameCount)},
            {"depth", std::to_string(sequence.frameFormat.bitDepth)},
            {"pixfmt", PixelFormatName(sequence.frameFormat)},
            {"threads", std::to_string(threads)},
            {"sequence", sequence.name},
            {"config", config.name}};
}

Command FilledCommand(const std::vector<std::string>& words, std::map<std::string, std::string> values)
{
    Command command;
    command.words = FillCommandTemplate(words, values);
    for (const char* file : {"original", "output", "input"})
        values[file] = std::string("{") + file + "}";
    command.withoutPaths = FillCommandTemplate(words, values);
    return command;
}

// Whether a run record is of this command: as it ran, or on other paths (a
// record written before those were kept has none).
bool RanCommand(const nlohmann::ordered_json& run, const Command& command)
{
    if (!run.is_object() || run.value("status", -1) != 0)
        return false;
    return run.value("command", nlohmann::ordered_json()) == nlohmann::ordered_json(command.words) ||
           (run.contains("command_without_paths") &&
            run["command_without_paths"] == nlohmann::ordered_json(command.withoutPaths));
}

// Whether the record names these commands, this original and the output as
// it is now. An original of the recorded content at another time (touched,
// copied) is the same: the record takes its new time.
bool RecordIsCurrent(const std::string& recordPath, const nlohmann::ordered_json& original, const Command& encoder,
                     const Command& decoder, const std::string& outputFile)
{
    std::ifstream stream(recordPath, std::ios::binary);
    if (!stream)
        return false;
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(stream, nullptr, false);
    if (!record.is_object() || !record.contains("encoder") || !record.contains("output") ||
        !record.contains("original"))
        return false;
    if (!RanCommand(record["encoder"], encoder))
        return false;
    const nlohmann::ordered_json recordedDecoder = record.value("decoder", nlohmann::ordered_json());
    if (decoder.words.empty() ? !recordedDecoder.is_null() : !RanCommand(recordedDecoder, decoder))
        return false;
    if (!SameFileContent(nlohmann::json(record["original"]), nlohmann::json(original)))
        return false;
    const nlohmann::ordered_json& output = record["output"];
    struct stat status;
    if (!output.is_object() || stat(outputFile.c_str(), &status) != 0 ||
        output.value("size", int64_t{-1}) != static_cast<int64_t>(status.st_size) ||
        output.value("xxh3_128", std::string()) != ContentHash(outputFile))
        return false;
    if (record["original"] != original) {
        record["original"] = original;
        if (!WriteDocumentFile(recordPath, record.dump() + "\n"))
            ErrorExit("Can't write file " + recordPath);
    }
    return true;
}

void WriteStatus(const std::string& path, const std::string& failure, const std::string& log)
{
    nlohmann::ordered_json status;
    status["failed"] = failure.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(failure);
    status["log"] = failure.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(LastLines(log));
    if (!WriteDocumentFile(path, status.dump() + "\n"))
        ErrorExit("Can't write file " + path);
}

}  // namespace

void RunEncodeJob(const EncodeInputs& inputs, const OutLayout& layout, size_t index, int threads,
                  const nlohmann::ordered_json* given)
{
    const PlannedEncode& encode = inputs.encodes[index];
    const EncodeConfig& config = inputs.configs[encode.config];
    const EncodeNames names = NamesOf(inputs, encode);
    const std::string outputPath = OutLayout::EncodeWithin(names);
    const std::string outputFile = layout.EncodeOutput(names);
    const std::string recordPath = layout.EncodeRecord(names);
    const std::string folder = layout.EncodeWork(names);
    const std::string encodeLog = layout.EncoderLog(names);
    const std::string decodeLog = layout.DecoderLog(names);
    const std::string statusPath = layout.EncodeStatus(index);
    const std::map<std::string, std::string> values = PlaceholderValues(inputs, layout, encode, outputFile, threads);
    const Command encoder = FilledCommand(config.encoder, values);
    const Command decoder = FilledCommand(config.decoder, values);
    const nlohmann::ordered_json original = given != nullptr ? *given : EncodedOriginalRecord(inputs, layout, encode);
    if (RecordIsCurrent(recordPath, original, encoder, decoder, outputFile)) {
        WriteStatus(statusPath, "", "");
        return;
    }
    for (const std::string& made : {FolderPrefix(outputFile), folder, FolderPrefix(encodeLog), FolderPrefix(decodeLog)})
        if (std::error_code error; !std::filesystem::create_directories(made, error) && error)
            ErrorExit("Can't make folder " + made);
    // A record and an output of an earlier encode go first: neither may be
    // taken for this one's.
    unlink(recordPath.c_str());
    unlink(outputFile.c_str());
    const CommandRun encoded = RunTimed(encoder.words, folder, encodeLog);
    nlohmann::ordered_json record;
    record["original"] = original;
    record["encoder"] = RunRecord(encoder, encoded);
    struct stat made;
    const bool wrote = stat(outputFile.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_size > 0;
    std::string failure;
    if (encoded.status != 0)
        failure = "encoder exited with status " + std::to_string(encoded.status) + " (log " + encodeLog + ")";
    else if (!wrote)
        failure = "encoder wrote no output " + outputPath + " (log " + encodeLog + ")";
    std::string failedLog = encodeLog;
    ContentHashes hashes;
    record["output"] = FileRecord(outputPath, outputFile, &hashes);
    record["decoder"] = nullptr;
    if (failure.empty() && !decoder.words.empty()) {
        const CommandRun decoded = RunTimed(decoder.words, folder, decodeLog);
        record["decoder"] = RunRecord(decoder, decoded);
        if (decoded.status != 0) {
            failure = "decoder exited with status " + std::to_string(decoded.status) + " (log " + decodeLog + ")";
            failedLog = decodeLog;
        }
    }
    if (!WriteDocumentFile(recordPath, record.dump() + "\n"))
        ErrorExit("Can't write file " + recordPath);
    WriteStatus(statusPath, failure, failedLog);
}
