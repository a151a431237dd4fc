/*
 * Tries a module file in two folders, loads the first one found, and accepts it only if its build
 * identifier and symbols match. The outcome is in the result's fields: a handle on success, a
 * reason where nothing could be loaded, a refusal for another build. ModuleSymbol then looks names
 * up through that handle.
 */
#include "common/program_module.h"

#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

#include "common/file_path.h"

namespace {

using BuildFunction = const char* (*)();

}  // namespace

ProgramModule LoadProgramModule(const char* fileName, const char* title, const char* buildSymbol,
                                const std::vector<const char*>& symbols)
{
    ProgramModule module;
    const std::string folder = FolderPrefix(OwnProgramFile());
    const std::vector<std::string> places = {folder + fileName,
                                             folder + SEQMETER_MODULE_FROM_PROGRAM "/" + fileName};
    for (const std::string& place : places) {
        // An empty folder would leave a bare file name, which dlopen looks up on its search path.
        if (folder.empty() || access(place.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW resolves the module's functions here, so a missing one fails the load and not a
        // later call.
        void* const handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* const why = dlerror();
            module.reason = why != nullptr ? why : place;
            return module;
        }
        const auto build = reinterpret_cast<BuildFunction>(dlsym(handle, buildSymbol));
        bool whole = build != nullptr && std::strcmp(build(), SEQMETER_BUILD_ID) == 0;
        for (const char* symbol : symbols)
            whole = whole && dlsym(handle, symbol) != nullptr;
        if (!whole) {
            module.refusal = std::string("seqmeter's ") + title + " " + place + " belongs to another build: reinstall seqmeter";
            return module;
        }
        module.handle = handle;
        return module;
    }
    module.reason = std::string(fileName) + ": not beside the program, nor in " + folder + SEQMETER_MODULE_FROM_PROGRAM;
    return module;
}

void* ModuleSymbol(const ProgramModule& module, const char* name)
{
    return module.handle != nullptr ? dlsym(module.handle, name) : nullptr;
}
