#ifndef SEQMETER_COMMON_READ_TAP_H
#define SEQMETER_COMMON_READ_TAP_H

#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// Sees the bytes that reads of one file deliver, at their offsets in the
// file, whichever descriptor and thread read them: so that what a run
// reads anyway can be hashed without reading the file again. It may be
// called by several threads at once, in any order of offsets.
using ReadTap = std::function<void(int64_t offset, const uint8_t* bytes, int64_t count)>;

// From now on, every descriptor OpenForReading opens on the file with this
// device and inode hands its reads at an offset to tap, until UntapFile.
// A process that taps nothing pays one atomic load a read.
void TapFile(dev_t device, ino_t inode, ReadTap tap);
void UntapFile(dev_t device, ino_t inode);

// What file_read tells the taps of its descriptors.
void TapOpened(int file);
void TapDelivered(int file, int64_t offset, const uint8_t* bytes, int64_t count);
void TapClosed(int file);

#endif
