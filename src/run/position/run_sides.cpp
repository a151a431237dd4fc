/*
 * Turns the two file arguments into frame sources and settles whether their frames are split into
 * planes. Streams and encoded files are opened first, since they can bring a format of their own;
 * that decides how the sources of the other files are made. Scaling comes last, as it may have to
 * look at the original's first frame. Once the measuring is over, EncodedSidesOf asks the same
 * sources what was decoded and picks a frame rate for each encoded side.
 */
#include "run/position/run_sides.h"

#include "format/y4m_header.h"
#include "decode/encoded_names.h"
#include "decode/encoded_source.h"
#include "input/open_source.h"
#include "input/stream_source.h"
#include "run/position/run_checks.h"

namespace {

// A side read once in order: a stream, or an encoded file, decoded with
// decoderThreads frame threads.
std::unique_ptr<FrameSource> OpenStreamOrNone(const std::string& patternText, const NamePattern& pattern,
                                              const std::optional<FrameFormat>& givenFormat, bool keepLast,
                                              int decoderThreads)
{
    std::unique_ptr<FrameSource> stream;
    // The encoded test wins for a name that passes both. A name that passes neither gives a null
    // source, which tells OpenRunSides to make a file source instead.
    const bool encoded = NamesEncodedFile(patternText, pattern);
    if (!encoded && !NamesStream(patternText, pattern))
        return stream;
    const FrameStatus status = encoded ? OpenEncodedSource(patternText, decoderThreads, keepLast, stream)
                                       : StreamSource::Open(patternText, givenFormat, keepLast, stream);
    if (!status.Found())
        ErrorExit(status.message);
    return stream;
}

// A stream tells by its header; a file by its name.
bool HasOwnFormat(const std::unique_ptr<FrameSource>& stream, const std::string& patternText)
{
    return stream != nullptr ? stream->HasOwnFormat() : NamesY4mFile(patternText);
}

// The original's size: -f's, else its first frame's. An original read in
// order tells it only by its first frame, which scaling would consume.
std::shared_ptr<ScaleTarget> ScaleTargetOf(const std::string& filter, const RunSettings& settings,
                                           const RunSides& sides, const std::optional<FrameFormat>& givenFormat)
{
    // -f settles the size before the original is touched, so with it even an original read in
    // order can be scaled to.
    if (givenFormat.has_value())
        return MakeScaleTarget(filter, givenFormat->width, givenFormat->height);
    if (sides.orgIsStream)
        ErrorExit("Option -Z scales to the original's size, which " + settings.orgfile +
                  " tells only by its first frame: give the original as a .y4m or .yuv file, or -f");
    LocatedFrame first;
    // With a list, the first original frame to be measured is not known yet, as the list is opened
    // later, so frame 0 stands in to tell the size.
    const FrameStatus status = sides.org->Locate(settings.listfile.empty() ? settings.nStart : 0, first);
    if (!status.Found())
        ErrorExit(status.message);
    // The frame was wanted for its size alone: after the release only first.format is read.
    sides.org->Release(first);
    return MakeScaleTarget(filter, first.format.width, first.format.height);
}

}  // namespace

