#ifndef SEQMETER_OUTPUT_ATOMIC_FILE_H
#define SEQMETER_OUTPUT_ATOMIC_FILE_H

#include <cstdio>
#include <string>

// A file written out of sight in the folder of its final name and renamed
// over that name once complete, so that a reader finds the old file or the
// whole new one, never a part. Where the file system allows, it has no name
// at all until then; otherwise its temporary name is removed when the
// process ends, unless it was put in place. A run that ends in an error leaves the
// old file as it was.
struct AtomicFile {
    FILE* stream = nullptr;
    std::string path;
    std::string tempPath;  // empty while the file has no name
};

// False when no file can be created in that folder.
bool CreateAtomicFile(const std::string& path, AtomicFile& file);

// The same with a hidden temporary name from the start, as on file systems
// without unnamed files. The name is removed at exit and when SIGINT,
// SIGTERM, SIGHUP or SIGPIPE ends the process (which then dies of that
// signal); SIGKILL leaves it.
bool CreateNamedAtomicFile(const std::string& path, AtomicFile& file);

// Flushes the file and renames it over its final name; false when any write
// or the rename failed. The stream is closed either way.
bool CommitAtomicFile(AtomicFile& file);

#endif
