#ifndef SEQMETER_CAMPAIGN_ENCODE_ENCODE_JOB_H
#define SEQMETER_CAMPAIGN_ENCODE_ENCODE_JOB_H

#include <nlohmann/json.hpp>
#include <string>

#include "campaign/encode/encode_inputs.h"
#include "campaign/files/input_record.h"

// One encode's job: keeps an encode whose record names the same command, the
// same original and the output as it is; else runs the encoder in a working
// folder of its own (OUT/work/SEQ/CONFIG/POINT), its output to
// OUT/logs/encode/SEQ/CONFIG/POINT.log, then the decoder, if any, to time
// it, and writes the record (OUT/encodes/SEQ/CONFIG/POINT.json): the words,
// the original's and the output's sizes and hashes, each command's status,
// CPU and wall seconds and peak memory. An encoder or decoder that fails, or
// an encoder that writes no output, is told in the job's status file with
// the last lines of its log. threads fills {threads}.
// original, where given, is the record of the encode's original, taken
// once for all its encodes.
void RunEncodeJob(const EncodeInputs& inputs, const OutLayout& layout, size_t index, int threads,
                  const nlohmann::ordered_json* original = nullptr);

#endif
