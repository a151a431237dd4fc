/*
 * Defines the same functions as encoded_source.cpp for a build without FFmpeg's libraries, so only
 * one of the two can be linked in. The openers and the scaler maker refuse every request and leave
 * the caller's pointer untouched.
 */
#include "decode/encoded_names.h"
#include "decode/encoded_source.h"
#include "decode/encoded_stretches.h"
#include "decode/frame_scaler.h"

FrameStatus OpenEncodedSource(const std::string& name, int, bool, std::unique_ptr<FrameSource>&)
{
    return {FrameAnswer::Failed, BuiltWithoutDecoding(name)};
}

FrameStatus OpenEncodedStretches(const std::string& name, std::unique_ptr<EncodedStretches>&)
{
    return {FrameAnswer::Failed, BuiltWithoutDecoding(name)};
}

FrameStatus MakeFrameScaler(const std::string&, const FrameFormat&, const FrameFormat&, std::unique_ptr<FrameScaler>&)
{
    return {FrameAnswer::Failed, "seqmeter was built without FFmpeg's libraries: it can't scale frames (-Z)"};
}

std::string ScalerLibraryVersion()
{
    return "";
}
