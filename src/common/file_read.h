#ifndef SEQMETER_COMMON_FILE_READ_H
#define SEQMETER_COMMON_FILE_READ_H

#include <cstdint>
#include <string>

// Opens a file for reading; -1 when it cannot be opened.
int OpenForReading(const std::string& name);

// The length in bytes of an open file, which is left positioned at its start:
// a regular file or a block device. -1 for anything else (a directory, a
// pipe, a character device, a socket), which has no true length, or when it
// cannot be told.
int64_t ReadableLength(int file);

// ReadUpTo reads from the file's position instead of an offset.
constexpr int64_t kAtPosition = -1;

// Reads up to count bytes, however many read calls that takes, at offset
// with pread(2) or, for kAtPosition, from the file's position; returns how
// many there were before the end, or -1 when a read failed. This is the one
// read loop of every file and stream.
int64_t ReadUpTo(int file, uint8_t* buffer, int64_t count, int64_t offset);

// True when exactly count bytes were read at offset.
bool ReadExactly(int file, uint8_t* buffer, int64_t count, int64_t offset);

// True when the file ends at end: a file longer than its stated size (procfs,
// sysfs, one that grew) has no true length, and a value measured from it
// would be wrong.
bool EndsAt(int file, int64_t end);

void CloseFile(int file);

// Asks the kernel to read the start of a file, up to maxBytes, if it is a
// regular file. Never fails: a missing or unreadable file is left to the one
// who opens it.
void AdviseWillNeed(const std::string& name, int64_t maxBytes);

#endif
