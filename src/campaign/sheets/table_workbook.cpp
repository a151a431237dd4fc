/*
 * Writes the rows and summary blocks as an Excel workbook through libxlsxwriter: a sheet per
 * config, then one summary sheet per BD-rate method. WriteTableWorkbook opens the book on a
 * scratch file, makes the formats, reserves the summaries' names, fills the sheets, and closes and
 * renames the file. One Workbook value goes through all the helpers, carrying the formats, the
 * sheet names taken and the first error. Checked records that error, and once it is set no further
 * sheet is started and the scratch file is deleted, so the target path only ever receives a
 * complete book.
 */
#include "campaign/sheets/table_workbook.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

#include "common/decimal.h"

namespace {

constexpr size_t kSheetNameLength = 31;
// In characters. Without a cap, one long text would stretch its column across the screen.
constexpr double kMostColumnWidth = 60;

// The state shared by all writers of one book. The library owns the formats and frees them with
// the book in workbook_close, so none of these pointers may be used after it.
struct Workbook {
    lxw_workbook* book = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* centred = nullptr;
    lxw_format* percent = nullptr;  // a BD-rate shown to 2 decimals, held whole
    lxw_format* right = nullptr;    // a count of successes, by its numbers
    // The config sheets' columns, as the conditions' own sheets show them;
    // each holds the full value.
    lxw_format* quality = nullptr;  // 4 decimals
    lxw_format* kbps = nullptr;     // 2
    lxw_format* seconds = nullptr;  // 3
    lxw_format* integer = nullptr;
    lxw_format* code = nullptr;     // a short code (resolution, depth, rate point, frame rate), centred
    std::vector<std::string> names;  // sheet names taken
    lxw_error failed = LXW_NO_ERROR;  // the first call that failed
};

// Keeps the first failure of the library's calls: the workbook is then
// not written.
void Checked(Workbook& workbook, lxw_error error)
{
    // A later success or a second error doesn't overwrite the first, so callers can go on and test
    // failed once at the end.
    if (workbook.failed == LXW_NO_ERROR)
        workbook.failed = error;
}

// At most count characters of UTF-8 text, never cutting one.
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0;
    for (size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        // In UTF-8 each byte after a character's first has the top bits 10, which the mask picks
        // out. "é" is two bytes, so a count of 1 ends at 2 and takes both.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

// Lowers ASCII letters only, whatever the locale; other bytes stay as they are. Used to compare
// names, never to write one.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return folded;
}

bool Taken(const Workbook& workbook, const std::string& name)
{
    // Excel's own name for a shared workbook's log.
    if (Folded(name) == "history")
        return true;
    return std::any_of(workbook.names.begin(), workbook.names.end(),
                       [&name](const std::string& taken) { return Folded(taken) == Folded(name); });
}

// Excel's rules: 31 characters at most, none of []:*?/\, no ' first or
// last, each name once whatever its letters' case.
std::string SheetName(Workbook& workbook, const std::string& wanted)
{
    // Cleans, shortens and then numbers the name, and records the result as taken. A second call
    // with the same text therefore gives another name, so call it once per sheet.
    std::string name;
    for (const char c : wanted)
        name += std::string("[]:*?/\\").find(c) == std::string::npos ? c : '_';
    // front() and back() below need at least one character.
    if (name.empty())
        name.push_back('_');
    if (name.front() == '\'')
        name.front() = '_';
    // Shortened before the last character is looked at, because the cut itself can leave an
    // apostrophe at the end.
    name = FirstCharacters(name, kSheetNameLength);
    if (name.back() == '\'')
        name.back() = '_';
    // If "AV1" is taken, "av1" becomes "av1~2", then "av1~3". The suffix counts towards the limit:
    // a 31 character name keeps 29 before "~2", and 28 before "~10".
    std::string unique = name;
    for (int k = 2; Taken(workbook, unique); ++k) {
        std::string suffix = "~";
        suffix += std::to_string(k);
        unique = FirstCharacters(name, kSheetNameLength - suffix.size()) + suffix;
    }
    workbook.names.push_back(unique);
    return unique;
}

// Cell widths, in characters, of each column written.
class Widths {
public:
    void Note(lxw_col_t column, size_t characters)
    {
        // Columns may be noted in any order; those skipped over start at 0.
        if (widths_.size() <= column)
            widths_.resize(column + 1u, 0);
        widths_[column] = std::max(widths_[column], characters);
    }
    // Call it once the sheet is filled, as only then is the widest cell known. Two characters of
    // margin are added before the cap: 9 gives 11, and 70 gives 60.
    void Apply(Workbook& workbook, lxw_worksheet* sheet) const
    {
        for (size_t c = 0; c < widths_.size(); ++c)
            Checked(workbook, worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                                   std::min(kMostColumnWidth, static_cast<double>(widths_[c]) + 2),
                                                   nullptr));
    }

private:
    std::vector<size_t> widths_;
};

