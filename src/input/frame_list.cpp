#include "input/frame_list.h"

#include "common/decimal.h"
#include "common/settings.h"

FILE* OpenFrameList(const std::string& listfile)
{
    if (listfile.empty())
        return nullptr;
    FILE* list = std::fopen(listfile.c_str(), "r");
    if (list == nullptr)
        ErrorExit("Can't open file " + listfile);
    return list;
}

bool ReadListNumber(FILE* list, const std::string& listfile, int32_t& number)
{
    char line[kListReadLength + 1] = {};
    if (std::fgets(line, sizeof line, list) == nullptr) {
        if (std::ferror(list))
            ErrorExit("Can't read file " + listfile);
        return false;
    }
    // The scan stops at a NUL byte inside the line, as a C string would.
    return ScanDecimal(line, number);
}
