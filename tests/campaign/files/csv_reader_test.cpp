/*
 * Runs ReadCsv on short texts held in memory and compares the records it returns, or the line and
 * reason it gives on failure. Fields and line numbers are checked apart, since a record's line is
 * where it starts in the text and not its place among the records.
 */
#include "campaign/files/csv_reader.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::vector<std::string>>;

// Drops the line numbers, leaving plain nested vectors that compare and print directly.
Fields FieldsOf(const std::vector<CsvRecord>& records)
{
    Fields fields;
    for (const CsvRecord& record : records)
        fields.push_back(record.fields);
    return fields;
}

TEST(Csv, RecordsAsRfc4180WritesThem)
{
    struct Case {
        const char* name;
        std::string text;
        Fields fields;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"plain, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"CR LF and no last line break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"empty fields", ",x,\n", {{"", "x", ""}}, {1}},
        {"quotes, commas, doubled quotes", "\"a,b\",\"say \"\"hi\"\"\"\n", {{"a,b", "say \"hi\""}}, {1}},
        {"a line break inside quotes", "\"two\nlines\",x\nnext,y\n", {{"two\nlines", "x"}, {"next", "y"}}, {1, 3}},
        {"blank lines skipped, a byte-order mark read past", "\xEF\xBB\xBFh\n\n\r\nv\n", {{"h"}, {"v"}}, {1, 4}},
        {"an empty quoted field is no blank line", "\"\"\n", {{""}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CsvRecord> records;
        int line = 0;
        std::string why;
        ASSERT_TRUE(ReadCsv(c.text, records, line, why)) << why;
        EXPECT_EQ(FieldsOf(records), c.fields);
        std::vector<int> lines;
        for (const CsvRecord& record : records)
            lines.push_back(record.line);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Csv, MalformedTextNamesItsLine)
{
    struct Case {
        std::string text;
        int line;
        const char* why;
    };
    const Case cases[] = {
        {"a,b\n\"open,x\n", 2, "a quoted field does not end"},
        {"a,b\nx\"y,z\n", 2, "a quote inside an unquoted field"},
        {"a\n\"q\"x,y\n", 2, "text follows a quoted field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CsvRecord> records;
        int line = 0;
        std::string why;
        EXPECT_FALSE(ReadCsv(c.text, records, line, why));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
