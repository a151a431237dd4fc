#ifndef SEQMETER_VMAF_CAMBI_PROBE_H
#define SEQMETER_VMAF_CAMBI_PROBE_H

// The VMAF module's own: whether libvmaf's CAMBI can measure frames of a
// format at all. Only the module includes it.

#include <string>

#include "format/frame_format.h"

namespace vmaf_module {

// Empty where libvmaf's CAMBI measures a pair of flat frames of format;
// else why not. libvmaf 3.2.0 fails CAMBI on some small frames and aborts
// on some wide short ones (1920x144), by a rule it does not publish: the
// pair is measured once per format in a child process, whose end tells.
std::string CambiRefusal(const FrameFormat& format);

}  // namespace vmaf_module

#endif
