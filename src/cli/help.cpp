/*
 * Holds the version and the help texts of seqmeter, seqmeter-bd and seqmeter-align, and answers
 * the words that ask for them. The two Answer functions either return with nothing done, so that
 * the caller goes on with its own parsing, or print through Print, which ends the process.
 * seqmeter answers only when the request is its single word, while AnswerHelp looks through the
 * whole command line.
 */
#include "cli/help.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/settings.h"

// The macro must expand to a string literal, quotes included, since it initialises a char array.
const char kVersion[] = SEQMETER_VERSION;

// The adjacent literals join into one string, so each line carries its own line break; one left
// out would run two lines together.
const char kSeqmeterHelp[] =
    "seqmeter: the PSNR (and SSIM, MS-SSIM) of each frame of a reconstructed sequence against its original\n"
    "\n"
    "  seqmeter -a nStart -b nEnd -s orgfile -r recfile [options]\n"
    "\n"
    "  -a nStart     first position and original frame number (0)\n"
    "  -b nEnd       last position, included (0); -1: through the last position whose frames exist\n"
    "  -s orgfile    the originals: a name pattern such as org%03d.y, a .yuv or .y4m file, an encoded\n"
    "                file (below), or - (a stream)\n"
    "  -r recfile    the reconstructions, the same way\n"
    "  -d nStartRec  first reconstructed frame number (0)\n"
    "  -o psnrfile   also write every value line into this file\n"
    "  -l listfile   the original frame number of each position, one a line\n"
    "  -f format     the frame format, WIDTHxHEIGHT[:PIXFMT], such as 1920x1080:yuv420p10le\n"
    "                (none: each frame file is 8-bit samples, one value a line)\n"
    "  -m metrics    psnr (the default), ssim, msssim, or a comma list such as psnr,ssim; with libvmaf,\n"
    "                also vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, whose columns follow seqmeter's own\n"
    "                in -m's order (psnr_hvs: Y U V all), and ctc, the AOM test conditions' set (the\n"
    "                report's alone)\n"
    "  -V model      the VMAF model: a version libvmaf has built in (vmaf_v0.6.1) or a .json file\n"
    "  -j report     a JSON report of every frame and the summary; - for standard output\n"
    "  -t threads    measure on this many threads, 1 to 4096 (1); 0: one per CPU; the same bytes at any count\n"
    "                (an encoded side is decoded in stretches at once where its bitstream allows, each on\n"
    "                a decoder of one thread, which stops at the damage it reports and at failed picture\n"
    "                hashes, as one decoder of the whole file does)\n"
    "  -D threads    decode an encoded side on this many frame threads (at most the CPUs and 16), as\n"
    "                FFmpeg does: faster, but damage they conceal is measured, and the decoder's messages\n"
    "                on damage are not heard (1: the damage the decoder reports stops the run)\n"
    "  -p peak       PSNR's peak: max, 2^depth - 1 (the default), or scaled, 255 * 2^(depth - 8)\n"
    "  -F rate       the frame rate of an encoded side, N/D such as 30000/1001, for the report's rate\n"
    "                (else the timestamps' where the rate varies, else the container's, else the\n"
    "                other side's YUV4MPEG2 F)\n"
    "  -Z filter     measure a reconstruction of another size at the original's, each frame scaled by\n"
    "                libswscale as ffmpeg -vf scale does with -sws_flags filter+accurate_rnd+\n"
    "                full_chroma_int+full_chroma_inp+bitexact -sws_dither none: lanczos (a = 5), bicubic,\n"
    "                bilinear, spline or neighbor\n"
    "  -g size       a raw reconstruction's own WIDTHxHEIGHT, its pixel format -f's\n"
    "\n"
    "  One value line per position: Y U V all with a format, one value without.\n"
    "  Encoded files, decoded inside (read in order, as a stream is):\n"
    "    .mkv .webm .mp4 .m4v .mov .avi .ts .m2ts .mxf .ivf .obu .264 .h264 .avc .265 .h265 .hevc\n"
    "  Fewer than eight words print the usage text.\n"
    "\n"
    "Also: seqmeter-align (which original each decoded frame shows), seqmeter-bd (BD-rate),\n"
    "seqmeter-campaign (a test set's encodes into one BD-rate table), seqmeter-plot (charts of\n"
    "result files and reports). Manual: man seqmeter.\n";

