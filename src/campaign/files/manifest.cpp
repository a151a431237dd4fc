/*
 * Reads a campaign's manifest, a CSV file with a header, into sequences that each hold their
 * encodes. ReadManifest splits the text, maps the header's names to positions, then takes each row
 * through the same steps: check the names, build the sequence, build the encode, and add both to
 * the result. Sequences and configurations keep the order in which rows first name them. The first
 * fault found ends the program with the manifest's path and, where one row is to blame, its line,
 * so a caller never gets a partly read manifest. Optional fields left blank stay unset.
 */
#include "campaign/files/manifest.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "campaign/files/csv_reader.h"
#include "campaign/files/out_layout.h"
#include "common/decimal.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "format/frame_format.h"
#include "format/name_pattern.h"
#include "format/y4m_header.h"
#include "decode/encoded_names.h"

namespace {

// A rate in kbit/s: a decimal number above 0.
bool ReadRate(const std::string& text, double& rate)
{
    if (text.empty())
        return false;
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> rate;
    // The stream is tested before peek, because peek at the end of the text sets the fail bit
    // itself; the other way round, good numbers would be refused. Needing the end here refuses
    // trailing text, as in 1200k.
    return stream && stream.peek() == EOF && std::isfinite(rate) && rate > 0;
}

// A name as it is opened: relative to the manifest's folder.
std::string ResolvedName(const std::string& folder, const std::string& name)
{
    // The two are joined as they stand, so folder has to end in a slash, or be empty for names
    // relative to the working directory.
    return name.empty() || name[0] == '/' ? name : folder + name;
}

// A time in seconds: a decimal number, 0 or more.
bool ReadSeconds(const std::string& text, double& seconds)
{
    std::istringstream stream(text);
    // The classic locale reads a point as the decimal mark whatever locale the program runs in.
    stream.imbue(std::locale::classic());
    stream >> seconds;
    return stream && stream.peek() == EOF && std::isfinite(seconds) && seconds >= 0;
}

std::string ManifestBytes(const std::string& path)
{
    // Read whole, line breaks included, since a quoted field may run over several lines.
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        ErrorExit("Can't open manifest " + path);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

}  // namespace

// Takes N or N/D, each part one to nine digits and above 0: 25 and 30000/1001 pass, while 29.97,
// 30/ and 30/0 do not. The limit of nine digits keeps stol from overflowing.
bool IsFrameRateText(const std::string& text)
{
    const size_t slash = text.find('/');
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.size() < 10 && part.find_first_not_of("0123456789") == std::string::npos &&
               std::stol(part) > 0;
    };
    return digits(text.substr(0, slash)) && (slash == std::string::npos || digits(text.substr(slash + 1)));
}

std::optional<double> FrameRateValue(const std::string& text)
{
    if (!IsFrameRateText(text))
        return std::nullopt;
    const size_t slash = text.find('/');
    // The check above has refused a zero denominator. 30000/1001 gives about 29.97, and a rate
    // without a slash is divided by 1.
    const double denominator = slash == std::string::npos ? 1 : std::stod(text.substr(slash + 1));
    return std::stod(text.substr(0, slash)) / denominator;
}

std::string CampaignEncode::ReportName() const
{
    // Only the file's own name counts, so a/x.ivf and b/x.ivf get the same report name; AddEncode
    // refuses two encodes whose reports would fall on one path.
    return BaseName(path) + ".json";
}

const char* const kCommonSequencesWord = "common";

std::string CategoryNameRefusal(const std::string& category)
{
    // Empty means the category may be used. The comparison is exact, so a category that differs
    // only in case passes.
    if (category != kCommonSequencesWord)
        return "";
    return "category \"" + category + "\" is the name of the mean over the sequences every configuration has";
}

bool IsCampaignName(const std::string& name)
{
    // With no slash among the allowed characters and no leading dot, a name is a single path
    // component and can be neither . nor .. itself.
    if (name.empty() || name[0] == '.')
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '+' && c != '-')
            return false;
    return true;
}