// A column's format and the decimals it shows (-1: as many as it needs).
struct ColumnFormat {
    // No format by default, which leaves the cell in the workbook's general style.
    lxw_format* format = nullptr;
    int decimals = -1;
};

// Chooses by the heading as spelled in kCtcColumns. A column not named here is taken for a quality
// figure with 4 decimals, so a new column of another kind needs its own entry.
ColumnFormat FormatOfColumn(const Workbook& workbook, const std::string& column)
{
    for (const char* code : {"OrigRes", "FPS", "BitDepth", "CodedRes", "QP"})
        if (column == code)
            return {workbook.code, -1};
    if (column == "Bitrate(kbps)")
        return {workbook.kbps, 2};
    if (column == "EncT[s]" || column == "DecT[s]")
        return {workbook.seconds, 3};
    for (const char* count : {"EncInstr", "DecInstr", "EncCycles", "DecCycles"})
        if (column == count)
            return {workbook.integer, 0};
    for (const char* text : {"TestCfg", "EncodeMethod", "CodecName", "EncodePreset", "Class", "Name", "EncMD5"})
        if (column == text)
            return {};
    return {workbook.quality, 4};
}

void WriteValue(Workbook& workbook, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const SheetValue& value,
                Widths& widths, const ColumnFormat& format = {})
{
    // An empty value writes nothing at all: the cell stays blank and does not enter averages or
    // charts as 0.
    if (value.number.has_value()) {
        Checked(workbook, worksheet_write_number(sheet, row, column, *value.number, format.format));
        // The width follows what is shown, not what is held: 38.123456 at 4 decimals shows as
        // 38.1235 and counts 7. Without fixed decimals the shortest exact form may be very long,
        // so it counts 12 at most.
        widths.Note(column, format.decimals >= 0 ? FixedText(*value.number, format.decimals).size()
                                                 : std::min<size_t>(ShortestText(*value.number).size(), 12));
    } else if (!value.text.empty()) {
        Checked(workbook, worksheet_write_string(sheet, row, column, value.text.c_str(), format.format));
        widths.Note(column, value.text.size());
    }
}

// One sheet for one config: the headings in row 0 with the source note as a comment on the first
// cell, then the config's rows. A config without rows, such as an anchor with no encodes, gets the
// headings alone.
void WriteConfigSheet(Workbook& workbook, const std::string& config, const CtcRows& rows)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.book, SheetName(workbook, config).c_str());
    if (sheet == nullptr) {
        // A null sheet carries no error code, so one is put in its place for the book to count as
        // failed.
        Checked(workbook, LXW_ERROR_SHEETNAME_ALREADY_USED);
        return;
    }
    Widths widths;
    for (size_t c = 0; c < std::size(kCtcColumns); ++c) {
        Checked(workbook, worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kCtcColumns[c], workbook.bold));
        widths.Note(static_cast<lxw_col_t>(c), std::string(kCtcColumns[c]).size());
    }
    Checked(workbook, worksheet_write_comment(sheet, 0, 0, CtcSourceNote(rows).c_str()));
    // Moves on only for rows of this config, so the sheet has no gaps where others are passed
    // over.
    lxw_row_t row = 1;
    for (const CtcRow& each : rows.rows) {
        if (each.config != config)
            continue;
        for (size_t c = 0; c < each.values.size(); ++c)
            WriteValue(workbook, sheet, row, static_cast<lxw_col_t>(c), each.values[c], widths,
                       FormatOfColumn(workbook, kCtcColumns[c]));
        ++row;
    }
    // Keeps the headings in view while the rows scroll.
    worksheet_freeze_panes(sheet, 1, 0);
    widths.Apply(workbook, sheet);
}

