#ifndef SEQMETER_VMAF_VMAF_MODULE_H
#define SEQMETER_VMAF_VMAF_MODULE_H

#include <memory>

#include "vmaf/library_meter.h"

// The interface of the module linked with libvmaf. As for decoding, C++
// objects cross it, so it is loaded only where it gives the program's own
// build identifier.

#define SEQMETER_VMAF_MODULE_NAME "libseqmeter-vmaf.so"

extern "C" {

const char* SeqmeterVmafBuild();

// OpenLibraryMeter's work, its answer in status.
void SeqmeterOpenVmaf(const LibraryRequest* request, std::unique_ptr<LibraryMeter>* meter, FrameStatus* status);
}

#endif
