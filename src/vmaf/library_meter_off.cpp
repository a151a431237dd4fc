/*
 * Refuses every request for a libvmaf meter, naming the first metric asked for, or vmaf without
 * one.
 */
#include "vmaf/library_meter.h"

FrameStatus OpenLibraryMeter(const LibraryRequest& request, std::unique_ptr<LibraryMeter>&)
{
    const char* const first = request.metrics.empty() ? "vmaf" : MetricName(request.metrics.front());
    return {FrameAnswer::Failed,
            std::string("seqmeter was built without libvmaf: -m ") + first + " needs it (see README: VMAF)"};
}
