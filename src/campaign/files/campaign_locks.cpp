/*
 * Guards a campaign and its sequences with flock on lock files. A lock already held ends the
 * process at once instead of making it wait. The lock counts, not the file, so a file left by an
 * ended run blocks nobody.
 */
#include "campaign/files/campaign_locks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "common/settings.h"

int HoldCampaignLock(const OutLayout& layout)
{
    const int lock = open(layout.Lock().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        ErrorExit("Campaign " + layout.Out() + " is being run already");
    return lock;
}

void HoldTableLock(const OutLayout& layout)
{
    // Opened without O_CREAT: where no lock file exists there is no run to keep out, and the
    // function returns holding nothing.
    const int lock = open(layout.Lock().c_str(), O_RDONLY | O_CLOEXEC);
    if (lock < 0) {
        if (errno != ENOENT)
            ErrorExit("Can't read file " + layout.Lock());
        return;
    }
    // Shared, so several tables can be made at once, while a run's exclusive lock shuts them out.
    if (flock(lock, LOCK_SH | LOCK_NB) != 0)
        ErrorExit("Campaign " + layout.Out() + " is being run already");
}

void HoldSequenceLock(const OutLayout& layout, const std::string& path, const std::string& name)
{
    if (!MakeParentFolders(path))
        ErrorExit("Can't write file " + path);
    const int lock = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0)
        ErrorExit("Can't write file " + path);
    if (flock(lock, LOCK_EX | LOCK_NB) != 0)
        ErrorExit("Sequence " + name + " of campaign " + layout.Out() + " is being measured already");
}
