/*
 * Reads a campaign's CSV manifest into sequences, each holding its encodes, and stops at the first
 * row that does not hold up. The file is parsed whole, its header is turned into a map from column
 * name to position, and then each row is checked by itself, compared with the earlier rows of its
 * sequence, and stored. Maps kept during the loop remember where each sequence lies and which line
 * gave each fact, so that a clash can name both lines. The code after a check relies on a refusal
 * not returning.
 */
#include "campaign/manifest.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "campaign/csv_reader.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "format/frame_format.h"
#include "format/name_pattern.h"
#include "format/y4m_header.h"
#include "input/encoded_names.h"

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file passes, while a folder does not.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A rate in kbit/s: a decimal number above 0.
bool ReadRate(const std::string& text, double& rate)
{
    if (text.empty())
        return false;
    std::istringstream stream(text);
    // The classic locale keeps the decimal point a dot, whatever locale the program runs in.
    stream.imbue(std::locale::classic());
    stream >> rate;
    // The number has to use up the whole text: 12.5 passes, while 12.5k leaves the k unread and is
    // refused.
    return stream && stream.peek() == EOF && std::isfinite(rate) && rate > 0;
}

bool ReadFrameRate(const std::string& text)
{
    const size_t slash = text.find('/');
    const auto digits = [](const std::string& part) {
        // The length is tested before the conversion: at most nine digits fit even a 32-bit long,
        // so stol can't throw for a value out of range.
        return !part.empty() && part.size() < 10 && part.find_first_not_of("0123456789") == std::string::npos &&
               std::stol(part) > 0;
    };
    // Without a slash, substr takes the whole text, so 25 passes. 30000/1001 passes as two parts,
    // 25/ fails on its empty second part, and 1/2/3 fails because 2/3 is not all digits.
    return digits(text.substr(0, slash)) && (slash == std::string::npos || digits(text.substr(slash + 1)));
}

}  // namespace

std::string CampaignEncode::ReportName() const
{
    // The extension stays in the name, so x.mkv and x.ivf of one configuration get separate
    // reports, x.mkv.json and x.ivf.json.
    return BaseName(path) + ".json";
}

bool IsCampaignName(const std::string& name)
{
    // Refusing a leading dot also rules out "." and "..", which would lead to another folder.
    if (name.empty() || name[0] == '.')
        return false;
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // have where char is signed.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '+' && c != '-')
            return false;
    return true;
}

