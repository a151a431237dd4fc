/*
 * Loads the two CSV files of a campaign, checks them row by row and expands them into a flat list
 * of encodes. Each file is first read whole and its header checked, then each row becomes a config
 * or a sequence, and a fault found in a row ends the run with that row's line number.
 * Configurations are read before sequences, because their count of points tells which sequence a
 * single requested encode belongs to. An encode's index is its place in the final nested loops, so
 * the arithmetic that picks the original to open and the order of those loops must change
 * together.
 */
#include "campaign/encode/encode_inputs.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "campaign/encode/command_template.h"
#include "campaign/files/csv_reader.h"
#include "campaign/files/manifest.h"
#include "common/decimal.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "decode/encoded_names.h"
#include "format/name_pattern.h"
#include "format/y4m_header.h"
#include "input/open_source.h"

namespace {

// Names an encoder template may use; a decoder template may use these and {input}. A name added
// here also needs a value where the job fills its commands, or it would reach the command as
// literal text.
const std::vector<std::string> kEncoderPlaceholders = {
    "original", "output", "point",   "width",    "height",   "fps",   "fps_float",
    "frames",   "depth",  "pixfmt",  "threads",  "sequence", "config", "rung"};

// A parsed file kept with its path and kind, so that a refusal can name all three parts: kind,
// path and line. records[0] is the header, and columns maps each header name to its field's index.
struct CsvFile {
    std::string kind;  // "Sequences", "Configurations"
    std::string path;
    std::vector<CsvRecord> records;
    std::map<std::string, size_t> columns;

    [[noreturn]] void Refuse(int line, const std::string& reason) const
    {
        ErrorExit(kind + " " + path + " line " + std::to_string(line) + ": " + reason);
    }

    // A column the header lacks and a row too short to reach it both read as empty text, so
    // callers treat optional columns and short rows alike.
    std::string Field(const CsvRecord& record, const char* name) const
    {
        const auto column = columns.find(name);
        return column == columns.end() || column->second >= record.fields.size() ? std::string()
                                                                                  : record.fields[column->second];
    }
};

// Columns may stand in any order, but each must be in known, none may appear twice, and those in
// needed must be there. An unknown column is refused, so a misspelt optional one is not silently
// ignored.
CsvFile ReadCsvFile(const std::string& kind, const std::string& path, const std::vector<std::string>& known,
                    const std::vector<std::string>& needed)
{
    CsvFile file{kind, path, {}, {}};
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        ErrorExit("Can't open " + std::string(kind == "Sequences" ? "sequences" : "configurations") + " file " + path);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    int badLine = 0;
    std::string why;
    if (!ReadCsv(bytes.str(), file.records, badLine, why))
        file.Refuse(badLine, why);
    // The header counts as a record, so a file with a header alone is refused too. Later code
    // relies on at least one row.
    if (file.records.size() < 2)
        ErrorExit(kind + " " + path + " names none");
    const CsvRecord& header = file.records[0];
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const std::string& name = header.fields[i];
        if (std::find(known.begin(), known.end(), name) == known.end())
            file.Refuse(header.line, "column " + name + " is not one seqmeter-campaign encode reads");
        if (!file.columns.emplace(name, i).second)
            file.Refuse(header.line, "column " + name + " is named twice");
    }
    for (const std::string& column : needed)
        if (file.columns.count(column) == 0)
            file.Refuse(header.line, "no column " + column);
    // Only rows longer than the header are refused; a shorter one passes, and its absent fields
    // read as empty.
    for (size_t r = 1; r < file.records.size(); ++r)
        if (file.records[r].fields.size() > header.fields.size())
            file.Refuse(file.records[r].line, std::to_string(file.records[r].fields.size()) +
                                                  " fields, but the header names " +
                                                  std::to_string(header.fields.size()));
    return file;
}

void CheckName(const CsvFile& file, int line, const char* what, const std::string& name)
{
    if (!IsCampaignName(name))
        file.Refuse(line, std::string(what) + " name \"" + name +
                              "\" is not a folder name: letters, digits and ._+- (not starting with .)");
}

