#ifndef SEQMETER_DECODE_MODULE_AV_STRETCHES_H
#define SEQMETER_DECODE_MODULE_AV_STRETCHES_H

#include <memory>
#include <string>

#include "decode/encoded_stretches.h"

namespace decode_module {

// OpenEncodedStretches's work, in the module.
FrameStatus ScanStretches(const std::string& name, std::unique_ptr<EncodedStretches>& stretches);

}  // namespace decode_module

#endif
