#ifndef SEQMETER_COMMON_FILE_PATH_H
#define SEQMETER_COMMON_FILE_PATH_H

#include <string>

// A path's folder as a prefix of the path: everything up to and including
// its last "/", or empty for a name in the working folder. Prefixed to a
// name, it names that name beside the path.
std::string FolderPrefix(const std::string& path);

// The path made absolute against the working folder, as it is otherwise.
std::string AbsolutePath(const std::string& path);

// This program's own file, as the kernel names it; empty where it cannot be
// told.
std::string OwnProgramFile();

// The path after its folder prefix.
std::string BaseName(const std::string& path);

// True where name ends in ending (lower case), in any case, after at least
// one other character: ".MKV" and "a.Mkv" for ".mkv", but not ".mkv" itself.
bool EndsWithAnyCase(const std::string& name, const std::string& ending);

// True where the path names a regular file, links followed.
bool IsRegularFile(const std::string& path);

// Follows links of the last component only, as open() does for it; the
// folders on the way are left as named. A link's relative target is read
// from the link's own folder. The path itself where it is no link.
std::string EndOfLinks(std::string path);

// Which file a name stands for, so that two names can be told to be one
// file: the device and inode of what it resolves to (links followed), or,
// where nothing is there yet, the absolute path it would be created at.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string path;  // where nothing exists: absolute, folders resolved
    bool known = false;  // false where neither could be told (a missing folder)
};

FileIdentity IdentifyFile(const std::string& name);

bool SameFile(const FileIdentity& a, const FileIdentity& b);

#endif