// One block: its title, the columns' names over their four statistics,
// then a row per class and Overall.
lxw_row_t WriteBlock(Workbook& workbook, lxw_worksheet* sheet, lxw_row_t row, const SummaryBlock& block,
                     const std::string& anchor, Widths& widths)
{
    // The title's length isn't noted in widths: it runs over the empty cells beside it, where
    // noting it would widen the whole class column.
    const std::string title = block.config + " against " + anchor + ", " + block.range + " points";
    Checked(workbook, worksheet_write_string(sheet, row, 0, title.c_str(), workbook.bold));
    Checked(workbook, worksheet_write_string(sheet, row + 1, 0, "Class", workbook.bold));
    widths.Note(0, 12);
    const char* const statistics[4] = {"Average", "Minimum", "Maximum", "Success"};
    for (size_t c = 0; c < block.columns.size(); ++c) {
        // Column 0 holds the classes, then each summary column takes four: the first has sheet
        // columns 1 to 4, the second 5 to 8. The rows below use the same formula, so the two must
        // stay alike.
        const auto first = static_cast<lxw_col_t>(1 + 4 * c);
        Checked(workbook, worksheet_merge_range(sheet, row + 1, first, row + 1, static_cast<lxw_col_t>(first + 3),
                                                block.columns[c].name.c_str(), workbook.centred));
        for (lxw_col_t s = 0; s < 4; ++s) {
            Checked(workbook, worksheet_write_string(sheet, row + 2, static_cast<lxw_col_t>(first + s), statistics[s],
                                                     workbook.bold));
            widths.Note(static_cast<lxw_col_t>(first + s), 9);
        }
    }
    for (size_t r = 0; r < block.rows.size(); ++r) {
        const auto at = static_cast<lxw_row_t>(row + 3 + r);
        // The last row is Overall, told by its place and not by its name, and is set in bold.
        Checked(workbook, worksheet_write_string(sheet, at, 0, block.rows[r].c_str(),
                                                 r + 1 == block.rows.size() ? workbook.bold : nullptr));
        widths.Note(0, block.rows[r].size());
        for (size_t c = 0; c < block.columns.size(); ++c) {
            const SummaryStats& stats = block.stats[r][c];
            const auto first = static_cast<lxw_col_t>(1 + 4 * c);
            const ColumnFormat percent{workbook.percent, 2};
            WriteValue(workbook, sheet, at, first, {stats.average, ""}, widths, percent);
            WriteValue(workbook, sheet, at, static_cast<lxw_col_t>(first + 1), {stats.minimum, ""}, widths, percent);
            WriteValue(workbook, sheet, at, static_cast<lxw_col_t>(first + 2), {stats.maximum, ""}, widths, percent);
            // Written as text, so that Excel keeps "4/5" as it is and doesn't read it as a
            // fraction or a date.
            const std::string success = std::to_string(stats.success) + "/" + std::to_string(stats.count);
            Checked(workbook, worksheet_write_string(sheet, at, static_cast<lxw_col_t>(first + 3), success.c_str(),
                                                     workbook.right));
        }
    }
    // The first row of the next block, with one left blank between. Three rows in a block begun at
    // 0 fill 3 to 5, and the next begins at 7.
    return static_cast<lxw_row_t>(row + 3 + block.rows.size() + 1);
}

// Each method once, in the order the blocks first name it, which is also the order of the summary
// sheets.
std::vector<std::string> MethodsOf(const std::vector<SummaryBlock>& blocks)
{
    std::vector<std::string> methods;
    for (const SummaryBlock& block : blocks)
        if (std::find(methods.begin(), methods.end(), block.method) == methods.end())
            methods.push_back(block.method);
    return methods;
}

// These names don't pass through SheetName, so a method must itself suit a sheet name; "Summary "
// takes 8 of the 31 characters and leaves it 23.
std::string SummaryName(const std::vector<std::string>& methods, const std::string& method)
{
    return methods.size() == 1 ? "Summary" : "Summary " + method;
}

