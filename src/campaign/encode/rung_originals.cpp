/*
 * Makes the scaled originals that the encodes of a ladder start from, and tells which file and
 * record stand for an encode's original. MakeRungOriginals keeps a rung whose record still matches
 * and scales the others on several threads, writing each record only after its file is complete.
 * RungOriginalFile and EncodedOriginalRecord work out the same paths again without making
 * anything, so the rungs have to be made before an encode uses them. A rung of the sequence's own
 * size is not copied: the original itself serves.
 */
#include "campaign/encode/rung_originals.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "campaign/files/file_digests.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "common/worker_pool.h"
#include "decode/frame_scaler.h"
#include "format/name_pattern.h"
#include "format/y4m_header.h"
#include "input/open_source.h"
#include "output/document_file.h"

namespace {

// Decides both which rungs get a file and which encodes look for one; the two must agree, or an
// encode would be pointed at a file that was not made.
bool IsOwnSize(const EncodeSequence& sequence, const RungSize& rung)
{
    return rung.width == sequence.frameFormat.width && rung.height == sequence.frameFormat.height;
}

// A rung keeps its original's kind of file: YUV4MPEG2 stays so, and everything else is written as
// raw frames.
std::string Extension(const EncodeSequence& sequence)
{
    return NamesY4mFile(sequence.originalFile) ? ".y4m" : ".yuv";
}

// The original's YUV4MPEG2 header line with the rung's size in place of
// its own, every other parameter kept.
std::string RungHeader(const std::string& originalFile, const RungSize& rung)
{
    std::ifstream stream(originalFile, std::ios::binary);
    std::string line;
    std::getline(stream, line);
    std::istringstream words(line);
    std::string header;
    for (std::string word; words >> word;) {
        if (!header.empty())
            header += ' ';
        // For a 1280x720 rung, "YUV4MPEG2 W1920 H1080 F25:1" becomes "YUV4MPEG2 W1280 H720 F25:1".
        // Reading with >> gives no empty word, so word[0] is there to look at.
        if (word[0] == 'W' || word[0] == 'H') {
            header += word[0];
            header += std::to_string(word[0] == 'W' ? rung.width : rung.height);
        } else {
            header += word;
        }
    }
    header += '\n';
    return header;
}

// One rung to make or keep. The pointers reach into the inputs and the originals' records, which
// must stay in place until the pool is done.
struct RungWork {
    const EncodeSequence* sequence = nullptr;
    const nlohmann::ordered_json* original = nullptr;  // its record
    const RungSize* rung = nullptr;
    std::string file;
    std::string record;
};

// Holds what RungIsCurrent compares later: a new setting that changes the scaled bytes has to be
// added in both places. The hash is the one taken while writing, and the size is -1 where the file
// can't be looked up.
nlohmann::ordered_json RungRecordOf(const RungWork& work, const std::string& filter, const FileDigests& output)
{
    nlohmann::ordered_json record;
    record["original"] = *work.original;
    record["filter"] = filter;
    record["libswscale"] = ScalerLibraryVersion();
    record["frames"] = work.sequence->frameCount;
    struct stat status;
    record["output"]["size"] = stat(work.file.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
    record["output"]["xxh3_128"] = output.xxh3;
    return record;
}

bool RungIsCurrent(const RungWork& work, const std::string& filter)
{
    std::ifstream stream(work.record, std::ios::binary);
    const nlohmann::json record = nlohmann::json::parse(stream, nullptr, false);
    if (!stream || !record.is_object() || !record.contains("output") || !record["output"].is_object())
        return false;
    // A changed original, filter, scaler library or frame count makes the rung stale. The file's
    // own hash is compared last, so that the file is only considered once everything cheaper
    // matches; it catches a rung altered since its record was written.
    return SameFileContent(record.value("original", nlohmann::json()), nlohmann::json(*work.original)) &&
           record.value("filter", "") == filter && record.value("libswscale", "") == ScalerLibraryVersion() &&
           record.value("frames", int64_t{-1}) == work.sequence->frameCount &&
           record["output"].value("xxh3_128", "") == ContentHash(work.file);
}

// Scales every frame of the original into the rung's file, hashing what it
// writes: written under another name first, so that no part of a file is
// ever taken for the whole. Returns its record, which the caller writes
// (a document is written by one thread at a time).
nlohmann::ordered_json MakeRung(const RungWork& work, const std::string& filter)
{
    const EncodeSequence& sequence = *work.sequence;
    const bool y4m = NamesY4mFile(sequence.originalFile);
    // A YUV4MPEG2 file describes itself in its header, so no format is passed; raw frames need the
    // sequence's.
    std::unique_ptr<FrameSource> original =
        MakeFileSource(sequence.originalFile, PlainName(sequence.originalFile),
                       y4m ? std::optional<FrameFormat>() : std::optional<FrameFormat>(sequence.frameFormat), true);
    FrameFormat to;
    if (!MakeFrameFormat(work.rung->width, work.rung->height, sequence.frameFormat.layout,
                         sequence.frameFormat.bitDepth, to))
        ErrorExit("Can't scale original " + sequence.original + " to " + work.rung->name);
    std::unique_ptr<FrameScaler> scaler;
    FrameStatus status = MakeFrameScaler(filter, sequence.frameFormat, to, scaler);
    if (!status.Found())
        ErrorExit(status.message);
    const std::string part = work.file + ".part";
    if (!MakeParentFolders(part))
        ErrorExit("Can't write file " + part);
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr)
        ErrorExit("Can't write file " + part);
    DigestState digests(false);
    // Every byte goes through here, headers included and in file order, so that the digest equals
    // a hash of the finished file.
    const auto put = [&](const uint8_t* bytes, size_t count) {
        digests.Update(bytes, count);
        return std::fwrite(bytes, 1, count, out) == count;
    };
    bool written = true;
    if (y4m) {
        const std::string header = RungHeader(sequence.originalFile, *work.rung);
        written = put(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    }
    std::vector<uint8_t> from(static_cast<size_t>(sequence.frameFormat.frameBytes));
    std::vector<uint8_t> scaled(static_cast<size_t>(to.frameBytes));
    static const uint8_t kFrameLine[] = {'F', 'R', 'A', 'M', 'E', '\n'};
    // A failed write only ends the loop and is told after the file is closed, while a frame that
    // can't be read ends the run at once. The two buffers are used again for each frame.
    for (int64_t k = 0; k < sequence.frameCount && written; ++k) {
        LocatedFrame frame;
        status = original->Locate(k, frame);
        // Each step runs only if the one before succeeded, so status keeps the first failure and
        // its message.
        if (status.Found())
            status = original->Read(frame, from.data(), sequence.frameFormat.frameBytes, 0);
        if (status.Found())
            status = original->Release(frame);
        if (!status.Found())
            ErrorExit(status.message);
        scaler->Scale(from.data(), scaled.data());
        // In YUV4MPEG2 each frame follows a FRAME line of six bytes; raw output skips it. The
        // frame itself is not written if its line failed.
        written = (!y4m || put(kFrameLine, sizeof kFrameLine)) && put(scaled.data(), scaled.size());
    }
    // The close comes first, since buffered bytes may fail to reach the disk only then. The rename
    // is tried only if everything was written, and otherwise the partial file is removed.
    if (std::fclose(out) != 0 || !written || std::rename(part.c_str(), work.file.c_str()) != 0) {
        unlink(part.c_str());
        ErrorExit("Can't write file " + work.file);
    }
    const FileDigests made = digests.Final();
    RememberDigests(work.file, made);
    return RungRecordOf(work, filter, made);
}

}  // namespace

std::string RungOriginalFile(const EncodeInputs& inputs, const OutLayout& layout, const PlannedEncode& encode)
{
    const EncodeSequence& sequence = inputs.sequences[encode.sequence];
    // Without a ladder the rung is never looked up. With one, at() checks the index, which makes
    // the plain lookup below valid.
    if (inputs.ladder.empty() || IsOwnSize(sequence, sequence.rungs.at(encode.rung)))
        return sequence.originalFile;
    return layout.RungOriginal(sequence.name, sequence.rungs[encode.rung].name, Extension(sequence));
}

nlohmann::ordered_json EncodedOriginalRecord(const EncodeInputs& inputs, const OutLayout& layout,
                                             const PlannedEncode& encode, ContentHashes* hashes)
{
    // A caller without shared hashes gets a store that lasts for this call alone.
    ContentHashes own;
    ContentHashes* taken = hashes != nullptr ? hashes : &own;
    const EncodeSequence& sequence = inputs.sequences[encode.sequence];
    const std::string file = RungOriginalFile(inputs, layout, encode);
    // Equal paths mean that no scaled file stands in for this encode. Its record is then named as
    // the sequence names its original, and a rung's by the path RungOriginalWithin gives.
    if (file == sequence.originalFile)
        return FileRecord(sequence.original, sequence.originalFile, taken);
    return FileRecord(OutLayout::RungOriginalWithin(sequence.name, sequence.rungs[encode.rung].name,
                                                    Extension(sequence)),
                      file, taken);
}

// originals must hold one record per sequence, in the order of inputs.sequences.
void MakeRungOriginals(const EncodeInputs& inputs, const OutLayout& layout, const std::string& filter, int threads,
                       const std::vector<nlohmann::ordered_json>& originals)
{
    std::vector<RungWork> works;
    for (size_t s = 0; s < inputs.sequences.size(); ++s) {
        const EncodeSequence& sequence = inputs.sequences[s];
        for (const RungSize& rung : sequence.rungs)
            if (!IsOwnSize(sequence, rung))
                works.push_back({&sequence, &originals[s], &rung,
                                 layout.RungOriginal(sequence.name, rung.name, Extension(sequence)),
                                 layout.RungRecord(sequence.name, rung.name)});
    }
    // Besides sparing the pool, this keeps its size below from coming to -1.
    if (works.empty())
        return;
    std::vector<nlohmann::ordered_json> records(works.size());
    // The pool gets one less than the smaller of threads and rungs: 16 threads and 3 rungs give 2.
    WorkerPool pool(std::min<int>(threads, static_cast<int>(works.size())) - 1);
    // Each call writes only its own entry of records, which was sized beforehand, so no lock is
    // needed. A rung that is kept leaves its entry null.
    pool.Run(static_cast<int64_t>(works.size()), [&](int64_t k, int) {
        const RungWork& work = works[static_cast<size_t>(k)];
        if (!RungIsCurrent(work, filter))
            records[static_cast<size_t>(k)] = MakeRung(work, filter);
    });
    // Done after the pool, by the calling thread alone. A null entry is a kept rung, whose record
    // on disk already holds.
    for (size_t k = 0; k < works.size(); ++k)
        if (!records[k].is_null() && !WriteDocumentFile(works[k].record, records[k].dump() + "\n"))
            ErrorExit("Can't write file " + works[k].record);
}