RunSides OpenRunSides(const RunSettings& settings, const NamePattern& orgPattern, const NamePattern& recPattern,
                      const std::optional<FrameFormat>& givenFormat, int decoderThreads)
{
    RunSides sides;
    sides.orgListed = !settings.listfile.empty();
    // Only streams are compared: one regular file may well be on both sides.
    if (NamesStream(settings.orgfile, orgPattern) && NamesStream(settings.recfile, recPattern) &&
        SameStream(settings.orgfile, settings.recfile))
        ErrorExit("Files " + settings.orgfile + " and " + settings.recfile + " are one stream: each side needs its own");
    // Only the original is ever asked for the same frame twice, by a list.
    sides.org =
        OpenStreamOrNone(settings.orgfile, orgPattern, givenFormat, !settings.listfile.empty(), decoderThreads);
    // -g changes the reconstruction's size only, so recFormat, not givenFormat, goes into both
    // ways of making sides.rec.
    const std::optional<FrameFormat> recFormat = CheckedRecFormat(settings.recSize, givenFormat);
    sides.rec = OpenStreamOrNone(settings.recfile, recPattern, recFormat, false, decoderThreads);
    // Recorded while a null pointer still marks a side that is not read in order; further down
    // both pointers are filled.
    sides.orgIsStream = sides.org != nullptr;
    sides.recIsStream = sides.rec != nullptr;
    sides.orgIsDecoded = NamesEncodedFile(settings.orgfile, orgPattern);
    sides.recIsDecoded = NamesEncodedFile(settings.recfile, recPattern);
    const bool orgOwnFormat = HasOwnFormat(sides.org, settings.orgfile);
    const bool recOwnFormat = HasOwnFormat(sides.rec, settings.recfile);
    // One side with a format is enough to split both into planes. A .y4m original beside a raw
    // reconstruction makes this true, and the check of the raw side then ends the run unless -f is
    // given.
    sides.formatted = givenFormat.has_value() || orgOwnFormat || recOwnFormat;
    if (sides.formatted) {
        // The check refuses a side only when there is neither -f nor a format of its own, so what
        // made the run formatted must then be the other side, whose kind is named here.
        const auto formatFrom = [](const std::string& otherText, const NamePattern& otherPattern) {
            return NamesEncodedFile(otherText, otherPattern) ? "an encoded file" : "YUV4MPEG2";
        };
        CheckSideHasFormat(settings.orgfile, orgOwnFormat, givenFormat, formatFrom(settings.recfile, recPattern));
        CheckSideHasFormat(settings.recfile, recOwnFormat, givenFormat, formatFrom(settings.orgfile, orgPattern));
    }
    // File sources are made with sides.formatted, so this has to wait until both sides have been
    // asked for a format.
    if (sides.org == nullptr)
        sides.org = MakeFileSource(settings.orgfile, orgPattern, givenFormat, sides.formatted);
    if (sides.rec == nullptr)
        sides.rec = MakeFileSource(settings.recfile, recPattern, recFormat, sides.formatted);
    const std::optional<std::string> filter = CheckedScaleFilter(settings.scaleFilter);
    // The filter's text is checked either way, but only frames split into planes are scaled;
    // otherwise sides.scale stays null.
    if (filter.has_value() && sides.formatted) {
        sides.scale = ScaleTargetOf(*filter, settings, sides, givenFormat);
        sides.rec = ScaledTo(std::move(sides.rec), sides.scale);
    }
    return sides;
}

// What the report tells of the encoded sides. An encoded side's frame rate
// is -F's, else its timestamps' where they vary, else its container's,
// else the other side's YUV4MPEG2 header's.
std::vector<EncodedSide> EncodedSidesOf(RunSides& sides, const std::optional<FrameRate>& frameRate)
{
    std::vector<EncodedSide> encoded;
    // A side without decoded facts gets no entry, so the result holds none, one or two, the
    // original's before the reconstruction's.
    const auto add = [&](const char* name, FrameSource& side, const FrameSource& other) {
        const std::optional<DecodedFacts> facts = side.Decoded();
        if (!facts.has_value())
            return;
        EncodedSide entry;
        entry.side = name;
        entry.facts = *facts;
        const std::optional<FrameRate> original = other.OwnFrameRate();
        // With -F 30 and a container rate of 25, the entry says 30 from "option"; without -F or a
        // timestamp rate, it says 25 from "container".
        if (frameRate.has_value()) {
            entry.fps = frameRate;
            entry.fpsSource = "option";
        } else if (facts->timestampRate.has_value()) {
            entry.fps = facts->timestampRate;
            entry.fpsSource = "timestamps";
            // Only the timestamps' rate brings a duration with it; the other branches leave
            // entry.seconds as it was made.
            entry.seconds = facts->timestampSeconds;
        } else if (facts->containerRate.has_value()) {
            entry.fps = facts->containerRate;
            entry.fpsSource = "container";
        } else if (original.has_value()) {
            entry.fps = original;
            entry.fpsSource = "original";
        }
        // A side for which no rate was found is still reported, just without one.
        encoded.push_back(entry);
    };
    add("org", *sides.org, *sides.rec);
    add("rec", *sides.rec, *sides.org);
    return encoded;
}

