/*
 * Makes and damages encoded material through the shell, and compares seqmeter's runs over it.
 * ExpectEveryThreadCountAlike starts a task per file, which runs the program on one thread for the
 * reference and then on 2, 8 and 15. The tasks return their differences as strings, and the
 * calling thread turns these into test failures. FFmpeg and ffprobe have to be on the PATH, which
 * HaveFfmpeg checks.
 */
#include "decode/encoded_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <unistd.h>
#include <utility>

#include "run_harness.h"

bool HaveFfmpeg()
{
    return std::system("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") == 0;
}

bool Shell(const std::string& dir, const std::string& command)
{
    // The redirection binds to the last command alone, so a pipeline that writes a file of its own
    // must come in parentheses, or its output goes to /dev/null. A single quote in dir would end
    // the quoting.
    return std::system(("cd '" + dir + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Ffmpeg(const std::string& arguments)
{
    return "ffmpeg -nostdin -v error -y " + arguments;
}

std::string Flipped(std::string bytes, uint32_t seed, int count)
{
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the upper 31 are taken.
        return static_cast<uint32_t>(state >> 33);
    };
    for (int i = 0; i < count; ++i) {
        const size_t at = next() % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (next() % 8)));
    }
    return bytes;
}

std::string ReadFileIfAny(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0 ? ReadFile(path) : std::string();
}

void ExpectEveryThreadCountAlike(const std::string& dir, const std::string& org, const std::vector<std::string>& names,
                                 int* failing, const AlikeRuns& how)
{
    std::vector<std::future<std::vector<std::string>>> runs;
    for (const std::string& name : names) {
        // dir, org and how are held by reference, which works because this function waits for the
        // tasks before it returns.
        runs.push_back(std::async(std::launch::async, [&dir, &org, &how, name] {
            std::vector<std::string> differences;
            const auto run = [&](const char* threads) {
                // Named by file and thread count, as the runs of several files write to dir at
                // once.
                const std::string report = name + ".t" + threads + ".json";
                std::vector<std::string> words = {"-t", threads, "-a", "0", "-b", "-1", "-s", how.orgOnStdin ? "-" : org,
                                                  "-r", name, "-j", report};
                words.insert(words.end(), how.words.begin(), how.words.end());
                RunLimits limits;
                if (how.orgOnStdin)
                    limits.stdinPath = dir + "/" + org;
                const RunOutput output = RunSeqmeter(dir, words, limits);
                return std::make_pair(output, ReadFileIfAny(dir + "/" + report));
            };
            const auto one = run("1");
            // The marker goes in before a difference can, so that the loop below finds it in
            // front, counts it and takes it off.
            if (one.first.status != 0)
                differences.push_back("fails");
            for (const char* threads : {"2", "8", "15"}) {
                const auto many = run(threads);
                if (many.first.out != one.first.out || many.first.err != one.first.err ||
                    many.first.status != one.first.status || many.second != one.second)
                    differences.push_back(name + " at -t " + threads + ": " + many.first.err + " vs " + one.first.err);
            }
            return differences;
        }));
        // A few files at a time: each run has up to 15 threads of its own.
        if (runs.size() % 4 == 0)
            runs[runs.size() - 4].wait();
    }
    for (auto& run : runs) {
        std::vector<std::string> differences = run.get();
        if (!differences.empty() && differences.front() == "fails") {
            if (failing != nullptr)
                ++*failing;
            differences.erase(differences.begin());
        }
        for (const std::string& difference : differences)
            ADD_FAILURE() << difference;
    }
}

