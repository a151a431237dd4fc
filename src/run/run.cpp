/*
 * Carries a run from the command line to its finished outputs. RunSequence turns the options into
 * checked values, opens the two sides, makes the checks that depend on them, and only then opens
 * the outputs. Sides and outputs then go to one schedule: libvmaf's, the single-thread loop here,
 * stretches, or parallel positions. Afterwards the report takes its last facts from the sides, the
 * sides are closed and the outputs finished.
 */
#include "run/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/options.h"
#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "format/name_pattern.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "output/document_file.h"
#include "run/position/measure_position.h"
#include "run/schedules/parallel_positions.h"
#include "run/position/read_ahead.h"
#include "run/position/run_checks.h"
#include "run/position/run_outputs.h"
#include "run/position/run_sides.h"
#include "run/schedules/decoded_ahead.h"
#include "run/schedules/library_positions.h"
#include "run/schedules/stretch_positions.h"

namespace {

// One position after another, on this thread alone.
void MeasurePositions(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                      RunOutputs& outputs)
{
    // The buffers and the read-ahead state live outside the loop, so that each position reuses
    // what the one before left.
    BlockBuffers buffers;
    if (!AllocateBlockBuffers(buffers))
        ErrorExit("Malloc error!");
    const WindowMetrics wanted = WindowMetricsOf(metrics);
    WindowBuffers windows;
    ReadAheadState ahead;
    const int64_t lastPosition = LastPosition(settings);
    int64_t recNo = settings.nStartRec;
    int32_t listNo = 0;
    // pos and recNo move in step: with nStart 10, nStartRec 0 and no list, original frame 12 is
    // measured against reconstruction frame 2.
    for (int64_t pos = settings.nStart; pos <= lastPosition; ++pos, ++recNo) {
        PositionSource source;
        const std::string listError = PositionFrames(settings, outputs, pos, recNo, listNo, source);
        if (!listError.empty())
            ErrorExit(listError);
        FrameResult result;
        FrameFormat format;
        const FrameStatus status = MeasurePosition(sides, source, pos == settings.nEnd, buffers,
                                                   &windows, wanted, result, format);
        // This must come before the Found test: a frame missing past the last one is not found
        // either, and would end a complete run with an error.
        if (EndsRunToLastFrame(settings, pos, status))
            break;
        if (!status.Found())
            ErrorExit(status.message);
        WritePosition(outputs, settings, metrics, source, sides.formatted ? &format : nullptr, result);
        ReadAheadAfter(ahead, pos, lastPosition, result, format.frameBytes, settings, outputs.listFile != nullptr,
                       *sides.org, *sides.rec);
    }
    ReleaseBlockBuffers(buffers);
}

}  // namespace

void RunSequence(int argc, const char* const argv[])
{
    // Comes before anything is opened: a file opened while descriptor 1 is closed could take that
    // number and receive the value lines.
    KeepStandardStreamsOpen();
    RunSettings settings;
    ParseOptions(argc, argv, settings);
    // Needs the report's path from the options, and comes before the checks so that their error
    // exits are covered too.
    EndFifoOnError(settings.reportfile);
    // Patterns, the frame format and the metrics are checked before any file
    // is opened or created.
    const NamePattern orgPattern = CheckedNamePattern(settings.orgfile);
    const NamePattern recPattern = CheckedNamePattern(settings.recfile);
    const std::optional<FrameFormat> givenFormat = CheckedFrameFormat(settings.format);
    CheckOneSideReadsStandardInput(settings);
    const std::vector<Metric> metrics = CheckedMetrics(settings.metrics);
    const int threads = CheckedThreadCount(settings.threads);
    const std::optional<FrameRate> frameRate = CheckedFrameRate(settings.frameRate);
    const PeakRule peakRule = CheckedPeakRule(settings.peak);
    const int decoderThreads = CheckedDecoderThreads(settings.decoderThreads);
    // Null where no metric asks for libvmaf; further down, a meter that is not null selects the
    // schedule.
    const std::unique_ptr<LibraryMeter> meter = CheckedLibraryMeter(metrics, settings.vmafModel);
    RunSides sides = OpenRunSides(settings, orgPattern, recPattern, givenFormat, decoderThreads);
    sides.peakRule = peakRule;
    // The first two of these checks need sides.formatted, known only once the sides are open. All
    // four must precede OpenRunOutputs, which could otherwise empty an input that is also named as
    // an output.
    CheckRunCanEnd(settings, sides.formatted, orgPattern, recPattern);
    CheckSsimCanMeasure(metrics, sides.formatted, settings, givenFormat);
    CheckLibraryCanMeasure(meter.get(), settings, givenFormat);
    CheckOutputsSpareInputs(settings, orgPattern, recPattern);
    RunOutputs outputs = OpenRunOutputs(settings);
    outputs.report.peakRule = peakRule;
    if (meter != nullptr)
        outputs.report.librarySettings = LibrarySettingsRecord(*meter);
    // Frame threads (-D) decode one file at a time: no stretches beside them.
    const bool oneDecoder = threads == 1 || decoderThreads > 1;
    // With -t 16 and no -D, 16 / 4 = 4 decoders run ahead; with -D 2, oneDecoder is true and none
    // do.
    if (meter != nullptr) {
        // libvmaf's features cost several times the decoding of their
        // frames: a decoder for every four of its threads keeps up.
        if (!oneDecoder)
            DecodeReconstructionAhead(settings, sides, threads / 4);
        MeasureWithLibrary(settings, metrics, sides, outputs, threads, *meter, orgPattern, recPattern, givenFormat);
    } else if (threads == 1) {
        MeasurePositions(settings, metrics, sides, outputs);
    } else if (oneDecoder ||
               !MeasurePositionsInStretches(settings, metrics, sides, outputs, threads, orgPattern, givenFormat)) {
        // An original read in order takes the reconstruction's frames in
        // order: three decoders ahead of it, holding a few stretches' frames.
        if (!oneDecoder && sides.orgIsStream)
            DecodeReconstructionAhead(settings, sides, std::min(threads, 3));
        // Reached with several threads, when -D rules stretches out or MeasurePositionsInStretches
        // returned false. That false has to mean nothing was written yet, as this call gets the
        // same settings and outputs.
        MeasurePositionsInParallel(settings, metrics, sides, outputs, threads);
    }
    // The last frame numbers are final only after the schedule, and the sources must still exist
    // to be asked, so this stands between the measuring and the reset of sides.
    if (WantsReport(outputs.report)) {
        outputs.report.orgFramesLeft = sides.org->FramesAfter(outputs.report.lastOrgFrame);
        outputs.report.recFramesLeft = sides.rec->FramesAfter(outputs.report.lastRecFrame);
        outputs.report.encoded = EncodedSidesOf(sides, frameRate);
        outputs.report.scaleSummary = ScaleSummary(sides.scale);
    }
    // The sides close first, so that a stream's writer learns of the end
    // before the outputs are flushed.
    sides = RunSides{};
    FinishRunOutputs(settings, outputs);
}
