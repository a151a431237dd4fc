// The search's reads in pieces and its exact errors in slices, against the
// plain whole-frame computations they stand for.
#include "align/exact_errors.h"
#include "align/frame_reads.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/name_pattern.h"
#include "input/open_source.h"
#include "kernels/psnr/psnr.h"
#include "run_harness.h"

namespace {

// Writes frames of random samples to temporary files, reads them back through a FrameSource and
// compares the results with sums and reductions worked out over the same bytes in memory. The
// first two tests go through the sizes in kFormats and expect equal numbers. The last one spoils
// single samples and asks for a frame past the end of the file, to pin down which failure is
// reported. A RecFrame only points at its source and its located frame, so both must outlive the
// Measure call that uses them.
FrameFormat Format(const std::string& text)
{
    FrameFormat format;
    std::string why;
    EXPECT_TRUE(ParseFrameFormat(text, format, why)) << why;
    return format;
}

// count random frames of a format, each sample within its depth.
std::string RandomFrames(const FrameFormat& format, int count, unsigned seed)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes;
    const int64_t samples = format.frameBytes / format.bytesPerSample * count;
    const auto peak = static_cast<unsigned>(PeakValue(format));
    for (int64_t i = 0; i < samples; ++i) {
        // The remainder keeps samples legal: with a peak of 1023 it is taken by 1024 and gives 0
        // to 1023. A larger sample would make the exact errors fail, as the last test shows.
        const auto value = static_cast<unsigned>(random() % (peak + 1));
        // Low byte first, as the "le" formats store it: 0x3ff becomes ff 03.
        bytes += static_cast<char>(value & 0xff);
        if (format.bytesPerSample == 2)
            bytes += static_cast<char>(value >> 8);
    }
    return bytes;
}

std::unique_ptr<FrameSource> SequenceFile(const std::string& path, const FrameFormat& format)
{
    // The whole path goes into the head and the rest of the pattern keeps its defaults, so the
    // source reads one file with its frames back to back.
    NamePattern plain;
    plain.head = path;
    return MakeFileSource(path, plain, format, true);
}

// Sizes around the 8x8 blocks and the pieces of 8 block rows: rows below
// the last whole block row, several pieces and a last one cut short,
// planes too small for a block, and 16-bit samples.
const char* const kFormats[] = {"16x16:gray", "40x100:yuv420p", "33x77:yuv420p10le", "4x4:gray", "7x30:gray12le",
                                "1920x136:yuv420p"};

TEST(FrameReads, ReducedLumaInPiecesIsTheWholePlaneReduced)
{
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        const FrameFormat format = Format(text);
        TempDir dir;
        const std::string bytes = RandomFrames(format, 3, 11);
        WriteFile(dir.path + "/seq.yuv", bytes);
        const std::unique_ptr<FrameSource> source = SequenceFile(dir.path + "/seq.yuv", format);
        // One buffer serves all reads of a format, so bytes left from an earlier frame must not
        // leak into a later result.
        std::vector<uint8_t> buffer;
        for (int64_t k = 0; k < 3; ++k) {
            ReducedLuma whole;
            ReduceLuma(reinterpret_cast<const uint8_t*>(bytes.data()) + k * format.frameBytes, format, whole);
            for (const bool release : {true, false}) {
                LocatedFrame frame;
                ReducedLuma pieces;
                ASSERT_TRUE(ReadReducedLuma(*source, k, release, buffer, frame, pieces).Found());
                EXPECT_EQ(pieces.blocks, whole.blocks);
                EXPECT_EQ(pieces.means, whole.means) << "frame " << k;
                // With release false the frame stays in use after its luma is reduced, and the
                // rest of it must still be readable through the same LocatedFrame.
                if (!release) {
                    EXPECT_TRUE(CheckRestOfFrame(*source, frame, buffer, false).Found());
                }
            }
        }
    }
}