namespace {

// The columns the reader knows. A name not listed here goes to unknownColumns and does not stop
// the reading, so a new column has to be added here as well as where its field is read.
const char* const kManifestColumns[] = {"sequence", "config",  "original", "encode",   "rate",     "format",
                                        "fps",      "category", "frames",  "point",    "testcfg",  "method",
                                        "preset",   "enc_time", "dec_time", "rung"};

// Being noreturn, it lets the checks below go on without a return after a refusal.
[[noreturn]] void Refuse(const std::string& path, int line, const std::string& reason)
{
    ErrorExit("Manifest " + path + " line " + std::to_string(line) + ": " + reason);
}

// The header's columns by name; a name given twice is refused, since which
// of the two is meant cannot be told.
std::map<std::string, size_t> HeaderColumns(const std::string& path, const CsvRecord& header, Manifest& manifest)
{
    std::map<std::string, size_t> columns;
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const std::string& name = header.fields[i];
        // This covers unknown names and empty ones too, so a header with two blank columns is
        // refused.
        if (!columns.emplace(name, i).second)
            Refuse(path, header.line, "column " + name + " is named twice");
        if (std::find(std::begin(kManifestColumns), std::end(kManifestColumns), name) == std::end(kManifestColumns))
            manifest.unknownColumns.push_back(name);
    }
    // These four have to be in the header; the other columns may be missing and then read as empty
    // in each row.
    for (const char* needed : {"sequence", "config", "original", "encode"})
        if (columns.count(needed) == 0)
            Refuse(path, header.line, std::string("no column ") + needed);
    return columns;
}

// One row's fields by column name, empty where the row is short.
struct Row {
    // Both are references, so a Row must not outlive the header's map or its record.
    const std::map<std::string, size_t>& columns;
    const CsvRecord& record;

    std::string operator()(const char* name) const
    {
        // A column the header lacks and a field the row lacks both read as empty, so the callers
        // have one case to handle for a value not given.
        const auto column = columns.find(name);
        return column == columns.end() || column->second >= record.fields.size() ? std::string()
                                                                                  : record.fields[column->second];
    }
};

bool ReadFrameCount(const std::string& text, int64_t& frames)
{
    return ScanDigitsUpTo(text, INT32_MAX, frames) && frames > 0;
}

// The sequence a row names, checked: its name, original, format, category
// and frame count.
CampaignSequence SequenceOfRow(const std::string& path, const std::string& folder, const Row& field, bool checkFiles)
{
    const int line = field.record.line;
    CampaignSequence sequence;
    sequence.name = field("sequence");
    sequence.category = field("category");
    if (const std::string refusal = CategoryNameRefusal(sequence.category); !refusal.empty())
        Refuse(path, line, refusal);
    sequence.original = field("original");
    sequence.originalFile = ResolvedName(folder, sequence.original);
    const std::string format = field("format");
    if (sequence.original.empty())
        Refuse(path, line, "no original");
    // Without checkFiles the disk is not asked, but the checks of names and fields still hold.
    if (checkFiles && !IsRegularFile(sequence.originalFile))
        Refuse(path, line, "can't find file " + sequence.original);
    if (!NamesY4mFile(sequence.original) && !EndsWithAnyCase(sequence.original, ".yuv"))
        Refuse(path, line, "original " + sequence.original + " is neither .y4m nor .yuv");
    if (!format.empty()) {
        // Parsed only to check it: the sequence keeps the format as the manifest writes it, which
        // is also what later rows are compared with.
        FrameFormat parsed;
        std::string reason;
        if (!ParseFrameFormat(format, parsed, reason))
            Refuse(path, line, "format " + format + ": " + reason);
        sequence.format = format;
    }
    // A .y4m states its size and pixel format in its own header; a .yuv is bare samples, so the
    // row has to give them.
    if (EndsWithAnyCase(sequence.original, ".yuv") && format.empty())
        Refuse(path, line, "original " + sequence.original + " is a .yuv without a format");
    const std::string frames = field("frames");
    int64_t count = 0;
    if (!frames.empty() && !ReadFrameCount(frames, count))
        Refuse(path, line, "frames " + frames + " is not a count of frames above 0");
    if (!frames.empty())
        sequence.frames = count;
    return sequence;
}

