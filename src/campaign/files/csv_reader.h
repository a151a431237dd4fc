#ifndef SEQMETER_CAMPAIGN_FILES_CSV_READER_H
#define SEQMETER_CAMPAIGN_FILES_CSV_READER_H

#include <string>
#include <vector>

// One record of a CSV text and the line it starts on.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Splits CSV text as RFC 4180 writes it: fields separated by commas,
// records by CR LF or LF, a field in double quotes may hold commas, line
// breaks and quotes doubled (""). Blank lines are skipped; a UTF-8
// byte-order mark at the start is read past. False, with the line and the
// reason, where a quoted field does not end or a quote stands inside an
// unquoted field.
bool ReadCsv(const std::string& text, std::vector<CsvRecord>& records, int& badLine, std::string& why);

// A field as RFC 4180 writes it: in double quotes, its quotes doubled,
// where it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

#endif
