#ifndef SEQMETER_CAMPAIGN_MEASURE_SEQUENCE_JOB_H
#define SEQMETER_CAMPAIGN_MEASURE_SEQUENCE_JOB_H

#include <optional>
#include <string>
#include <vector>

#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"
#include "format/metrics.h"

// Where a job keeps its lock and writes its status: its sequence's
// index's by default, or an encode's own (measured as soon as it is made).
struct JobPlace {
    std::string lock;
    std::string status;
};

// An encode whose report could not be had, and seqmeter's message.
struct EncodeFailure {
    std::string sequence;
    std::string config;
    std::string encode;  // as the manifest writes it
    std::string message;
};

// What a job's status file holds: the sequence it measured and each
// encode that failed. Written failures by config and encode, whoever
// writes them; read only where whole.
struct JobStatus {
    std::string sequence;
    std::vector<EncodeFailure> failures;
};
void WriteJobStatus(const std::string& path, const std::string& sequence, std::vector<EncodeFailure> failures);
std::optional<JobStatus> ReadJobStatus(const std::string& path);

// One sequence's job: measures every encode of it not already reported
// against its original, each encode on one of threads threads (and libvmaf's
// metrics with vmafModel, where asked for), writing each report whole once
// its encode ends. An
// encode must have as many frames as its original, or at least the
// manifest's frames where it names them. An encode that fails is reported in the job's
// status file with its message; the others go on. Returns the failures.
// place, where given, is where its lock and status go instead of index's.
// An encode of a rung (the manifest's rung column) is scaled up to its
// original's size with scaleFilter, as seqmeter's -Z does.
std::vector<EncodeFailure> RunSequenceJob(const Manifest& manifest, const OutLayout& layout, size_t index,
                                          int threads, const std::string& metrics,
                                          const std::string& vmafModel, const std::optional<JobPlace>& place = {},
                                          const std::string& scaleFilter = "lanczos");

#endif
