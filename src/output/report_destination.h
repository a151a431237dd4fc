#ifndef SEQMETER_OUTPUT_REPORT_DESTINATION_H
#define SEQMETER_OUTPUT_REPORT_DESTINATION_H

#include <string>

// Where a report's name leads, judged by what the name resolves to (links
// followed) rather than by the name itself, so that the report never
// replaces a link, a device or a FIFO.
enum class ReportPlace {
    File,            // a regular file, or none yet: replaced or created atomically
    StandardOutput,  // "-", or any name of the file or pipe standard output is
    Stream,          // a FIFO or a character device: written into, nothing replaced
    Refused,         // a folder, or anything else a report cannot be
};

struct ReportDestination {
    ReportPlace place = ReportPlace::Refused;
    // For a file, the name the report takes: the end of the chain of links
    // that name leads through, so that the links stay. Otherwise the name given.
    std::string path;
};

ReportDestination ResolveReportDestination(const std::string& name);

#endif
