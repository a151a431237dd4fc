#include "decode/encoded_source.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "common/file_path.h"
#include "decode/decode_module.h"
#include "decode/encoded_names.h"
#include "decode/encoded_stretches.h"

namespace {

using OpenFunction = decltype(&SeqmeterOpenEncoded);
using StretchesFunction = decltype(&SeqmeterOpenStretches);
using BuildFunction = decltype(&SeqmeterDecodeBuild);

// The module as loaded, or why it is not: a reason for the loader's line,
// or a whole refusal for a module of another build.
struct LoadedModule {
    OpenFunction open = nullptr;
    StretchesFunction stretches = nullptr;
    std::string reason;
    std::string refusal;
};

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? FolderPrefix(std::string(path, static_cast<size_t>(length))) : std::string();
}

// Where the module is looked for: beside the program (the build tree), then
// in the installed library folder beside the program's. Never a search
// path, which a user's environment could point elsewhere.
std::vector<std::string> ModulePlaces()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return {};
    return {folder + SEQMETER_DECODE_MODULE_NAME,
            folder + SEQMETER_MODULE_FROM_PROGRAM "/" SEQMETER_DECODE_MODULE_NAME};
}

LoadedModule Load()
{
    LoadedModule module;
    for (const std::string& place : ModulePlaces()) {
        if (access(place.c_str(), F_OK) != 0)
            continue;
        void* const handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* const why = dlerror();
            module.reason = why != nullptr ? why : place;
            return module;
        }
        const auto build = reinterpret_cast<BuildFunction>(dlsym(handle, "SeqmeterDecodeBuild"));
        const auto open = reinterpret_cast<OpenFunction>(dlsym(handle, "SeqmeterOpenEncoded"));
        const auto stretches = reinterpret_cast<StretchesFunction>(dlsym(handle, "SeqmeterOpenStretches"));
        if (build == nullptr || open == nullptr || stretches == nullptr ||
            std::strcmp(build(), SEQMETER_BUILD_ID) != 0) {
            module.refusal = "seqmeter's decoding module " + place + " belongs to another build: reinstall seqmeter";
            return module;
        }
        module.open = open;
        module.stretches = stretches;
        return module;
    }
    module.reason = std::string(SEQMETER_DECODE_MODULE_NAME) + ": not beside the program, nor in " +
                    ProgramFolder() + SEQMETER_MODULE_FROM_PROGRAM;
    return module;
}

// Loaded once, by the first run that opens an encoded side; the refusal of
// a module that cannot be had, for that file.
const LoadedModule& Module(const std::string& name, FrameStatus& refusal)
{
    static const LoadedModule module = Load();
    if (!module.refusal.empty())
        refusal = {FrameAnswer::Failed, module.refusal};
    else if (module.open == nullptr)
        refusal = {FrameAnswer::Failed,
                   "seqmeter can't load its decoding module (" + module.reason + "): " + DecodeFirst(name)};
    return module;
}

}  // namespace

FrameStatus OpenEncodedSource(const std::string& name, int frameThreads, bool keepLast,
                              std::unique_ptr<FrameSource>& source)
{
    FrameStatus status;
    const LoadedModule& module = Module(name, status);
    if (status.Found())
        module.open(&name, frameThreads, keepLast, &source, &status);
    return status;
}

FrameStatus OpenEncodedStretches(const std::string& name, std::unique_ptr<EncodedStretches>& stretches)
{
    FrameStatus status;
    const LoadedModule& module = Module(name, status);
    if (status.Found())
        module.stretches(&name, &stretches, &status);
    return status;
}
