/*
 * Splits CSV text into records in one forward pass, and quotes single fields for writing. ReadCsv
 * moves one position through the text: the outer loop takes a record, the next its fields, the
 * inner ones a field's characters. On failure badLine and why are set and records keeps those
 * completed before the bad one; on success the two are left as they were.
 */
#include "campaign/files/csv_reader.h"

bool ReadCsv(const std::string& text, std::vector<CsvRecord>& records, int& badLine, std::string& why)
{
    records.clear();
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    while (at < text.size()) {
        CsvRecord record;
        record.line = line;
        // A record is dropped only where its one field is empty and unquoted: a line holding just
        // "" or a lone comma is kept.
        bool blank = true;
        for (;;) {
            std::string field;
            if (at < text.size() && text[at] == '"') {
                // A quoted field: up to the quote not doubled.
                blank = false;
                ++at;
                for (;;) {
                    if (at >= text.size()) {
                        badLine = record.line;
                        why = "a quoted field does not end";
                        return false;
                    }
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    // This line break belongs to the field. Counting it keeps later line numbers
                    // right, while record.line stays where the record began.
                    if (text[at] == '\n')
                        ++line;
                    field += text[at++];
                }
                if (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
                    badLine = line;
                    why = "text follows a quoted field";
                    return false;
                }
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
                    if (text[at] == '"') {
                        badLine = line;
                        why = "a quote inside an unquoted field";
                        return false;
                    }
                    field += text[at++];
                }
                blank = blank && field.empty();
            }
            record.fields.push_back(field);
            if (at < text.size() && text[at] == ',') {
                blank = false;
                // The loop runs again even at the end of the text, so a trailing comma gives one
                // more, empty field.
                ++at;
                continue;
            }
            break;
        }
        // The record ends at CR LF, LF or the end of the text.
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
        ++line;
        if (!blank)
            records.push_back(record);
    }
    return true;
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // The text a"b becomes "a""b", which ReadCsv turns back into a"b.
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
