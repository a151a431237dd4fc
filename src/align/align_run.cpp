#include "align/align_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "align/align_path.h"
#include "align/align_search.h"
#include "cli/align_options.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "format/name_pattern.h"
#include "format/y4m_header.h"
#include "decode/encoded_names.h"
#include "decode/encoded_source.h"
#include "input/open_source.h"
#include "input/stream_source.h"
#include "kernels/psnr/psnr.h"
#include "output/document_file.h"
#include "output/output_guard.h"
#include "run/position/run_checks.h"

namespace {

// A sequence file's source: raw with -f, or YUV4MPEG2 by its name.
std::unique_ptr<FrameSource> SequenceSource(const std::string& name, const std::optional<FrameFormat>& format)
{
    if (NamesStream(name, PlainName(name)))
        ErrorExit("File " + name + " is a stream: seqmeter-align reads the original at random, from a sequence file");
    if (NamesEncodedFile(name, PlainName(name)))
        ErrorExit("File " + name +
                  " is encoded: seqmeter-align reads the original at random, from a sequence file (decode it first)");
    // A name that is no file but a frame number pattern names frame files,
    // which are read at random through a whole run, not once in order.
    NamePattern pattern;
    struct stat status;
    if (ParseNamePattern(name, pattern) && pattern.hasConversion && stat(name.c_str(), &status) != 0)
        ErrorExit("seqmeter-align reads sequence files (.yuv with -f, or .y4m), not frame-file patterns such as " +
                  name);
    if (!format.has_value() && !NamesY4mFile(name))
        ErrorExit("No frame format for " + name + ": give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file");
    return MakeFileSource(name, PlainName(name), format, true);
}

// The reconstruction is read once, in order: a sequence file, a stream
// (standard input, a FIFO, a pipe), YUV4MPEG2 or raw with -f, or an encoded
// file, decoded with decoderThreads frame threads and read as a stream is.
std::unique_ptr<FrameSource> ReconstructionSource(const std::string& name, const std::optional<FrameFormat>& format,
                                                  int decoderThreads, bool& isStream)
{
    const bool encoded = NamesEncodedFile(name, PlainName(name));
    isStream = encoded || NamesStream(name, PlainName(name));
    if (!isStream)
        return SequenceSource(name, format);
    std::unique_ptr<FrameSource> stream;
    const FrameStatus status = encoded ? OpenEncodedSource(name, decoderThreads, false, stream)
                                       : StreamSource::Open(name, format, false, stream);
    if (!status.Found())
        ErrorExit(status.message);
    return stream;
}

// The numbers, separated by separator.
std::string Joined(const std::vector<int64_t>& values, char separator)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += separator;
        text += std::to_string(values[i]);
    }
    return text;
}

std::string Words(const std::vector<int64_t>& values)
{
    return values.empty() ? "none" : Joined(values, ' ');
}

struct AlignResult {
    std::vector<double> psnr;      // per reconstructed frame, over all samples
    // The best PSNR among the other originals measured exactly for the
    // frame: how close the choice was; none where none other was measured.
    std::vector<std::optional<double>> nextPsnr;
    std::vector<int64_t> dropped;  // originals between the first and last shown that none shows
    std::vector<int64_t> repeated; // frames that show the original of the frame before
};

AlignResult Describe(const AlignPath& path, const AlignSearch& search, const std::vector<Uint128>& sse)
{
    AlignResult result;
    const FrameFormat& format = search.format;
    const int64_t samples = format.frameBytes / format.bytesPerSample;
    for (size_t r = 0; r < path.org.size(); ++r) {
        result.psnr.push_back(PsnrFromSse(sse[r], samples, PeakValue(format)));
        const RecMatches& matches = search.frames[r];
        std::optional<Uint128> next;
        for (size_t i = 0; i < matches.exactOrg.size(); ++i)
            if (matches.exactOrg[i] != path.org[r] && (!next.has_value() || matches.exactSse[i] < *next))
                next = matches.exactSse[i];
        result.nextPsnr.push_back(next.has_value() ? std::optional<double>(PsnrFromSse(*next, samples, PeakValue(format)))
                                                   : std::nullopt);
        if (r > 0 && path.org[r] == path.org[r - 1])
            result.repeated.push_back(static_cast<int64_t>(r));
        for (int64_t k = r > 0 ? path.org[r - 1] + 1 : path.org[r]; r > 0 && k < path.org[r]; ++k)
            result.dropped.push_back(k);
    }
    return result;
}

