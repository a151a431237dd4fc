#include "input/frame_source.h"

FrameStatus FrameSource::Release(LocatedFrame&)
{
    return {};
}

void FrameSource::ReadAhead(int64_t, int64_t)
{
}
