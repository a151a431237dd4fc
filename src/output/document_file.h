#ifndef SEQMETER_OUTPUT_DOCUMENT_FILE_H
#define SEQMETER_OUTPUT_DOCUMENT_FILE_H

#include <cstdio>
#include <string>

#include "output/atomic_file.h"
#include "output/report_destination.h"

// A document (a report, an alignment map) written as it comes and put where
// its name leads only once it is complete: a file replaced atomically, or
// standard output or a FIFO or device written into at the end.
struct DocumentFile {
    std::string name;
    ReportDestination destination;
    AtomicFile file;       // a file's document, written out of sight
    FILE* held = nullptr;  // any other's, held in an unnamed scratch file
    FILE* body = nullptr;  // where the document is written: one of the two
};

// False where the name leads to no place a document can be (a folder, a
// missing folder) or none can be created there.
bool OpenDocumentFile(const std::string& name, DocumentFile& document);

// True when the document goes to standard output, which then holds it alone.
bool TakesStandardOutput(const DocumentFile& document);

// Where name leads to a FIFO, a run that ends in an error opens it without
// waiting and closes it again, so that a reader waiting there sees the end
// instead of waiting for ever. Called as soon as the name is known.
void EndFifoOnError(const std::string& name);

// Puts the whole document in place; false when any of it could not be
// written. The body is closed either way.
bool FinishDocumentFile(DocumentFile& document);

// A whole document at once: opened, written and put in place; false where
// it has no place or any of it could not be written.
bool WriteDocumentFile(const std::string& name, const std::string& bytes);

// Drops a document that will not be finished: nothing reaches its name,
// and an old file there stays as it was.
void AbandonDocumentFile(DocumentFile& document);

#endif