// The defaults named here repeat those of BdSettings: psnr, mean, the rate label and pchip,cubic.
// The text is not built from them, so a changed default has to be changed here as well.
const char kBdHelp[] =
    "seqmeter-bd: Bjontegaard's BD-rate and BD-quality of a test encoder against an anchor\n"
    "\n"
    "  seqmeter-bd [options] ANCHOR TEST\n"
    "\n"
    "  ANCHOR, TEST  points files: one encode a line, RATE QUALITY or RATE REPORT (a seqmeter -j report),\n"
    "                or REPORT alone, of an encoded file (its rate the report's)\n"
    "                FILE=LABEL names the curve in the chart\n"
    "  -m metric     psnr (the default), ssim or msssim\n"
    "  -c column     y, u, v, all (y where a report has it, else all), or yuv611: (6 Y + U + V) / 8 of PSNR;\n"
    "                yuv: PSNR weighed as -W says; yuv411, yuv14_1_1: weighed 4:1:1, 14:1:1\n"
    "  -W weights    awcy: 6:1:1 (the default), avm: 14:1:1 (AVM's PSNR YUV), or Y:U:V\n"
    "  -s statistic  mean (the default), min, max, or global for psnr\n"
    "  -j out.json   the figures as JSON; - for standard output\n"
    "  -p chart      the RD chart: .png, .svg or .pdf by its name\n"
    "  -x label      the chart's rate axis (rate (kbit/s))\n"
    "  -M methods    a comma list of pchip, cubic, akima and aom, the lines in that order (pchip,cubic)\n"
    "  -u db         SSIM and MS-SSIM in decibels, min(100, -10 log10(1 - x)), as the AOM conditions give them\n"
    "  -h, --help    this text; --version the version\n"
    "\n"
    "Manual: man seqmeter-bd.\n";

// The 30 and 3 repeat the defaults of AlignSettings, and kAlignUsageText states them once more;
// the three places must agree.
const char kAlignHelp[] =
    "seqmeter-align: which original each reconstructed frame shows, through drops, repeats and offsets\n"
    "\n"
    "  seqmeter-align [options] ORIGINAL RECONSTRUCTED\n"
    "\n"
    "  ORIGINAL, RECONSTRUCTED  sequence files: .yuv with -f, or .y4m; RECONSTRUCTED may also be\n"
    "                           a stream read once in order (-, a FIFO, a decoder's pipe) or an\n"
    "                           encoded file, decoded inside (.mkv, .mp4, .264, ...: see seqmeter --help)\n"
    "  -f format     the frame format, WIDTHxHEIGHT[:PIXFMT]\n"
    "  -w window     the most originals one frame may step past the frame before (30)\n"
    "  -P dB         the decibels a step other than +1 costs (3)\n"
    "  -j map        the map as JSON; - for standard output\n"
    "  -t threads    share the measuring among this many threads (1)\n"
    "  -D threads    decode an encoded side on this many frame threads, as seqmeter's -D (1)\n"
    "  -h, --help    this text; --version the version\n"
    "\n"
    "  Standard output: one original frame number a line, for seqmeter -l.\n"
    "Manual: man seqmeter-align.\n";

namespace {

// Being noreturn, it lets the callers go on without a return: after a help text is printed, the
// tests that follow in them are not reached.
[[noreturn]] void Print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    // Standard output is buffered, so a full disk may show only when the buffer is flushed.
    // Flushing before the exit, and asking for an earlier error too, keeps a lost text from ending
    // with status 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
    ExitProcess(0);
}

}  // namespace

void AnswerSeqmeterHelp(int argc, const char* const argv[])
{
    // argc counts the program name, so 2 means one word. With more words, --help is left to the
    // caller's parsing, where it may be an option's value or a mistake.
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--help") == 0)
        Print(kSeqmeterHelp);
    if (std::strcmp(argv[1], "--version") == 0)
        Print(std::string("seqmeter ") + kVersion + "\n");
}

// The letters in valueLetters are the options that take a value, and must be the same set the
// program's parser uses: a missing letter would let that option's value be taken for a request for
// help.
void AnswerHelp(int argc, const char* const argv[], const char* program, const char* help,
                const char* valueLetters)
{
    // The first request found wins, so --version before --help prints the version. With the
    // letters fwPjtD, -j --help is no request: -j steps over the next word. When such an option is
    // the last word, the extra step only carries i past argc, and the loop ends.
    for (int i = 1; i < argc; ++i) {
        // A lone - names a stream, and the test for an empty word[1] below keeps it from counting
        // as an option; strchr would otherwise find the terminating zero of valueLetters and skip
        // the next word. A value joined to its letter, as in -w30, has a third character, so
        // nothing after it is skipped.
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)
            Print(help);
        // Unlike --help, which has the short form -h, the version is asked for by its long word
        // alone.
        if (std::strcmp(word, "--version") == 0)
            Print(std::string(program) + " " + kVersion + "\n");
        // An option's value is never taken for one of these.
        if (word[0] == '-' && word[1] != '\0' && word[2] == '\0' && std::strchr(valueLetters, word[1]) != nullptr)
            ++i;
    }
}
