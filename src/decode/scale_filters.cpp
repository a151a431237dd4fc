/*
 * Checks a filter's name against a fixed list of five, by exact, case-sensitive match.
 */
#include "decode/frame_scaler.h"

#include <array>

bool IsScaleFilter(const std::string& filter)
{
    const std::array<const char*, 5> filters = {"lanczos", "bicubic", "bilinear", "spline", "neighbor"};
    for (const char* name : filters)
        if (filter == name)
            return true;
    return false;
}