// A .y4m original's frame rate, N/D; empty where its header has none.
std::string Y4mRate(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    // A Y4M file keeps its stream parameters, the frame rate among them, in its first line, so no
    // frame needs reading.
    std::getline(stream, line);
    int64_t numerator = 0;
    int64_t denominator = 0;
    if (!Y4mFrameRate(line, numerator, denominator))
        return "";
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// The original's format and count of frames, read as seqmeter reads it.
void ReadOriginal(const CsvFile& file, int line, EncodeSequence& sequence)
{
    // Stays empty for a row without a format. Such a row can only be a .y4m here, since the caller
    // has already refused a .yuv without one.
    std::optional<FrameFormat> given;
    if (sequence.format.has_value()) {
        FrameFormat parsed;
        std::string why;
        if (!ParseFrameFormat(*sequence.format, parsed, why))
            file.Refuse(line, "format " + *sequence.format + ": " + why);
        given = parsed;
    }
    std::unique_ptr<FrameSource> source =
        MakeFileSource(sequence.originalFile, PlainName(sequence.originalFile), given, true);
    LocatedFrame frame;
    const FrameStatus status = source->Locate(0, frame);
    // Locating frame 0 proves that the original holds at least one frame, and it gives the format
    // stored below.
    if (!status.Found())
        file.Refuse(line, "original " + sequence.original + ": " +
                              (status.message.empty() ? std::string("it holds no frame") : status.message));
    sequence.frameFormat = frame.format;
    source->Release(frame);
    const std::optional<int64_t> after = source->FramesAfter(0);
    // FramesAfter(0) leaves out frame 0 itself, hence the added one: 299 after it make 300. Where
    // the source can't tell, count is 0 and means unknown, so the row's own frames value is then
    // taken without a comparison.
    const int64_t count = after.has_value() ? *after + 1 : 0;
    if (sequence.frames.has_value() && count > 0 && *sequence.frames > count)
        file.Refuse(line, "frames " + std::to_string(*sequence.frames) + ", but original " + sequence.original +
                              " holds " + std::to_string(count));
    sequence.frameCount = sequence.frames.value_or(count);
}

// Checks the row's text and that the original exists for each sequence, but opens the original for
// its format and frames only with readOriginal. Without it, frameFormat and frameCount keep their
// defaults and must not be relied on.
EncodeSequence SequenceOfRow(const CsvFile& file, const CsvRecord& record, bool readOriginal)
{
    const int line = record.line;
    EncodeSequence sequence;
    sequence.line = line;
    sequence.name = file.Field(record, "sequence");
    CheckName(file, line, "sequence", sequence.name);
    sequence.original = file.Field(record, "original");
    if (sequence.original.empty())
        file.Refuse(line, "no original");
    // A relative original is taken from the sequences file's folder, not from the working folder.
    // Looking at the first character is sound because an empty original was refused above.
    sequence.originalFile =
        sequence.original[0] == '/' ? sequence.original : FolderPrefix(file.path) + sequence.original;
    struct stat status;
    // stat follows symbolic links, so a link to a regular file is accepted, while a folder or a
    // pipe is refused.
    if (stat(sequence.originalFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        file.Refuse(line, "can't find file " + sequence.original);
    const bool y4m = NamesY4mFile(sequence.original);
    if (!y4m && !EndsWithAnyCase(sequence.original, ".yuv"))
        file.Refuse(line, "original " + sequence.original + " is neither .y4m nor .yuv");
    const std::string format = file.Field(record, "format");
    if (!format.empty())
        sequence.format = format;
    // Raw .yuv data has no header to tell its size or pixel format, so the row must.
    if (!y4m && format.empty())
        file.Refuse(line, "original " + sequence.original + " is a .yuv without a format");
    const std::string fps = file.Field(record, "fps");
    if (!fps.empty() && !IsFrameRateText(fps))
        file.Refuse(line, "fps " + fps + " is not N/D or N");
    if (!fps.empty())
        sequence.fps = fps;
    sequence.category = file.Field(record, "category");
    if (const std::string refusal = CategoryNameRefusal(sequence.category); !refusal.empty())
        file.Refuse(line, refusal);
    const std::string frames = file.Field(record, "frames");
    int64_t count = 0;
    // Capped at INT32_MAX; 0 is all digits too, so it takes the second test to refuse it.
    if (!frames.empty() && (!ScanDigitsUpTo(frames, INT32_MAX, count) || count < 1))
        file.Refuse(line, "frames " + frames + " is not a count of frames above 0");
    if (!frames.empty())
        sequence.frames = count;
    if (readOriginal)
        ReadOriginal(file, line, sequence);
    // The fps column wins over the header's rate. A .y4m's first line is read even when
    // readOriginal is false, because the later rate check covers every sequence.
    sequence.rate = sequence.fps.has_value() ? *sequence.fps : y4m ? Y4mRate(sequence.originalFile) : "";
    return sequence;
}

// A rate point: a decimal number, as a file name takes it.
bool IsPoint(const std::string& text)
{
    size_t at = text[0] == '-' ? 1 : 0;
    const size_t digits = text.find_first_not_of("0123456789", at);
    if (digits == at)
        return false;
    if (digits == std::string::npos)
        return true;
    // A fraction needs digits on both sides of its one point: 22.5 passes, with digits at 2, while
    // 22. and .5 and 1.2.3 do not.
    return text[digits] == '.' && digits + 1 < text.size() &&
           text.find_first_not_of("0123456789", digits + 1) == std::string::npos;
}

std::vector<std::string> PointsOfRow(const CsvFile& file, int line, const std::string& text)
{
    std::vector<std::string> points;
    std::istringstream words(text);
    for (std::string point; words >> point;) {
        if (!IsPoint(point))
            file.Refuse(line, "point " + point + " of \"" + text + "\" is not a number");
        // Points stay text and are compared as written, so 22 and 22.0 are two points. That suits
        // their use in file names, where the two differ as well.
        if (std::find(points.begin(), points.end(), point) != points.end())
            file.Refuse(line, "point " + point + " is named twice");
        points.push_back(point);
    }
    if (points.empty())
        file.Refuse(line, "no points");
    return points;
}

// Builds a config from its row. Both templates are split and their placeholders checked here, so a
// mistake in a command shows before the first encode starts.
EncodeConfig ConfigOfRow(const CsvFile& file, const CsvRecord& record)
{
    const int line = record.line;
    EncodeConfig config;
    config.line = line;
    config.name = file.Field(record, "config");
    CheckName(file, line, "config", config.name);
    std::string why;
    if (!SplitCommandTemplate(file.Field(record, "encoder"), kEncoderPlaceholders, config.encoder, why))
        file.Refuse(line, "encoder: " + why);
    config.points = PointsOfRow(file, line, file.Field(record, "points"));
    const std::string extension = file.Field(record, "extension");
    // An empty field leaves the default extension of EncodeConfig in place, so config.extension is
    // never empty when its first character is tested below.
    if (!extension.empty())
        config.extension = extension;
    // The extension is tried on a made-up file name, encode.mkv for the default, so the checks for
    // real names judge it. The separate test for the dot is needed because mkv would otherwise
    // give encodemkv.
    const std::string sample = "encode" + config.extension;
    if (config.extension[0] != '.' || !IsCampaignName(sample) || !NamesEncodedFile(sample, PlainName(sample)))
        file.Refuse(line, "extension " + config.extension + " is not one of an encoded file seqmeter decodes");
    config.testcfg = file.Field(record, "testcfg");
    config.method = file.Field(record, "method");
    config.preset = file.Field(record, "preset");
    const std::string decoder = file.Field(record, "decoder");
    std::vector<std::string> decoderPlaceholders = kEncoderPlaceholders;
    decoderPlaceholders.push_back("input");
    // Without a decoder the word list stays empty, which the job takes as no decoding to run; an
    // empty encoder, by contrast, is refused as no command.
    if (!decoder.empty() && !SplitCommandTemplate(decoder, decoderPlaceholders, config.decoder, why))
        file.Refuse(line, "decoder: " + why);
    return config;
}

// A sequence without a frame rate cannot fill a template that asks for one.
void CheckRatesFor(const CsvFile& sequencesFile, const EncodeInputs& inputs)
{
    bool asked = false;
    for (const EncodeConfig& config : inputs.configs)
        for (const auto* words : {&config.encoder, &config.decoder})
            for (const std::string& word : *words)
                asked = asked || word.find("{fps}") != std::string::npos ||
                        word.find("{fps_float}") != std::string::npos;
    if (!asked)
        return;
    for (const EncodeSequence& sequence : inputs.sequences)
        if (sequence.rate.empty())
            sequencesFile.Refuse(sequence.line, "original " + sequence.original +
                                                    " has no frame rate, which {fps} asks for: give the fps column");
}

}  // namespace

EncodeInputs ReadEncodeInputs(const std::string& sequencesPath, const std::string& configsPath,
                              std::optional<size_t> onlyEncode, const std::vector<LadderStep>& ladder)
{
    EncodeInputs inputs;
    inputs.ladder = ladder;
    // Without a ladder there is still one pass per point, so the count is 1 and both the division
    // and the loops below work unchanged.
    const size_t rungCount = std::max<size_t>(ladder.size(), 1);
    inputs.sequencesPath = sequencesPath;
    inputs.configsPath = configsPath;
    const CsvFile configs = ReadCsvFile("Configurations", configsPath,
                                        {"config", "encoder", "points", "extension", "decoder", "testcfg", "method",
                                         "preset"},
                                        {"config", "encoder", "points"});
    for (size_t r = 1; r < configs.records.size(); ++r) {
        EncodeConfig config = ConfigOfRow(configs, configs.records[r]);
        // Searches the earlier configs one by one, not through a set, so that the message can name
        // the line of the first use.
        for (const EncodeConfig& before : inputs.configs)
            if (before.name == config.name)
                configs.Refuse(config.line, "config " + config.name + " is named on line " +
                                                std::to_string(before.line) + " too");
        inputs.configs.push_back(std::move(config));
    }
    const CsvFile sequences = ReadCsvFile("Sequences", sequencesPath,
                                          {"sequence", "original", "format", "fps", "category", "frames"},
                                          {"sequence", "original"});
    size_t pointsPerSequence = 0;
    for (const EncodeConfig& config : inputs.configs)
        pointsPerSequence += config.points.size();
    for (size_t r = 1; r < sequences.records.size(); ++r) {
        // One encode's job reads its own original alone: a set of many
        // sequences costs each job no more.
        const bool read = !onlyEncode.has_value() || *onlyEncode / (pointsPerSequence * rungCount) == r - 1;
        EncodeSequence sequence = SequenceOfRow(sequences, sequences.records[r], read);
        // Rungs depend on the original's size, so they are planned only where it was read; the
        // other sequences keep an empty list.
        if (read && !ladder.empty()) {
            std::string why;
            sequence.rungs = RungsOf(ladder, sequence.frameFormat, why);
            if (sequence.rungs.empty())
                sequences.Refuse(sequence.line, "original " + sequence.original + " (" +
                                                    DescribeFrameFormat(sequence.frameFormat) + "): " + why);
        }
        for (const EncodeSequence& before : inputs.sequences)
            if (before.name == sequence.name)
                sequences.Refuse(sequence.line, "sequence " + sequence.name + " is named on line " +
                                                    std::to_string(before.line) + " too");
        inputs.sequences.push_back(std::move(sequence));
    }
    CheckRatesFor(sequences, inputs);
    // This order defines each encode's index. Sequence must stay outermost for the division above
    // to hold, and a change in the inner order would give existing indexes to other encodes. The
    // braces follow PlannedEncode's fields, where point comes before rung, although the rung loop
    // is the outer one.
    for (size_t s = 0; s < inputs.sequences.size(); ++s)
        for (size_t c = 0; c < inputs.configs.size(); ++c)
            for (size_t r = 0; r < rungCount; ++r)
                for (size_t p = 0; p < inputs.configs[c].points.size(); ++p)
                    inputs.encodes.push_back({s, c, p, r});
    return inputs;
}

EncodeNames NamesOf(const EncodeInputs& inputs, const PlannedEncode& encode)
{
    const EncodeConfig& config = inputs.configs[encode.config];
    const EncodeSequence& sequence = inputs.sequences[encode.sequence];
    const std::string& point = config.points[encode.point];
    if (inputs.ladder.empty())
        return {sequence.name, config.name, point, config.extension};
    // at() throws where the sequence has no such rung, as when its original was not read. With a
    // ladder, names can therefore be asked for only for encodes of sequences that were read.
    return {sequence.name, config.name, sequence.rungs.at(encode.rung).name + "-" + point, config.extension};
}
