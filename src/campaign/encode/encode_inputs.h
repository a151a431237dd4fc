#ifndef SEQMETER_CAMPAIGN_ENCODE_ENCODE_INPUTS_H
#define SEQMETER_CAMPAIGN_ENCODE_ENCODE_INPUTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/encode/ladder.h"
#include "campaign/files/out_layout.h"
#include "format/frame_format.h"

// What seqmeter-campaign encode reads: a test set's sequences and the
// configurations to encode them with, each a CSV file with a header line
// naming its columns, paths relative to its folder.

// A sequences file's row: sequence, original [, format, fps, category,
// frames], and what its original tells.
struct EncodeSequence {
    int line = 0;
    std::string name;
    std::string original;      // as the file writes it
    std::string originalFile;  // as it is opened
    std::optional<std::string> format;  // as given, for a .yuv original
    std::optional<std::string> fps;     // N/D or N, as given
    std::string category;
    std::optional<int64_t> frames;  // as given
    // The original's own facts.
    FrameFormat frameFormat;
    int64_t frameCount = 0;  // frames given, else the original's
    std::string rate;        // N/D: the fps given, else a .y4m's; empty where neither
    // With a ladder, its rungs at this sequence's size (where its original
    // was read).
    std::vector<RungSize> rungs;
};

// A configurations file's row: config, encoder, points [, extension,
// decoder].
struct EncodeConfig {
    int line = 0;
    std::string name;
    std::vector<std::string> encoder;  // the template's words
    std::vector<std::string> points;   // as written
    std::string extension = ".mkv";
    std::vector<std::string> decoder;  // empty: decoding is not timed
    // What the test conditions' sheets name it by, carried into the
    // manifest: TestCfg, EncodeMethod, EncodePreset.
    std::string testcfg;
    std::string method;
    std::string preset;
};

// One encode: indexes into the two lists, and its point (and rung, with a
// ladder).
struct PlannedEncode {
    size_t sequence = 0;
    size_t config = 0;
    size_t point = 0;
    size_t rung = 0;
};

struct EncodeInputs {
    std::string sequencesPath;
    std::string configsPath;
    std::vector<EncodeSequence> sequences;
    std::vector<EncodeConfig> configs;
    // Every encode, by sequence, then config, then rung, then point: a
    // job's index.
    std::vector<PlannedEncode> encodes;
    std::vector<LadderStep> ladder;  // -L's; empty without
};

// Reads and checks both files; the first row that is not sound ends the run
// with "Sequences F line N: ..." or "Configurations F line N: ...", before
// anything is written. With onlyEncode, only that encode's original is
// opened for its format and frames.
// With a ladder, each sequence's rungs are planned from its original's
// size; one that cannot be is refused on its line.
EncodeInputs ReadEncodeInputs(const std::string& sequencesPath, const std::string& configsPath,
                              std::optional<size_t> onlyEncode = std::nullopt,
                              const std::vector<LadderStep>& ladder = {});

// The names the encode's files take under OUT: with a ladder its point
// is "WxH-POINT", its rung's size before it.
EncodeNames NamesOf(const EncodeInputs& inputs, const PlannedEncode& encode);

#endif
