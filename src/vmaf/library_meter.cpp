/*
 * Hands a request for libvmaf's metrics to a module loaded at run time, which fills in the meter
 * and the status. A module that fails to load or lacks the entry point gives Failed with its
 * reason.
 */
#include "vmaf/library_meter.h"

#include "common/program_module.h"
#include "vmaf/vmaf_module.h"

FrameStatus OpenLibraryMeter(const LibraryRequest& request, std::unique_ptr<LibraryMeter>& meter)
{
    // Loaded once, by the first run that asks for one of its metrics.
    static const ProgramModule module =
        LoadProgramModule(SEQMETER_VMAF_MODULE_NAME, "VMAF module", "SeqmeterVmafBuild", {"SeqmeterOpenVmaf"});
    // A refusal is kept too, so later calls fail alike without another load.
    if (!module.refusal.empty())
        return {FrameAnswer::Failed, module.refusal};
    const auto open = reinterpret_cast<decltype(&SeqmeterOpenVmaf)>(ModuleSymbol(module, "SeqmeterOpenVmaf"));
    if (open == nullptr)
        return {FrameAnswer::Failed, "seqmeter can't load its VMAF module (" + module.reason + ")"};
    FrameStatus status;
    open(&request, &meter, &status);
    return status;
}
