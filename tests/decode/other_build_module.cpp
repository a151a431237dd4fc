// A decoding module of another build: it answers the program's questions,
// with an identifier that is not the program's.
#include <memory>
#include <string>

#include "decode/decode_module.h"

const char* SeqmeterDecodeBuild()
{
    return "another build";
}

void SeqmeterOpenEncoded(const std::string*, int, bool, std::unique_ptr<FrameSource>*, FrameStatus* status)
{
    *status = {FrameAnswer::Failed, "this module must never be asked to open a file"};
}
