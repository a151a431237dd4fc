#include "output/document_file.h"

bool OpenDocumentFile(const std::string& name, DocumentFile& document)
{
    document = DocumentFile{};
    document.name = name;
    document.destination = ResolveReportDestination(name);
    switch (document.destination.place) {
    case ReportPlace::File:
        if (CreateAtomicFile(document.destination.path, document.file))
            document.body = document.file.stream;
        break;
    case ReportPlace::StandardOutput:
    case ReportPlace::Stream:
        document.held = std::tmpfile();
        document.body = document.held;
        break;
    case ReportPlace::Refused:
        break;
    }
    return document.body != nullptr;
}

bool TakesStandardOutput(const DocumentFile& document)
{
    return document.body != nullptr && document.destination.place == ReportPlace::StandardOutput;
}

bool FinishDocumentFile(DocumentFile& document)
{
    bool written;
    if (document.held != nullptr) {
        written = DeliverHeldReport(document.held, document.destination);
        std::fclose(document.held);
        document.held = nullptr;
    } else {
        written = CommitAtomicFile(document.file);
    }
    document.body = nullptr;
    return written;
}
