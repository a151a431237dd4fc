/*
 * Tells by a name's ending alone, without opening the file, whether it is encoded and of which
 * kind, and words the advice to decode it first. The two lists serve both the tests and the
 * listing of endings, so an ending added to one reaches both.
 */
#include "decode/encoded_names.h"

#include "common/file_path.h"

// The loops over either list stop only at the closing null, as they are given no count.
const char* const kContainerEndings[] = {".mkv", ".webm", ".mp4", ".m4v", ".mov", ".avi",
                                         ".ts",  ".m2ts", ".mxf", ".ivf", nullptr};
const char* const kElementaryStreamEndings[] = {".obu", ".264", ".h264", ".avc", ".265", ".h265", ".hevc", nullptr};

namespace {

bool EndsWithOneOf(const std::string& name, const char* const* endings)
{
    for (; *endings != nullptr; ++endings)
        if (EndsWithAnyCase(name, *endings))
            return true;
    return false;
}

}  // namespace

std::string EncodedEndingsText()
{
    std::string text;
    for (const char* const* list : {kContainerEndings, kElementaryStreamEndings})
        for (const char* const* ending = list; *ending != nullptr; ++ending) {
            // The space goes before each ending but the first, so the lists join as ".ivf .obu".
            if (!text.empty())
                text += ' ';
            text += *ending;
        }
    return text;
}

bool NamesEncodedFile(const std::string& patternText, const NamePattern& pattern)
{
    return !pattern.hasConversion &&
           (EndsWithOneOf(patternText, kContainerEndings) || EndsWithOneOf(patternText, kElementaryStreamEndings));
}

bool NamesElementaryStream(const std::string& name)
{
    return EndsWithOneOf(name, kElementaryStreamEndings);
}

// The ending is added, not replaced: a.mkv is decoded to a.mkv.y4m.
std::string DecodeFirst(const std::string& name)
{
    return "decode " + name + " first (ffmpeg -i " + name +
           " -map 0:v:0 -fps_mode passthrough -f yuv4mpegpipe -strict -1 " + name + ".y4m)";
}

std::string BuiltWithoutDecoding(const std::string& name)
{
    return "seqmeter was built without decoding: " + DecodeFirst(name);
}
