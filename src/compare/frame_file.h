#ifndef SEQMETER_COMPARE_FRAME_FILE_H
#define SEQMETER_COMPARE_FRAME_FILE_H

#include <cstdint>
#include <string>

// Opens a frame file for reading; -1 when it cannot be opened.
int OpenFrameFile(const std::string& name);

// The length in bytes of an open frame file, which is left positioned at its
// start: a regular file or a block device. Ends the run, naming the file,
// for anything else (a directory, a pipe, a character device, a socket).
int64_t FrameFileLength(int file, const std::string& name);

// Reads up to count bytes from the file's position, however many read calls
// that takes, and returns how many there were before the end. Ends the run,
// naming the file, when a read fails.
int64_t ReadAvailable(int file, uint8_t* buffer, int64_t count, const std::string& name);

// Reads exactly count bytes, however many read calls that takes. Ends the run,
// naming the file, when fewer arrive: a file that shrank is never measured
// from stale bytes.
void ReadFrameBytes(int file, uint8_t* buffer, int64_t count, const std::string& name);

// The same at a given offset, with pread(2), leaving the file position alone.
void ReadFrameBytesAt(int file, uint8_t* buffer, int64_t count, int64_t offset, const std::string& name);

// Reads up to count bytes at offset and returns how many there were before
// the end of the file. Ends the run, naming the file, when a read fails.
int64_t ReadUpTo(int file, uint8_t* buffer, int64_t count, int64_t offset, const std::string& name);

// Ends the run, naming the file, when it holds bytes past end: a file
// longer than its stated size (procfs, sysfs, one that grew) has no true
// length, and a value measured from it would be wrong.
void CheckNothingAfter(int file, int64_t end, const std::string& name);

void CloseFrameFile(int file);

#endif
