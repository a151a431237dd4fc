#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "common/settings.h"

void ExitProcess(int status)
{
#ifdef SEQMETER_EXIT_THROWS
    throw ProcessExit{status};
#else
    std::exit(status);
#endif
}

namespace {

constexpr int kMostErrorSteps = 8;
void (*gErrorSteps[kMostErrorSteps])() = {};
int gErrorStepCount = 0;

// The tool's original messages, which scripts have always matched with the
// name as it is: they print it unchanged.
bool IsClassicMessage(const std::string& message)
{
    const auto starts = [&message](const char* head) { return message.rfind(head, 0) == 0; };
    const auto ends = [&message](const std::string& tail) {
        return message.size() >= tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
    };
    return starts("Can't find file ") || starts("Can't open file ") ||
           (starts("Two files ") && ends(" have different length!")) || message == "Malloc error!" ||
           message == "nStart must be non-negative!\n" || message == "nEnd must not be less than nStart!\n" ||
           message == "nStartRec must be non-negative!\n";
}

std::string OneLine(const std::string& message)
{
    std::string line;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            const char* const hex = "0123456789abcdef";
            line += "\\x";
            line += hex[byte >> 4];
            line += hex[byte & 15];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

void AtErrorExit(void (*step)())
{
    if (gErrorStepCount < kMostErrorSteps)
        gErrorSteps[gErrorStepCount++] = step;
}

void ErrorExit(const std::string& message)
{
    // Standard error is unbuffered while standard output may not be: flush the
    // value lines first so that, sent to one file, the error line follows them.
    std::fflush(stdout);
    // A name's control characters would break the one error line apart; the
    // original messages keep printing names as they are.
    const std::string line = IsClassicMessage(message) ? message : OneLine(message);
    std::fprintf(stderr, "Error: %s\n", line.c_str());
    for (int i = 0; i < gErrorStepCount; ++i)
        gErrorSteps[i]();
    ExitProcess(-1);
}

int RunProgram(void (*run)(int argc, const char* const argv[]), int argc, char* argv[])
{
    try {
        run(argc, argv);
    } catch (const std::bad_alloc&) {
        ErrorExit("Malloc error!");
    }
    return 0;
}
