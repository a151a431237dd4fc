#include "input/frame_list.h"

#include <sys/stat.h>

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

std::optional<int32_t> FirstListNumber(const std::string& listfile)
{
    // A pipe's lines are the run's to read, once.
    struct stat status;
    if (stat(listfile.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    FILE* list = std::fopen(listfile.c_str(), "r");
    if (list == nullptr)
        return std::nullopt;
    char line[kListReadLength + 1] = {};
    int32_t number = 0;
    const bool found = std::fgets(line, sizeof line, list) != nullptr && ScanDecimal(line, number);
    std::fclose(list);
    return found ? std::optional<int32_t>(number) : std::nullopt;
}
