#ifndef SEQMETER_CAMPAIGN_ENCODE_RUNG_ORIGINALS_H
#define SEQMETER_CAMPAIGN_ENCODE_RUNG_ORIGINALS_H

#include <nlohmann/json.hpp>
#include <string>

#include "campaign/encode/encode_inputs.h"
#include "campaign/files/input_record.h"
#include "campaign/files/out_layout.h"

// The file an encode of a rung encodes: the original itself at its own
// size, else the original scaled to the rung under OUT.
std::string RungOriginalFile(const EncodeInputs& inputs, const OutLayout& layout, const PlannedEncode& encode);

// The record of the file an encode encodes, as its encode record keeps it:
// the original's, or its rung's (its path relative to OUT).
nlohmann::ordered_json EncodedOriginalRecord(const EncodeInputs& inputs, const OutLayout& layout,
                                             const PlannedEncode& encode, ContentHashes* hashes = nullptr);

// Scales each sequence's original down to each rung of the ladder once,
// with filter (as seqmeter's -Z scales up), on up to threads threads, a
// file a thread: OUT/rungs/SEQ/WxH.EXT, a .y4m with the original's header
// but its size, or a .yuv, and its record (the original's path, size,
// time and hash, the filter, libswscale's version, the frames, and the
// file's size and hash). A file whose record names the same original,
// filter and frames and matches it is kept, for every configuration and
// on resume. originals: each sequence's original's record, hash and all.
// Ends the run where an original cannot be read or scaled.
void MakeRungOriginals(const EncodeInputs& inputs, const OutLayout& layout, const std::string& filter, int threads,
                       const std::vector<nlohmann::ordered_json>& originals);

#endif
