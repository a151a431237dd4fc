#include "decode/encoded_names.h"
#include "decode/encoded_source.h"

FrameStatus OpenEncodedSource(const std::string& name, int, bool, std::unique_ptr<FrameSource>&)
{
    return {FrameAnswer::Failed, BuiltWithoutDecoding(name)};
}
