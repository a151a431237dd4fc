// Fuzzes the CSV reader of campaign manifests: whatever it accepts, written
// back with every field quoted, must read back as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/files/csv_reader.h"

namespace {

// Quotes inside a field are doubled, so a"b becomes "a""b", and commas or line breaks in it stay
// data instead of splitting the record.
std::string Quoted(const std::vector<CsvRecord>& records)
{
    std::string text;
    for (const CsvRecord& record : records) {
        for (size_t i = 0; i < record.fields.size(); ++i) {
            text += i == 0 ? "\"" : ",\"";
            for (const char c : record.fields[i])
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += "\"";
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built with an explicit length, so NUL bytes in the input reach the reader too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CsvRecord> records;
    int line = 0;
    std::string why;
    if (!ReadCsv(text, records, line, why)) {
        // A refusal must come with a line number counted from 1 and a reason.
        if (line < 1 || why.empty())
            std::abort();
        return 0;
    }
    std::vector<CsvRecord> again;
    // The equal record counts checked here keep again[i] within bounds in the loop below.
    if (!ReadCsv(Quoted(records), again, line, why) || again.size() != records.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (again[i].fields != records[i].fields)
            std::abort();
    return 0;
}