// Builds the encode from the row alone. It may be an encoded file, or a decoded .y4m or .yuv: a
// decoded one must come with a rate, and a .yuv with a format as well.
CampaignEncode EncodeOfRow(const std::string& path, const std::string& folder, const Row& field, bool checkFiles)
{
    const int line = field.record.line;
    CampaignEncode encode;
    encode.line = line;
    encode.config = field("config");
    encode.path = field("encode");
    if (encode.path.empty())
        Refuse(path, line, "no encode");
    encode.file = ResolvedName(folder, encode.path);
    if (checkFiles && !IsRegularFile(encode.file))
        Refuse(path, line, "can't find file " + encode.path);
    encode.encoded = NamesEncodedFile(encode.path, PlainName(encode.path));
    if (!encode.encoded && !NamesY4mFile(encode.path) && !EndsWithAnyCase(encode.path, ".yuv"))
        Refuse(path, line, "encode " + encode.path + " is neither an encoded file nor a .y4m or .yuv");
    if (EndsWithAnyCase(encode.path, ".yuv") && field("format").empty())
        Refuse(path, line, "encode " + encode.path + " is a .yuv without a format");
    const std::string rate = field("rate");
    double kbps = 0;
    if (!rate.empty() && !ReadRate(rate, kbps))
        Refuse(path, line, "rate " + rate + " is not a number of kbit/s above 0");
    if (!rate.empty())
        encode.rate = kbps;
    // The size of decoded frames says nothing of the bitrate they were coded at, so the rate
    // cannot be left out here.
    if (!encode.encoded && !encode.rate.has_value())
        Refuse(path, line, "decoded encode " + encode.path + " needs a rate column (kbit/s)");
    const std::string fps = field("fps");
    if (!fps.empty() && !IsFrameRateText(fps))
        Refuse(path, line, "fps " + fps + " is not N/D");
    if (!fps.empty())
        encode.fps = fps;
    const std::string point = field("point");
    if (!point.empty())
        encode.point = point;
    const std::string rung = field("rung");
    if (!rung.empty()) {
        int64_t width = 0;
        int64_t height = 0;
        if (!ParseWidthByHeight(rung, width, height))
            Refuse(path, line, "rung " + rung + " is not WIDTHxHEIGHT");
        // The rung keeps its text beside the parsed width and height.
        encode.rung = RungOfEncode{rung, width, height};
    }
    encode.testcfg = field("testcfg");
    encode.method = field("method");
    encode.preset = field("preset");
    // Each column is paired with the address of the member it fills, so both times go through the
    // same checks. A blank field leaves its member unset, while 0 is a time like others.
    for (const auto& [column, time] : {std::pair{"enc_time", &encode.encodeSeconds},
                                       std::pair{"dec_time", &encode.decodeSeconds}}) {
        const std::string text = field(column);
        double seconds = 0;
        if (!text.empty() && !ReadSeconds(text, seconds))
            Refuse(path, line, std::string(column) + " " + text + " is not a number of seconds");
        if (!text.empty())
            *time = seconds;
    }
    return encode;
}

// A sequence named again must be the one its first row gave.
void CheckSameSequence(const std::string& path, int line, const CampaignSequence& first, int firstLine,
                       const CampaignSequence& again)
{
    const auto differs = [&](const char* what, const std::string& given, const std::string& before, bool quoted) {
        const std::string q = quoted ? "\"" : "";
        Refuse(path, line, "sequence " + again.name + " has " + what + " " + q + given + q + ", but line " +
                               std::to_string(firstLine) + " gave " + q + before + q);
    };
    // Paths are compared as written, so a.y4m and ./a.y4m count as different originals.
    if (first.original != again.original)
        differs("original", again.original, first.original, false);
    // A value left out on a later row differs from one given before: each row of a sequence has to
    // repeat its format, category and frames.
    if (first.format != again.format)
        differs("format", again.format.value_or(""), first.format.value_or(""), true);
    if (first.category != again.category)
        differs("category", again.category, first.category, true);
    if (first.frames != again.frames)
        differs("frames", again.frames ? std::to_string(*again.frames) : "", first.frames ? std::to_string(*first.frames) : "",
                true);
}

}  // namespace

bool CampaignSequence::HasConfig(const std::string& config) const
{
    return std::any_of(encodes.begin(), encodes.end(),
                       [&config](const CampaignEncode& encode) { return encode.config == config; });
}

