#include "output/document_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/settings.h"

namespace {

// FIFOs a run names for its documents and has not yet written into.
std::vector<std::string>& FifosToEnd()
{
    static std::vector<std::string> fifos;
    return fifos;
}

// A reader waiting at a FIFO sees its end once a writer has opened and
// closed it. Without a reader there the open fails at once (ENXIO), and
// nothing is to be done.
void EndWaitingReaders()
{
    for (const std::string& name : FifosToEnd()) {
        const int file = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file >= 0)
            close(file);
    }
}

void Forget(const std::string& name)
{
    std::vector<std::string>& fifos = FifosToEnd();
    for (size_t i = 0; i < fifos.size(); ++i) {
        if (fifos[i] == name) {
            fifos.erase(fifos.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool WriteAll(int file, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(file, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the whole of held, from its start, to standard output or into the
// stream the destination names, opening it only now: a FIFO's open waits
// for its reader.
bool DeliverHeld(FILE* held, const ReportDestination& destination)
{
    if (std::fflush(held) != 0 || std::ferror(held) != 0 || std::fseek(held, 0, SEEK_SET) != 0)
        return false;
    int file = STDOUT_FILENO;
    if (destination.place == ReportPlace::Stream) {
        file = open(destination.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            return false;
    } else if (std::fflush(stdout) != 0) {
        return false;
    }
    bool written = true;
    char chunk[65536];
    size_t count;
    while (written && (count = std::fread(chunk, 1, sizeof chunk, held)) > 0)
        written = WriteAll(file, chunk, count);
    written = written && std::ferror(held) == 0;
    if (file != STDOUT_FILENO && close(file) != 0)
        written = false;
    return written;
}

}  // namespace

void EndFifoOnError(const std::string& name)
{
    struct stat status;
    if (name.empty() || stat(name.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        AtErrorExit(EndWaitingReaders);
    }
    FifosToEnd().push_back(name);
}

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
        written = DeliverHeld(document.held, document.destination);
        std::fclose(document.held);
        document.held = nullptr;
        // Its reader has had the document, or the end of it.
        if (document.destination.place == ReportPlace::Stream)
            Forget(document.destination.path);
    } else {
        written = CommitAtomicFile(document.file);
    }
    document.body = nullptr;
    return written;
}

void AbandonDocumentFile(DocumentFile& document)
{
    if (document.held != nullptr) {
        std::fclose(document.held);
        document.held = nullptr;
    } else if (document.file.stream != nullptr) {
        std::fclose(document.file.stream);
        document.file.stream = nullptr;
        if (!document.file.tempPath.empty())
            unlink(document.file.tempPath.c_str());
    }
    document.body = nullptr;
}

bool WriteDocumentFile(const std::string& name, const std::string& bytes)
{
    DocumentFile document;
    if (!OpenDocumentFile(name, document))
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), document.body) == bytes.size();
    return FinishDocumentFile(document) && written;
}
