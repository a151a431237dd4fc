#ifndef SEQMETER_TESTS_DECODE_ENCODED_HARNESS_H
#define SEQMETER_TESTS_DECODE_ENCODED_HARNESS_H

// What the tests of encoded sides share: FFmpeg as a black box that makes
// their material, damage done to it, and the runs at every thread count.

#include <cstdint>
#include <string>
#include <vector>

bool HaveFfmpeg();

// Runs a shell command in dir, quietly; true where it succeeds.
bool Shell(const std::string& dir, const std::string& command);

std::string Ffmpeg(const std::string& arguments);

// The file with one random bit flipped in each of count random bytes, as a
// seeded generator picks them.
std::string Flipped(std::string bytes, uint32_t seed, int count);

std::string ReadFileIfAny(const std::string& path);

// How the runs of a file are made: the original read on standard input,
// so that the run takes the frames in order; more words (-m).
struct AlikeRuns {
    bool orgOnStdin = false;
    std::vector<std::string> words;
};

// seqmeter's answer at -t 1, 2, 8 and 15 on the original org of each file
// of names, compared with -t 1's: every value line, message, status and
// report. Files are run several at once; failing, where given, counts the
// files whose run fails.
void ExpectEveryThreadCountAlike(const std::string& dir, const std::string& org, const std::vector<std::string>& names,
                                 int* failing = nullptr, const AlikeRuns& how = {});

#endif