std::string MapJson(const AlignPath& path, const AlignResult& result)
{
    std::string json = "{\"frames\":[";
    for (size_t r = 0; r < path.org.size(); ++r) {
        json += r == 0 ? "\n{\"rec\":" : ",\n{\"rec\":";
        json += std::to_string(r);
        json += ",\"org\":";
        json += std::to_string(path.org[r]);
        json += ",\"psnr\":";
        json += ShortestText(result.psnr[r]);
        json += ",\"next_psnr\":";
        json += result.nextPsnr[r].has_value() ? ShortestText(*result.nextPsnr[r]) : std::string("null");
        json += "}";
    }
    json += "\n],\"offset\":";
    json += std::to_string(path.org.front());
    json += ",\"dropped\":[";
    json += Joined(result.dropped, ',');
    json += "],\"repeated\":[";
    json += Joined(result.repeated, ',');
    json += "]}\n";
    return json;
}

}  // namespace

void RunAlign(int argc, const char* const argv[])
{
    KeepStandardStreamsOpen();
    AlignSettings settings;
    ParseAlignOptions(argc, argv, settings);
    EndFifoOnError(settings.mapfile);
    const std::optional<FrameFormat> format = CheckedFrameFormat(settings.format);
    // Threads beyond the CPUs would only wait for one another: the answers
    // are the same at every count.
    const int threads = std::min(CheckedThreadCount(settings.threads), AvailableCpuCount());
    std::unique_ptr<FrameSource> org = SequenceSource(settings.orgfile, format);
    std::unique_ptr<FrameSource> orgWhole = SequenceSource(settings.orgfile, format);
    bool recIsStream = false;
    std::unique_ptr<FrameSource> rec =
        ReconstructionSource(settings.recfile, format, CheckedDecoderThreads(settings.decoderThreads), recIsStream);
    CheckOutputsSpareInputs({{"-j", settings.mapfile}}, {settings.orgfile, settings.recfile});
    DocumentFile map;
    if (!settings.mapfile.empty() && !OpenDocumentFile(settings.mapfile, map))
        ErrorExit("Can't write file " + settings.mapfile);

    AlignSearch search;
    AlignPathBuilder builder(settings.window, settings.penalty);
    FrameStatus status;
    try {
        status = SearchMatches(AlignSources{*org, *orgWhole, *rec}, settings.window, threads, recIsStream, search,
                               builder);
    } catch (const std::system_error&) {
        status = {FrameAnswer::Failed, "Malloc error!"};
    }
    if (!status.Found())
        ErrorExit(status.message);
    const AlignPath path = builder.Finish();
    // The pairs of the path, most of them measured already; a stream's
    // were all measured while its frames were held.
    std::vector<Uint128> sse(path.org.size());
    for (size_t r = 0; r < path.org.size(); ++r) {
        if (MeasuredSse(search.frames[r], path.org[r], sse[r]))
            continue;
        const FrameStatus measured =
            recIsStream ? FrameStatus{FrameAnswer::Failed, "Can't read frame " + std::to_string(r) + " of stream " +
                                                               settings.recfile + " again"}
                        : MeasurePair(*orgWhole, *rec, path.org[r], static_cast<int64_t>(r), search.format, sse[r]);
        if (!measured.Found())
            ErrorExit(measured.message);
    }
    const AlignResult result = Describe(path, search, sse);

    // The map first: a run that cannot write it prints no list.
    const bool listOnStandardOutput = !TakesStandardOutput(map);
    if (map.body != nullptr) {
        std::fputs(MapJson(path, result).c_str(), map.body);
        if (!FinishDocumentFile(map))
            ErrorExit("Can't write file " + settings.mapfile);
    }
    if (listOnStandardOutput)
        for (const int64_t k : path.org)
            std::printf("%lld\n", static_cast<long long>(k));
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
    size_t weakest = 0;
    for (size_t r = 1; r < result.psnr.size(); ++r)
        if (result.psnr[r] < result.psnr[weakest])
            weakest = r;
    std::fprintf(stderr, "%zu frame%s, offset %lld, dropped originals: %s, repeated frames: %s, weakest match: frame %zu at %f dB\n",
                 path.org.size(), path.org.size() == 1 ? "" : "s", static_cast<long long>(path.org.front()), Words(result.dropped).c_str(),
                 Words(result.repeated).c_str(), weakest, result.psnr[weakest]);
}