void WriteSummarySheets(Workbook& workbook, const std::vector<SummaryBlock>& blocks, const std::string& anchor)
{
    const std::vector<std::string> methods = MethodsOf(blocks);
    for (const std::string& method : methods) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.book, SummaryName(methods, method).c_str());
        if (sheet == nullptr) {
            Checked(workbook, LXW_ERROR_SHEETNAME_ALREADY_USED);
            return;
        }
        Widths widths;
        // Each sheet starts again at the top. WriteBlock returns where the next block goes, so the
        // blocks of one method stack downwards and share one set of widths.
        lxw_row_t row = 0;
        for (const SummaryBlock& block : blocks)
            if (block.method == method)
                row = WriteBlock(workbook, sheet, row, block, anchor, widths);
        widths.Apply(workbook, sheet);
    }
}

}  // namespace

// Returns true only once the finished file stands at path. On any failure it returns false, and a
// file already there is left as it was.
bool WriteTableWorkbook(const std::string& path, const CtcRows& rows, const std::vector<SummaryBlock>& blocks,
                        const std::string& anchor, std::time_t created)
{
    // Beside the target, so the rename stays within one file system and replaces the old file in a
    // single step.
    const std::string scratch = path + ".part";
    Workbook workbook;
    workbook.book = workbook_new(scratch.c_str());
    if (workbook.book == nullptr)
        return false;
    workbook.bold = workbook_add_format(workbook.book);
    workbook.centred = workbook_add_format(workbook.book);
    workbook.percent = workbook_add_format(workbook.book);
    workbook.right = workbook_add_format(workbook.book);
    workbook.quality = workbook_add_format(workbook.book);
    workbook.kbps = workbook_add_format(workbook.book);
    workbook.seconds = workbook_add_format(workbook.book);
    workbook.integer = workbook_add_format(workbook.book);
    workbook.code = workbook_add_format(workbook.book);
    if (workbook.bold == nullptr || workbook.centred == nullptr || workbook.percent == nullptr ||
        workbook.right == nullptr || workbook.quality == nullptr || workbook.kbps == nullptr ||
        workbook.seconds == nullptr || workbook.integer == nullptr || workbook.code == nullptr) {
        // Closing is what frees the book, but it may also write the file, hence the unlink after
        // it.
        workbook_close(workbook.book);
        unlink(scratch.c_str());
        return false;
    }
    format_set_bold(workbook.bold);
    format_set_bold(workbook.centred);
    format_set_align(workbook.centred, LXW_ALIGN_CENTER);
    format_set_num_format(workbook.percent, "0.00");
    format_set_align(workbook.right, LXW_ALIGN_RIGHT);
    format_set_num_format(workbook.quality, "0.0000");
    format_set_num_format(workbook.kbps, "0.00");
    format_set_num_format(workbook.seconds, "0.000");
    format_set_num_format(workbook.integer, "0");
    format_set_align(workbook.code, LXW_ALIGN_CENTER);
    // One campaign, one set of bytes: the creation time is the campaign's.
    lxw_doc_properties properties{};
    // Left at 0, the library would stamp the current time, and two runs over one campaign would
    // differ.
    properties.created = created;
    Checked(workbook, workbook_set_properties(workbook.book, &properties));
    // The configs in the order of the rows, which puts the anchor first where it has any.
    std::vector<std::string> configs;
    for (const CtcRow& row : rows.rows)
        if (std::find(configs.begin(), configs.end(), row.config) == configs.end())
            configs.push_back(row.config);
    // The anchor gets a sheet even without rows, ahead of the others.
    if (std::find(configs.begin(), configs.end(), anchor) == configs.end())
        configs.insert(configs.begin(), anchor);
    // The summaries' names are theirs: a config of that name gets another.
    for (const std::string& method : MethodsOf(blocks))
        workbook.names.push_back(SummaryName(MethodsOf(blocks), method));
    for (const std::string& config : configs)
        if (workbook.failed == LXW_NO_ERROR)
            WriteConfigSheet(workbook, config, rows);
    if (workbook.failed == LXW_NO_ERROR)
        WriteSummarySheets(workbook, blocks, anchor);
    // The close comes first in the condition because it must run even after an earlier failure, to
    // free the book. It is also what writes the sheets to the scratch file, so the rename has to
    // wait for it.
    if (workbook_close(workbook.book) != LXW_NO_ERROR || workbook.failed != LXW_NO_ERROR) {
        unlink(scratch.c_str());
        return false;
    }
    if (std::rename(scratch.c_str(), path.c_str()) != 0) {
        unlink(scratch.c_str());
        return false;
    }
    return true;
}
