#ifndef SEQMETER_CAMPAIGN_FILES_FILE_DIGESTS_H
#define SEQMETER_CAMPAIGN_FILES_FILE_DIGESTS_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

#include "common/read_tap.h"

// The XXH3-128 hash of a file's content, as 32 hexadecimal digits, and,
// where asked, its MD5, as 32; empty where the file cannot be read whole.
struct FileDigests {
    std::string xxh3;
    std::string md5;
};

// A file as stat tells it: the same at two times, its content is taken
// to be the same within one run.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

// A file's digests, read in one pass, or taken from those this run took
// of the same file in the same state.
FileDigests ContentDigests(const std::string& file, bool withMd5);
std::string ContentHash(const std::string& file);

// Takes digests made of a file's bytes as it was written as the run's
// own, so that it is not read again.
void RememberDigests(const std::string& file, const FileDigests& digests);

// The digests this run took of the file in its present state, if any.
std::optional<FileDigests> KnownDigests(const std::string& file, bool withMd5);

// Both digests of bytes handed over in the file's order.
class DigestState {
public:
    explicit DigestState(bool withMd5);
    ~DigestState();
    DigestState(const DigestState&) = delete;
    DigestState& operator=(const DigestState&) = delete;
    void Update(const uint8_t* bytes, size_t count);
    FileDigests Final();

private:
    struct Hashes;
    std::unique_ptr<Hashes> hashes_;
};

// A file's digests taken from the reads the run makes of it anyway: the
// bytes each read delivers past those hashed so far are hashed on the
// reading thread; where a read lands past them, the bytes between are read
// here first, in file order. Finish reads what no read reached.
class TappedDigests {
public:
    // Null where the file is not there.
    static std::unique_ptr<TappedDigests> Tap(const std::string& file, bool withMd5);
    ~TappedDigests();
    TappedDigests(const TappedDigests&) = delete;
    TappedDigests& operator=(const TappedDigests&) = delete;
    // A read's bytes at offset.
    void Delivered(int64_t offset, const uint8_t* bytes, int64_t count);
    // The digests, once the run is done reading: empty where the file could
    // not be read whole; kept for the run where it did not change meanwhile.
    FileDigests Finish();

private:
    TappedDigests(const std::string& file, bool withMd5);
    bool HashUpTo(int64_t offset);

    std::string file_;
    int descriptor_ = -1;  // for the bytes no read of the run delivered
    std::mutex mutex_;
    DigestState state_;
    int64_t hashedTo_ = 0;
    bool failed_ = false;
    bool tapped_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    FileState tappedState_;
};

#endif
