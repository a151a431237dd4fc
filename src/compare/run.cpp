#include "compare/run.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/options.h"
#include "common/settings.h"
#include "compare/frame_format.h"
#include "compare/frame_list.h"
#include "compare/frame_pair.h"
#include "compare/frame_source.h"
#include "compare/metrics.h"
#include "compare/name_pattern.h"
#include "compare/read_ahead.h"
#include "compare/report.h"
#include "compare/result_file.h"
#include "compare/ssim_frame.h"
#include "compare/y4m_header.h"

namespace {

NamePattern CheckedNamePattern(const std::string& pattern)
{
    NamePattern parsed;
    if (!ParseNamePattern(pattern, parsed))
        ErrorExit("Unsupported name pattern " + pattern +
                  " (literal text and at most one integer conversion such as %02d)");
    return parsed;
}

std::optional<FrameFormat> CheckedFrameFormat(const std::optional<std::string>& text)
{
    if (!text.has_value())
        return std::nullopt;
    FrameFormat format;
    std::string why;
    if (!ParseFrameFormat(*text, format, why))
        ErrorExit("Unsupported frame format " + *text + ": " + why);
    return format;
}

// A side whose frames have no format of their own takes -f's; with neither,
// its bytes could not be split into planes.
void CheckSideHasFormat(const std::string& pattern, const SequenceSide& side,
                        const std::optional<FrameFormat>& givenFormat)
{
    if (!givenFormat.has_value() && !SideHasOwnFormat(side))
        ErrorExit("No frame format for " + pattern + ": give -f WIDTHxHEIGHT[:PIXFMT], as the other side is YUV4MPEG2");
}

std::vector<Metric> CheckedMetrics(const std::optional<std::string>& text)
{
    std::vector<Metric> metrics{Metric::Psnr};
    std::string why;
    if (text.has_value() && !ParseMetrics(*text, metrics, why))
        ErrorExit("Unsupported metrics " + *text + ": " + why);
    return metrics;
}

// The value line: for each metric in the order asked, its columns.
void WriteValues(FILE* resultFile, const FrameResult& result, const std::vector<Metric>& metrics)
{
    double columns[2 * kMaxColumns];
    int count = 0;
    for (const Metric metric : metrics)
        for (int i = 0; i < result.columnCount; ++i)
            columns[count++] = metric == Metric::Psnr ? result.psnr[i] : result.ssim[i];
    WriteValueLine(stdout, columns, count);
    if (resultFile != nullptr)
        WriteValueLine(resultFile, columns, count);
}

// The frames of both sides at one position, measured plane by plane.
FrameResult MeasureSides(SequenceSide& orgSide, SequenceSide& recSide, PositionSource& source,
                         const BlockBuffers& buffers, SsimRows* ssimRows, FrameFormat& format)
{
    FrameLocation org = LocateFrame(orgSide, source.orgFrame);
    FrameLocation rec = LocateFrame(recSide, source.recFrame);
    if (!SameFrameFormat(org.format, rec.format))
        ErrorExit("Files " + org.name + " and " + rec.name + " have different frame formats (" +
                  DescribeFrameFormat(org.format) + " and " + DescribeFrameFormat(rec.format) + ")");
    int64_t readNanoseconds = 0;
    double ssim[kMaxPlanes];
    PlaneSse sse;
    if (ssimRows != nullptr) {
        // A format from a YUV4MPEG2 header is only known now.
        const std::string refusal = SsimRefusal(org.format);
        if (!refusal.empty())
            ErrorExit("Can't measure the SSIM of file " + org.name + ": " + refusal);
        sse = MeasureLocatedPairWithSsim(org, rec, buffers, *ssimRows, ssim, readNanoseconds);
    } else {
        sse = MeasureLocatedPair(org, rec, buffers, readNanoseconds);
    }
    ReleaseFrame(rec);
    ReleaseFrame(org);
    source.orgFile = org.name;
    source.recFile = rec.name;
    format = org.format;
    FrameResult result = ResultOfPlanes(org.format, sse, ssimRows != nullptr ? ssim : nullptr);
    result.readNanoseconds = readNanoseconds;
    return result;
}

// The frames of the positions after the one just measured, asked of the
// kernel up to a bounded window ahead, once frames are seen to come from a
// disk. Only numbers known in advance are asked for: an original number
// from the list is not, since reading the list ahead would change what a
// slow list means.
struct ReadAheadState {
    bool fromDisk = false;
    int64_t positions = 0;  // the window
    int64_t askedUpTo = 0;  // the last position asked for
};

void ReadAheadAfter(ReadAheadState& ahead, int64_t pos, const FrameResult& result, int64_t frameBytes,
                    const RunSettings& settings, bool orgFromList, const SequenceSide& orgSide,
                    const SequenceSide& recSide)
{
    if (!ahead.fromDisk) {
        // Warm files are never asked for: asking walks every cached page.
        if (!ReadFromDisk(2 * frameBytes, result.readNanoseconds))
            return;
        ahead.fromDisk = true;
        ahead.positions = ReadAheadPositions(frameBytes);
        ahead.askedUpTo = pos;
    }
    const int64_t last = pos + ahead.positions < settings.nEnd ? pos + ahead.positions : settings.nEnd;
    const int64_t maxBytes = frameBytes < kReadAheadBytes ? frameBytes : kReadAheadBytes;
    for (int64_t next = ahead.askedUpTo + 1; next <= last; ++next) {
        if (!orgFromList)
            ReadAheadFrame(orgSide, next, maxBytes);
        ReadAheadFrame(recSide, settings.nStartRec + (next - settings.nStart), maxBytes);
    }
    ahead.askedUpTo = last > ahead.askedUpTo ? last : ahead.askedUpTo;
}

}  // namespace

