/*
 * Builds each message from the frame number, file name or reason it is given and passes it to
 * ErrorExit, which does not return. CheckGivenFormat alone tests a condition first and returns
 * where it finds no conflict; the others end the run whenever they are called.
 */
#include "compare/frame_errors.h"

#include "common/settings.h"

void CantFindFrame(int64_t frameNumber, const std::string& name)
{
    ErrorExit("Can't find frame " + std::to_string(frameNumber) + " in file " + name);
}

void FrameCutShort(int64_t frameNumber, const std::string& name)
{
    ErrorExit("Frame " + std::to_string(frameNumber) + " of file " + name + " is cut short");
}

void NoFrameMarker(int64_t frameNumber, const std::string& name)
{
    ErrorExit("No FRAME marker for frame " + std::to_string(frameNumber) + " in file " + name);
}

void BadY4mHeader(const std::string& name, const std::string& why)
{
    ErrorExit("Can't read the YUV4MPEG2 header of file " + name + ": " + why);
}

void CheckGivenFormat(const std::optional<FrameFormat>& givenFormat, const FrameFormat& found, const std::string& name)
{
    // Without -f there is nothing to compare, and the found format passes as it is.
    if (givenFormat.has_value() && !SameFrameFormat(*givenFormat, found))
        ErrorExit("File " + name + " holds frames of " + DescribeFrameFormat(found) + ", but -f gives " +
                  DescribeFrameFormat(*givenFormat));
}
