/*
 * Passes what is read from chosen files to callbacks. TapFile registers a tap under device and
 * inode, TapOpened ties a descriptor to it, TapDelivered hands reads on through that tie, and
 * TapClosed drops it. One mutex guards both maps, and filesTapped lets the descriptor functions
 * return without locking while no file is tapped.
 */
#include "common/read_tap.h"

#include <atomic>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace {

std::atomic<int> filesTapped{0};
std::mutex tapsMutex;
// Shared, so that a read calls its tap outside the lock.
std::map<std::pair<dev_t, ino_t>, std::shared_ptr<ReadTap>> tapsByFile;
std::map<int, std::shared_ptr<ReadTap>> tapsByDescriptor;

}  // namespace

void TapFile(dev_t device, ino_t inode, ReadTap tap)
{
    const std::lock_guard<std::mutex> lock(tapsMutex);
    // Only a new key raises the count: replacing a file's tap leaves it alone, as UntapFile lowers
    // it once.
    if (tapsByFile.insert_or_assign({device, inode}, std::make_shared<ReadTap>(std::move(tap))).second)
        filesTapped.fetch_add(1);
}

void UntapFile(dev_t device, ino_t inode)
{
    const std::lock_guard<std::mutex> lock(tapsMutex);
    const auto found = tapsByFile.find({device, inode});
    if (found == tapsByFile.end())
        return;
    // Descriptors still open on the file stop handing their reads on.
    for (auto open = tapsByDescriptor.begin(); open != tapsByDescriptor.end();)
        open = open->second == found->second ? tapsByDescriptor.erase(open) : std::next(open);
    tapsByFile.erase(found);
    filesTapped.fetch_sub(1);
}

void TapOpened(int file)
{
    if (filesTapped.load(std::memory_order_relaxed) == 0)
        return;
    struct stat status;
    if (fstat(file, &status) != 0)
        return;
    const std::lock_guard<std::mutex> lock(tapsMutex);
    const auto found = tapsByFile.find({status.st_dev, status.st_ino});
    if (found != tapsByFile.end())
        tapsByDescriptor[file] = found->second;
}

void TapDelivered(int file, int64_t offset, const uint8_t* bytes, int64_t count)
{
    if (filesTapped.load(std::memory_order_relaxed) == 0 || count <= 0)
        return;
    std::shared_ptr<ReadTap> tap;
    {
        const std::lock_guard<std::mutex> lock(tapsMutex);
        const auto found = tapsByDescriptor.find(file);
        if (found == tapsByDescriptor.end())
            return;
        // The copy keeps the tap alive through the call below even if UntapFile erases it
        // meanwhile, so that call may outlast UntapFile.
        tap = found->second;
    }
    (*tap)(offset, bytes, count);
}

void TapClosed(int file)
{
    if (filesTapped.load(std::memory_order_relaxed) == 0)
        return;
    const std::lock_guard<std::mutex> lock(tapsMutex);
    // TapOpened leaves an old entry in place for an untapped file, so without this a reused
    // descriptor number would feed the former file's tap.
    tapsByDescriptor.erase(file);
}
