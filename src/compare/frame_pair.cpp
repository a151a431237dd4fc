#include "compare/frame_pair.h"

#include <cstdlib>

#include "common/settings.h"
#include "compare/frame_file.h"
#include "compare/measure.h"

namespace {

// Makes room for a frame of length bytes; a later frame longer than the first
// grows the buffers rather than overrunning them.
void ReserveFrameBuffers(FrameBuffers& buffers, int64_t length)
{
    if (length < buffers.capacity)
        return;
    ReleaseFrameBuffers(buffers);
    const auto size = static_cast<size_t>(length) + 1;
    buffers.org = static_cast<uint8_t*>(std::malloc(size));
    buffers.rec = static_cast<uint8_t*>(std::malloc(size));
    if (buffers.org == nullptr || buffers.rec == nullptr)
        ErrorExit("Malloc error!");
    buffers.capacity = length + 1;
}

}  // namespace

double MeasureFramePair(const std::string& orgName, const std::string& recName, FrameBuffers& buffers)
{
    // Both are opened before either is tested, so a pair that is missing
    // altogether reports the original.
    const int orgFile = OpenFrameFile(orgName);
    const int recFile = OpenFrameFile(recName);
    if (orgFile < 0)
        ErrorExit("Can't find file " + orgName);
    if (recFile < 0)
        ErrorExit("Can't find file " + recName);

    const int64_t length = FrameFileLength(orgFile, orgName);
    if (FrameFileLength(recFile, recName) != length)
        ErrorExit("Two files " + orgName + " and " + recName + " have different length!");

    ReserveFrameBuffers(buffers, length);
    ReadFrameBytes(orgFile, buffers.org, length, orgName);
    ReadFrameBytes(recFile, buffers.rec, length, recName);
    CloseFrameFile(recFile);
    CloseFrameFile(orgFile);
    return MeasureFrame(buffers.org, buffers.rec, length);
}

void ReleaseFrameBuffers(FrameBuffers& buffers)
{
    std::free(buffers.org);
    std::free(buffers.rec);
    buffers = FrameBuffers{};
}
