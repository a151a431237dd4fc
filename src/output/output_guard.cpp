/*
 * Stops a run whose outputs would replace one of its inputs or share a file with each other.
 * Inputs are identified once; each output that takes a file's place is then compared with them and
 * with the outputs accepted before it, and the first match ends the run.
 */
#include "output/output_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/file_path.h"
#include "common/settings.h"

namespace {

FileIdentity IdentifyInput(const std::string& name)
{
    if (name != "-")
        return IdentifyFile(name);
    FileIdentity identity;
    struct stat status;
    // Standard input may be a redirected file, so the open descriptor gives its device and inode.
    if (fstat(STDIN_FILENO, &status) == 0) {
        identity.exists = identity.known = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

}  // namespace

bool OutputTakesFilePlace(const std::string& name)
{
    if (name.empty() || name == "-")
        return false;
    struct stat status;
    // A stat that fails for whatever reason counts as nothing there yet.
    return stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

void CheckOutputsSpareInputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs)
{
    std::vector<FileIdentity> inputIds;
    inputIds.reserve(inputs.size());
    for (const std::string& input : inputs)
        inputIds.push_back(IdentifyInput(input));
    std::vector<std::pair<const NamedOutput*, FileIdentity>> earlier;
    for (const NamedOutput& output : outputs) {
        if (!OutputTakesFilePlace(output.name))
            continue;
        const FileIdentity id = IdentifyFile(output.name);
        for (const FileIdentity& input : inputIds)
            if (SameFile(id, input))
                ErrorExit("File " + output.name + " is an input of this run");
        for (const auto& [other, otherId] : earlier)
            if (SameFile(id, otherId))
                ErrorExit("Options " + other->option + " and " + output.option + " name one file " + other->name);
        // The pointer stays valid because outputs is not changed here.
        earlier.emplace_back(&output, id);
    }
}
