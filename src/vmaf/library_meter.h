#ifndef SEQMETER_VMAF_LIBRARY_METER_H
#define SEQMETER_VMAF_LIBRARY_METER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/frame_format.h"
#include "format/metrics.h"
#include "input/frame_source.h"

// The metrics libvmaf computes, through the one object linked with it (the
// module libseqmeter-vmaf.so), loaded only by a run that asks for one.

// What a run asks of libvmaf.
struct LibraryRequest {
    std::vector<Metric> metrics;  // its metrics, in -m's order
    std::string model;            // -V: a built-in version, or a .json file; empty: vmaf_v0.6.1
};

// One libvmaf context: frame pairs fed in order, their values read once it
// is flushed (libvmaf has some, motion2's, only then).
class LibraryContext {
public:
    virtual ~LibraryContext() = default;

    // A pair of frames in seqmeter's layout (the format the context was made
    // for): the original is libvmaf's reference.
    virtual FrameStatus Feed(const uint8_t* org, const uint8_t* rec) = 0;
    virtual FrameStatus Flush() = 0;
    // The values of the k-th pair fed, in their places of FrameResult::library.
    virtual FrameStatus Values(unsigned k, double* library) = 0;
    // What libvmaf sums over every pair fed (the test conditions' APSNR),
    // by its names; none without ctc.
    virtual FrameStatus Aggregates(std::vector<std::pair<std::string, double>>& aggregates) = 0;
};

class LibraryMeter {
public:
    virtual ~LibraryMeter() = default;

    virtual std::string Version() const = 0;
    // The VMAF model's name, as the report records it; empty without one.
    virtual std::string Model() const = 0;
    // How many frames before and after a frame its values depend on, where
    // every feature's reach is known: a context fed those around a stretch
    // of frames gives the stretch's values one context through the whole run
    // gives. None where it is not known: the run then takes one context.
    virtual std::optional<int> Reach() const = 0;
    // Empty where libvmaf takes frames of this format; else why not.
    virtual std::string Refusal(const FrameFormat& format) const = 0;
    // A context for frames of format, on threads of libvmaf's own (0: the
    // caller's thread alone).
    virtual FrameStatus NewContext(const FrameFormat& format, unsigned threads,
                                   std::unique_ptr<LibraryContext>& context) = 0;
};

// Loads the module and its models. Refused, one line each: a build without
// libvmaf, a module that cannot be loaded or is of another build, a model
// libvmaf does not have.
FrameStatus OpenLibraryMeter(const LibraryRequest& request, std::unique_ptr<LibraryMeter>& meter);

#endif
