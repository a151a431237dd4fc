#ifndef SEQMETER_OUTPUT_ATOMIC_FILE_H
#define SEQMETER_OUTPUT_ATOMIC_FILE_H

#include <cstdio>
#include <string>

// A file written out of sight in the folder of its final name and renamed
// over that name once complete, so that a reader finds the old file or the
// whole new one, never a part. Where the file system allows, it has no name
// at all until its commit; any hidden name it has is removed when the
// process ends, unless the file was put in place. A run that ends in an
// error leaves the old file as it was. A replaced file's owner and mode
// carry over; a new file gets the usual mode under the umask.
struct AtomicFile {
    FILE* stream = nullptr;
    std::string path;
    std::string tempPath;  // empty while the file has no name
};

// False when no file can be created in that folder.
bool CreateAtomicFile(const std::string& path, AtomicFile& file);

// The same with a hidden temporary name from the start, as on file systems
// without unnamed files. The name is removed at exit and when any signal
// whose default action ends the process does so (it then dies of that
// signal), unless the run ignores that signal or a handler of its own has
// it; SIGKILL leaves it.
bool CreateNamedAtomicFile(const std::string& path, AtomicFile& file);

// Flushes the file and renames it over its final name; false when any write
// or the rename failed. The stream is closed either way.
bool CommitAtomicFile(AtomicFile& file);

#endif
