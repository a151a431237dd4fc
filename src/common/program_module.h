#ifndef SEQMETER_COMMON_PROGRAM_MODULE_H
#define SEQMETER_COMMON_PROGRAM_MODULE_H

#include <string>
#include <vector>

// A module of this build, the one object linked with an optional library
// (FFmpeg's, libvmaf), loaded the first time a run needs it, so that no
// other run pays for the library. C++ objects cross its interface, so the
// module must be of the program's own build: it gives the build identifier
// it was compiled with, through the function named "<prefix>Build".
struct ProgramModule {
    void* handle = nullptr;
    std::string reason;   // why it could not be loaded, for the refusal's line
    std::string refusal;  // a whole refusal: a module of another build
};

// Loads fileName from beside the program (the build tree), else from the
// installed library folder beside the program's: never from a search path,
// which a user's environment could point elsewhere. title names the module
// in a refusal ("decoding module"); symbols must all be there.
ProgramModule LoadProgramModule(const char* fileName, const char* title, const char* buildSymbol,
                                const std::vector<const char*>& symbols);

// A symbol of a loaded module.
void* ModuleSymbol(const ProgramModule& module, const char* name);

#endif