TEST(FrameReads, ExactErrorsInSlicesAreTheWholeFramesErrors)
{
    // 1920x136 in 4:2:0 is 392 KiB a frame: four slices, the last short.
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        const FrameFormat format = Format(text);
        TempDir dir;
        const std::string org = RandomFrames(format, 4, 5);
        const std::string rec = RandomFrames(format, 2, 6);
        WriteFile(dir.path + "/org.yuv", org);
        WriteFile(dir.path + "/rec.yuv", rec);
        const auto* orgBytes = reinterpret_cast<const uint8_t*>(org.data());
        const auto* recBytes = reinterpret_cast<const uint8_t*>(rec.data());
        // Out of order and with frame 0 twice: the errors must come back in the order of this
        // list, one for each entry, not sorted or merged.
        const std::vector<int64_t> originals = {3, 0, 2, 0};
        std::vector<Uint128> expected;
        for (const int64_t k : originals) {
            uint16_t bits = 0;
            // The reference is frame 1 of the reconstruction, one frameBytes into the file,
            // against each listed original. The 16-bit kernel takes a count of samples, hence half
            // the bytes.
            expected.push_back(format.bytesPerSample == 1
                                   ? SumSquaredErrors(orgBytes + k * format.frameBytes, recBytes + format.frameBytes,
                                                      format.frameBytes)
                                   : SumSquaredErrors16(orgBytes + k * format.frameBytes, recBytes + format.frameBytes,
                                                        format.frameBytes / 2, bits));
        }
        // With no helpers the work must still get done, and the sums may not depend on how slices
        // are shared out.
        for (const int helpers : {0, 1, 5}) {
            SCOPED_TRACE(std::to_string(helpers) + " helpers");
            WorkerPool pool(helpers);
            const std::unique_ptr<FrameSource> orgSource = SequenceFile(dir.path + "/org.yuv", format);
            const std::unique_ptr<FrameSource> recSource = SequenceFile(dir.path + "/rec.yuv", format);
            ExactErrors exact(*orgSource, pool);
            // Both Measure calls fill this vector, so the second has to replace the four sums of
            // the first rather than add to them.
            std::vector<Uint128> sse;
            // From the file, and from memory as a stream's frame is held.
            LocatedFrame located;
            ASSERT_TRUE(recSource->Locate(1, located).Found());
            RecFrame fromFile;
            fromFile.source = recSource.get();
            fromFile.located = &located;
            ASSERT_TRUE(exact.Measure(format, fromFile, originals, sse).Found());
            EXPECT_EQ(sse, expected);
            // Only the bytes are set here; source and located stay at their defaults, which marks
            // a frame already in memory.
            RecFrame held;
            held.bytes = recBytes + format.frameBytes;
            ASSERT_TRUE(exact.Measure(format, held, originals, sse).Found());
            EXPECT_EQ(sse, expected);
        }
    }
}

// Where frames cannot be read, the answer is the one reading them one by
// one, the reconstruction first, would give, at every thread count.
TEST(FrameReads, ExactErrorsAnswerForTheFirstFrameThatFails)
{
    const FrameFormat format = Format("1920x136:yuv420p10le");  // seven slices a frame
    // 1920x136 in 4:2:0 has 261120 luma and 130560 chroma samples, 391680 in all or 783360 bytes,
    // so the last index is 391679.
    const int64_t lastSample = format.frameBytes / 2 - 1;
    // A sample above 1023 in the last slice of a frame of a file.
    const auto withHighSample = [&](std::string bytes, int64_t frame) {
        // This is the high byte of the last sample, byte 783359 of the frame. With 0x04 there the
        // sample is at least 1024 whatever its low byte holds.
        bytes[static_cast<size_t>(frame * format.frameBytes + 2 * lastSample + 1)] = 0x04;
        return bytes;
    };
    const std::string good = RandomFrames(format, 3, 8);
    struct Case {
        const char* name;
        std::string org;
        std::string rec;
        std::vector<int64_t> originals;
        std::string message;  // before the file's path
        std::string file;
    };
    // The good file has three frames, so 7 is missing. Order in the list decides, not the frame
    // number: {0, 2, 7} answers for 2 and {0, 7, 2} for 7, even if another thread meets the other
    // failure sooner.
    const Case cases[] = {
        {"the reconstruction before any original", withHighSample(good, 1), withHighSample(good, 0), {1},
         "Sample above 1023 in frame 0 of file ", "rec.yuv"},
        {"an original before a later one that is missing", withHighSample(good, 2), good, {0, 2, 7},
         "Sample above 1023 in frame 2 of file ", "org.yuv"},
        {"a missing original before a later one that fails", withHighSample(good, 2), good, {0, 7, 2},
         "Can't find frame 7 in file ", "org.yuv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.path + "/org.yuv", c.org);
        WriteFile(dir.path + "/rec.yuv", c.rec);
        for (const int helpers : {0, 3}) {
            WorkerPool pool(helpers);
            const std::unique_ptr<FrameSource> orgSource = SequenceFile(dir.path + "/org.yuv", format);
            const std::unique_ptr<FrameSource> recSource = SequenceFile(dir.path + "/rec.yuv", format);
            ExactErrors exact(*orgSource, pool);
            LocatedFrame located;
            // Locating succeeds even where frame 0 holds the high sample; that only comes out when
            // Measure reads the samples.
            ASSERT_TRUE(recSource->Locate(0, located).Found());
            RecFrame rec;
            rec.source = recSource.get();
            rec.located = &located;
            std::vector<Uint128> sse;
            const FrameStatus status = exact.Measure(format, rec, c.originals, sse);
            EXPECT_EQ(status.answer, FrameAnswer::Failed);
            EXPECT_EQ(status.message, c.message + dir.path + "/" + c.file) << helpers << " helpers";
        }
    }
}

}  // namespace
