/*
 * Loads the decoding module when first needed and passes requests on to it through function
 * pointers. Each public function gets the entry points from Module and calls its own only if the
 * status still says found; otherwise the refusal is its answer. They share one load result, kept
 * for the rest of the run.
 */
#include "decode/encoded_source.h"

#include "common/program_module.h"
#include "decode/decode_module.h"
#include "decode/encoded_names.h"
#include "decode/encoded_stretches.h"
#include "decode/frame_scaler.h"

namespace {

// The module's entry points, or why it cannot be had.
struct LoadedModule {
    // The types follow the declarations in decode_module.h, but the symbols are looked up by
    // strings in Load, which must be kept in step by hand.
    decltype(&SeqmeterOpenEncoded) open = nullptr;
    decltype(&SeqmeterOpenStretches) stretches = nullptr;
    decltype(&SeqmeterMakeScaler) scaler = nullptr;
    decltype(&SeqmeterScalerVersion) scalerVersion = nullptr;
    // A part of a message, which Module completes for the file at hand; refusal is a whole
    // message, passed on as it stands.
    std::string reason;
    std::string refusal;
};

LoadedModule Load()
{
    const ProgramModule loaded = LoadProgramModule(SEQMETER_DECODE_MODULE_NAME, "decoding module",
                                                   "SeqmeterDecodeBuild",
                                                   {"SeqmeterOpenEncoded", "SeqmeterOpenStretches",
                                                    "SeqmeterMakeScaler", "SeqmeterScalerVersion"});
    LoadedModule module{nullptr, nullptr, nullptr, nullptr, loaded.reason, loaded.refusal};
    // Without a handle the pointers stay null, which Module recognises by open alone.
    if (loaded.handle != nullptr) {
        module.open = reinterpret_cast<decltype(&SeqmeterOpenEncoded)>(ModuleSymbol(loaded, "SeqmeterOpenEncoded"));
        module.stretches =
            reinterpret_cast<decltype(&SeqmeterOpenStretches)>(ModuleSymbol(loaded, "SeqmeterOpenStretches"));
        module.scaler = reinterpret_cast<decltype(&SeqmeterMakeScaler)>(ModuleSymbol(loaded, "SeqmeterMakeScaler"));
        module.scalerVersion =
            reinterpret_cast<decltype(&SeqmeterScalerVersion)>(ModuleSymbol(loaded, "SeqmeterScalerVersion"));
    }
    return module;
}

// Loaded once, by the first run that opens an encoded side; the refusal of
// a module that cannot be had, for that file.
const LoadedModule& Module(const std::string& name, FrameStatus& refusal)
{
    // Initialised once, even if several threads arrive together. A failed load is kept too and not
    // tried again, while the message is built anew for each name.
    static const LoadedModule module = Load();
    if (!module.refusal.empty())
        refusal = {FrameAnswer::Failed, module.refusal};
    else if (module.open == nullptr)
        refusal = {FrameAnswer::Failed, "seqmeter can't load its decoding module (" + module.reason + "): " +
                                            (name.empty() ? "it scales frames (-Z)" : DecodeFirst(name))};
    return module;
}

}  // namespace

FrameStatus OpenEncodedSource(const std::string& name, int frameThreads, bool keepLast,
                              std::unique_ptr<FrameSource>& source)
{
    // A new status counts as found, so Module writes to it only to refuse.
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

FrameStatus MakeFrameScaler(const std::string& filter, const FrameFormat& from, const FrameFormat& to,
                            std::unique_ptr<FrameScaler>& scaler)
{
    FrameStatus status;
    // There is no file to name, and the empty name makes Module word its message for scaling.
    const LoadedModule& module = Module("", status);
    if (status.Found())
        module.scaler(&filter, &from, &to, &scaler, &status);
    return status;
}

std::string ScalerLibraryVersion()
{
    FrameStatus status;
    const LoadedModule& module = Module("", status);
    // A refusal is not reported here: the caller just gets an empty string.
    return status.Found() ? module.scalerVersion() : "";
}
