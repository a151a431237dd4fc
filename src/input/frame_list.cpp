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

namespace {

// One read of the list and its scan; readFailed where the read failed.
bool NextListNumber(FILE* list, int32_t& number, bool& readFailed)
{
    char line[kListReadLength + 1] = {};
    readFailed = false;
    if (std::fgets(line, sizeof line, list) == nullptr) {
        readFailed = std::ferror(list) != 0;
        return false;
    }
    // The scan stops at a NUL byte inside the line, as a C string would.
    return ScanDecimal(line, number);
}

}  // namespace

bool ReadListNumber(FILE* list, const std::string& listfile, int32_t& number)
{
    bool readFailed = false;
    const bool found = NextListNumber(list, number, readFailed);
    if (readFailed)
        ErrorExit("Can't read file " + listfile);
    return found;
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
    int32_t number = 0;
    bool readFailed = false;
    const bool found = NextListNumber(list, number, readFailed);
    std::fclose(list);
    return found ? std::optional<int32_t>(number) : std::nullopt;
}