namespace {

// Where each sequence and report was first named, for the checks of rows
// that name them again.
struct RowsSoFar {
    // Holds positions in manifest.sequences and not pointers, since the vector may move its
    // elements as it grows.
    std::map<std::string, size_t> sequenceAt;
    std::map<std::string, int> sequenceLine;
    std::map<std::string, int> reportLine;
};

void CheckNames(const std::string& path, const Row& field)
{
    for (const char* what : {"sequence", "config"})
        if (!IsCampaignName(field(what)))
            Refuse(path, field.record.line, std::string(what) + " name \"" + field(what) +
                                                "\" is not letters, digits and ._+- (not starting with .)");
}

// Adds one row's encode to its sequence, the sequence where it is new.
void AddEncode(const std::string& path, const CampaignSequence& sequence, const CampaignEncode& encode,
               RowsSoFar& rows, Manifest& manifest)
{
    const int line = encode.line;
    auto at = rows.sequenceAt.find(sequence.name);
    if (at == rows.sequenceAt.end()) {
        at = rows.sequenceAt.emplace(sequence.name, manifest.sequences.size()).first;
        rows.sequenceLine[sequence.name] = line;
        manifest.sequences.push_back(sequence);
    }
    // Taken after the push_back above, which could have moved the elements; nothing below adds a
    // sequence while it is in use.
    CampaignSequence& entry = manifest.sequences[at->second];
    // For a sequence just added this compares it with itself and passes.
    CheckSameSequence(path, line, entry, rows.sequenceLine[sequence.name], sequence);
    // Each encode's report is named by its file name within its folder.
    const std::string report = OutLayout::ReportWithin(sequence, encode);
    // Two encodes with one report path would overwrite each other's report, so the second is
    // refused and the line of the first is named.
    if (rows.reportLine.count(report) != 0)
        Refuse(path, line, "encode " + BaseName(encode.path) + " of " + sequence.name + "/" + encode.config +
                               " is named on line " + std::to_string(rows.reportLine[report]) + " too");
    rows.reportLine[report] = line;
    // Each configuration is listed once, in the order the rows first name it.
    if (std::find(manifest.configs.begin(), manifest.configs.end(), encode.config) == manifest.configs.end())
        manifest.configs.push_back(encode.config);
    entry.encodes.push_back(encode);
}

}  // namespace

Manifest ReadManifest(const std::string& path, bool checkFiles, const std::optional<std::string>& folder)
{
    // A given folder takes the place of the manifest's own for relative names; absolute names
    // ignore both.
    const std::string filesFolder = folder.value_or(FolderPrefix(path));
    std::vector<CsvRecord> records;
    int badLine = 0;
    std::string why;
    if (!ReadCsv(ManifestBytes(path), records, badLine, why))
        Refuse(path, badLine, why);
    // ReadCsv skips blank lines, so a file of nothing else counts as empty too. Past this check
    // records[0] is the header.
    if (records.empty())
        ErrorExit("Manifest " + path + " is empty");
    Manifest manifest;
    manifest.path = path;
    const std::map<std::string, size_t> columns = HeaderColumns(path, records[0], manifest);
    RowsSoFar rows;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        // A row may be shorter than the header, its missing fields reading as empty, but extra
        // fields have no column to belong to. An unquoted comma inside a value ends up here when
        // the row was otherwise full.
        if (record.fields.size() > records[0].fields.size())
            Refuse(path, record.line, std::to_string(record.fields.size()) + " fields, but the header names " +
                                          std::to_string(records[0].fields.size()));
        const Row field{columns, record};
        // The names come first, because AddEncode builds the report's path from a sequence and an
        // encode that are taken as checked.
        CheckNames(path, field);
        const CampaignSequence sequence = SequenceOfRow(path, filesFolder, field, checkFiles);
        const CampaignEncode encode = EncodeOfRow(path, filesFolder, field, checkFiles);
        AddEncode(path, sequence, encode, rows, manifest);
    }
    // Reached with a header and no rows: each row that passes adds an encode, so a sequence in the
    // result has at least one.
    if (manifest.sequences.empty())
        ErrorExit("Manifest " + path + " names no encode");
    return manifest;
}
