#include "decode/encoded_names.h"
#include "decode/encoded_source.h"
#include "decode/encoded_stretches.h"

FrameStatus OpenEncodedSource(const std::string& name, int, bool, std::unique_ptr<FrameSource>&)
{
    return {FrameAnswer::Failed, BuiltWithoutDecoding(name)};
}

FrameStatus OpenEncodedStretches(const std::string& name, std::unique_ptr<EncodedStretches>&)
{
    return {FrameAnswer::Failed, BuiltWithoutDecoding(name)};
}