void RunSequence(int argc, const char* const argv[])
{
    KeepStandardStreamsOpen();
    RunSettings settings;
    ParseOptions(argc, argv, settings);
    // Patterns and the frame format are checked before any file is opened or created.
    const NamePattern orgPattern = CheckedNamePattern(settings.orgfile);
    const NamePattern recPattern = CheckedNamePattern(settings.recfile);
    const std::optional<FrameFormat> givenFormat = CheckedFrameFormat(settings.format);
    if (settings.orgfile == "-" && settings.recfile == "-")
        ErrorExit("Only one side can read standard input");
    const std::vector<Metric> metrics = CheckedMetrics(settings.metrics);
    // Streams are opened here, to read their headers: with -f or a YUV4MPEG2
    // header on either side, frames are planes.
    SequenceSide orgSide = MakeSequenceSide(settings.orgfile, orgPattern, givenFormat);
    SequenceSide recSide = MakeSequenceSide(settings.recfile, recPattern, givenFormat);
    orgSide.stream.keepLast = !settings.listfile.empty();
    // Without -f and without a YUV4MPEG2 name or stream, every byte is one
    // sample and each position prints one value, as the tool always has.
    const bool formatted = givenFormat.has_value() || SideHasOwnFormat(orgSide) || SideHasOwnFormat(recSide);
    if (formatted) {
        CheckSideHasFormat(settings.orgfile, orgSide, givenFormat);
        CheckSideHasFormat(settings.recfile, recSide, givenFormat);
    }
    const bool ssim = HasMetric(metrics, Metric::Ssim);
    if (ssim && !formatted)
        ErrorExit("Metric ssim needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file");
    if (ssim && givenFormat.has_value() && !SsimRefusal(*givenFormat).empty())
        ErrorExit("Unsupported frame format " + *settings.format + " for ssim: " + SsimRefusal(*givenFormat));

    // The result file comes first, so a list that cannot be opened leaves it empty.
    FILE* resultFile = OpenResultFile(settings.psnrfile);
    FILE* listFile = OpenFrameList(settings.listfile);
    RunReport report = OpenReport(settings.reportfile);

    BlockBuffers buffers = AllocateBlockBuffers();
    // 64-bit counters: a run up to nEnd = 2^31 - 1 ends without wrapping.
    int64_t recNo = settings.nStartRec;
    int32_t listNo = 0;
    ReadAheadState ahead;
    SsimRows ssimRows;
    for (int64_t pos = settings.nStart; pos <= settings.nEnd; ++pos, ++recNo) {
        PositionSource source;
        source.position = pos;
        source.orgFrame = pos;
        source.recFrame = recNo;
        if (listFile != nullptr) {
            if (!ReadListNumber(listFile, settings.listfile, listNo) && pos == settings.nStart)
                ErrorExit("No frame number for the first position in list file " + settings.listfile);
            source.orgFrame = listNo;
        }
        FrameResult result;
        FrameFormat format;
        if (formatted) {
            result = MeasureSides(orgSide, recSide, source, buffers, ssim ? &ssimRows : nullptr, format);
        } else {
            source.orgFile = FormatName(orgPattern, source.orgFrame);
            source.recFile = FormatName(recPattern, source.recFrame);
            result = MeasureFramePair(source.orgFile, source.recFile, buffers);
        }
        WriteValues(resultFile, result, metrics);
        AddReportFrame(report, settings, source, formatted ? &format : nullptr, metrics, result);
        const int64_t frameBytes = formatted ? format.frameBytes : result.samples[0];
        ReadAheadAfter(ahead, pos, result, frameBytes, settings, listFile != nullptr, orgSide, recSide);
    }

    CloseSequenceSide(recSide);
    CloseSequenceSide(orgSide);
    ReleaseBlockBuffers(buffers);
    // A full disk must not pass for a complete run: scripts trust the exit status.
    if (resultFile != nullptr)
        CloseResultFile(resultFile, settings.psnrfile);
    if (listFile != nullptr)
        std::fclose(listFile);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
    // Last of all: a report stands for a complete run.
    FinishReport(report);
}