Manifest ReadManifest(const std::string& path, bool checkFiles)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        ErrorExit("Can't open manifest " + path);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    std::vector<CsvRecord> records;
    int badLine = 0;
    std::string why;
    const auto refuse = [&path](int line, const std::string& reason) {
        ErrorExit("Manifest " + path + " line " + std::to_string(line) + ": " + reason);
    };
    if (!ReadCsv(bytes.str(), records, badLine, why))
        refuse(badLine, why);
    if (records.empty())
        ErrorExit("Manifest " + path + " is empty");
    std::map<std::string, size_t> columns;
    // emplace leaves an existing key alone, so of two columns with the same name the first is
    // read.
    for (size_t i = 0; i < records[0].fields.size(); ++i)
        columns.emplace(records[0].fields[i], i);
    for (const char* needed : {"sequence", "config", "original", "encode"})
        if (columns.count(needed) == 0)
            refuse(records[0].line, std::string("no column ") + needed);

    Manifest manifest;
    manifest.path = path;
    const std::string folder = FolderPrefix(path);
    // Looks at the first character, so callers refuse an empty name before they resolve it.
    const auto resolved = [&folder](const std::string& name) { return name[0] == '/' ? name : folder + name; };
    std::map<std::string, size_t> sequenceAt;
    std::map<std::string, int> originalLine;
    std::map<std::string, int> reportLine;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        // A missing column, a row too short to reach it and an empty cell all read as an empty
        // string, so the checks below need no separate cases for them.
        const auto field = [&](const char* name) -> std::string {
            const auto column = columns.find(name);
            return column == columns.end() || column->second >= record.fields.size() ? std::string()
                                                                                      : record.fields[column->second];
        };
        const std::string sequence = field("sequence");
        const std::string config = field("config");
        for (const auto& [what, name] : {std::pair{"sequence", sequence}, std::pair{"config", config}})
            if (!IsCampaignName(name))
                refuse(record.line, std::string(what) + " name \"" + name +
                                        "\" is not letters, digits and ._+- (not starting with .)");
        const std::string original = field("original");
        const std::string format = field("format");
        if (original.empty())
            refuse(record.line, "no original");
        if (checkFiles && !IsRegularFile(resolved(original)))
            refuse(record.line, "can't find file " + original);
        if (!NamesY4mFile(original) && !EndsWithAnyCase(original, ".yuv"))
            refuse(record.line, "original " + original + " is neither .y4m nor .yuv");
        // The parsed format is used only for this check; the text itself is what the sequence
        // keeps.
        if (!format.empty()) {
            FrameFormat parsed;
            std::string reason;
            if (!ParseFrameFormat(format, parsed, reason))
                refuse(record.line, "format " + format + ": " + reason);
        }
        // Raw .yuv frames carry no header to tell their size, so the format has to come from the
        // manifest.
        if (EndsWithAnyCase(original, ".yuv") && format.empty())
            refuse(record.line, "original " + original + " is a .yuv without a format");

        CampaignEncode encode;
        encode.line = record.line;
        encode.config = config;
        encode.path = field("encode");
        if (encode.path.empty())
            refuse(record.line, "no encode");
        encode.file = resolved(encode.path);
        if (checkFiles && !IsRegularFile(encode.file))
            refuse(record.line, "can't find file " + encode.path);
        // NamesEncodedFile takes a pattern, so the path is passed as one that has only a head.
        NamePattern plain;
        plain.head = encode.path;
        encode.encoded = NamesEncodedFile(encode.path, plain);
        if (!encode.encoded && !NamesY4mFile(encode.path) && !EndsWithAnyCase(encode.path, ".yuv"))
            refuse(record.line, "encode " + encode.path + " is neither an encoded file nor a .y4m or .yuv");
        if (EndsWithAnyCase(encode.path, ".yuv") && format.empty())
            refuse(record.line, "encode " + encode.path + " is a .yuv without a format");
        const std::string rate = field("rate");
        double kbps = 0;
        if (!rate.empty() && !ReadRate(rate, kbps))
            refuse(record.line, "rate " + rate + " is not a number of kbit/s above 0");
        // Set only where the cell has text, so that an absent rate stays apart from a number. The
        // next check depends on this having been done.
        if (!rate.empty())
            encode.rate = kbps;
        if (!encode.encoded && !encode.rate.has_value())
            refuse(record.line, "decoded encode " + encode.path + " needs a rate column (kbit/s)");
        const std::string fps = field("fps");
        if (!fps.empty() && !ReadFrameRate(fps))
            refuse(record.line, "fps " + fps + " is not N/D");
        if (!fps.empty())
            encode.fps = fps;

        // The first row of a sequence creates its entry, and later rows are held against it. The
        // map stores an index rather than a pointer, as push_back may move the entries; the size
        // before the push is the index the new entry gets, 0 for the first.
        auto at = sequenceAt.find(sequence);
        if (at == sequenceAt.end()) {
            CampaignSequence entry;
            entry.name = sequence;
            entry.category = field("category");
            entry.original = original;
            entry.originalFile = resolved(original);
            if (!format.empty())
                entry.format = format;
            at = sequenceAt.emplace(sequence, manifest.sequences.size()).first;
            originalLine[sequence] = record.line;
            manifest.sequences.push_back(entry);
        }
        CampaignSequence& entry = manifest.sequences[at->second];
        if (entry.original != original)
            refuse(record.line, "sequence " + sequence + " has original " + original + ", but line " +
                                    std::to_string(originalLine[sequence]) + " gave " + entry.original);
        // A row that leaves the format empty where the first row gave one is refused too: each row
        // has to repeat it.
        if (entry.format.value_or("") != format)
            refuse(record.line, "sequence " + sequence + " has format \"" + format + "\", but line " +
                                    std::to_string(originalLine[sequence]) + " gave \"" + entry.format.value_or("") +
                                    "\"");
        if (entry.category != field("category"))
            refuse(record.line, "sequence " + sequence + " has category \"" + field("category") + "\", but line " +
                                    std::to_string(originalLine[sequence]) + " gave \"" + entry.category + "\"");
        // Each encode's report is named by its file name within its folder.
        const std::string report = sequence + "/" + config + "/" + encode.ReportName();
        // Folders in an encode's path don't tell reports apart: a/x.mkv and b/x.mkv in one
        // sequence and configuration would both be x.mkv.json, so the second is refused.
        if (reportLine.count(report) != 0)
            refuse(record.line, "encode " + BaseName(encode.path) + " of " + sequence + "/" + config +
                                    " is named on line " + std::to_string(reportLine[report]) + " too");
        reportLine[report] = record.line;
        // A search through the list, rather than a sorted set, keeps the configurations in the
        // order the manifest first names them.
        bool known = false;
        for (const std::string& name : manifest.configs)
            known = known || name == config;
        if (!known)
            manifest.configs.push_back(config);
        entry.encodes.push_back(encode);
    }
    // Reached by a manifest with a sound header and no rows; one without even a header was stopped
    // earlier.
    if (manifest.sequences.empty())
        ErrorExit("Manifest " + path + " names no encode");
    return manifest;
}
