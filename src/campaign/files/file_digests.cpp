/*
 * Hashes file content with XXH3-128 and, where asked, MD5, and keeps the results for the life of
 * the process by device and inode. ContentDigests takes a file's state, looks for digests known in
 * that state, and only on a miss reads the file and stores the result. TappedDigests feeds the
 * same kind of hash state from reads made elsewhere, fills the gaps through its own descriptor,
 * and stores its result the same way. The store is shared between threads under one mutex, which
 * is not held while a file is read, so two threads that both miss may both read it.
 */
#include "campaign/files/file_digests.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <md5.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xxhash.h>
#ifdef SEQMETER_XXH_DISPATCH
#include <xxh_x86dispatch.h>
#endif

#include "common/file_read.h"

namespace {

constexpr size_t kHashReadBytes = 1 << 20;

std::string Hex(const unsigned char* bytes, size_t count)
{
    // Two lower-case digits a byte, the high half first, so a byte of 15 gives 0f and the length
    // is twice count.
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

FileState StateAt(const struct stat& status)
{
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileState{status.st_dev, status.st_ino, status.st_size,
                     static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

std::optional<FileState> StateOf(const std::string& file)
{
    struct stat status;
    if (stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return StateAt(status);
}

// The digests this process took, and the run it was forked from took
// before, by file whatever its name: a run's files do not change while it
// runs, so a file in the same state is not read again (an original is
// hashed once per run). A new run starts with none.
struct KnownFile {
    FileState state;
    FileDigests digests;
};
std::mutex knownMutex;
std::map<std::pair<dev_t, ino_t>, KnownFile> knownFiles;

// Only a file that stayed as it was while it was read is known.
void Remember(const std::optional<FileState>& before, const std::string& file, const FileDigests& digests)
{
    // Empty digests mark a failed read. A file that is gone by now has no state, which differs
    // from before, so it is not stored either.
    if (!before.has_value() || digests.xxh3.empty() || StateOf(file) != before)
        return;
    const std::lock_guard<std::mutex> lock(knownMutex);
    knownFiles[{before->device, before->inode}] = KnownFile{*before, digests};
}

std::optional<FileDigests> KnownIn(const std::optional<FileState>& state, bool withMd5)
{
    if (!state.has_value())
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(knownMutex);
    const auto found = knownFiles.find({state->device, state->inode});
    // An entry without an MD5 does not answer a request for one, so the file is read again and the
    // new entry holds both. An entry with an MD5 answers either request.
    if (found == knownFiles.end() || found->second.state != *state ||
        (withMd5 && found->second.digests.md5.empty()))
        return std::nullopt;
    return found->second.digests;
}

// Hashes the file from offset to its end; false where a read failed.
bool HashRest(int descriptor, int64_t offset, DigestState& state)
{
    std::vector<uint8_t> buffer(kHashReadBytes);
    for (;;) {
        const int64_t got = ReadUpTo(descriptor, buffer.data(), static_cast<int64_t>(buffer.size()), offset);
        if (got <= 0)
            return got == 0;
        state.Update(buffer.data(), static_cast<size_t>(got));
        offset += got;
    }
}

FileDigests ReadDigests(const std::string& file, bool withMd5)
{
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    DigestState state(withMd5);
    const bool readWhole = HashRest(descriptor, 0, state);
    close(descriptor);
    // Final is taken even after a failed read, but its result is then dropped, so no digest of
    // half a file gets out.
    const FileDigests digests = state.Final();
    return readWhole ? digests : FileDigests{};
}

}  // namespace

struct DigestState::Hashes {
    XXH3_state_t* xxh3 = nullptr;
    MD5_CTX md5;
    bool withMd5 = false;
};

DigestState::DigestState(bool withMd5) : hashes_(std::make_unique<Hashes>())
{
    hashes_->xxh3 = XXH3_createState();
    // The destructor does not run when the constructor throws; hashes_ frees its own memory, and
    // there is no XXH3 state to free yet.
    if (hashes_->xxh3 == nullptr)
        throw std::bad_alloc();
    XXH3_128bits_reset(hashes_->xxh3);
    hashes_->withMd5 = withMd5;
    // Set up even where no MD5 is asked, because Final ends this context in either case.
    MD5Init(&hashes_->md5);
}

DigestState::~DigestState()
{
    XXH3_freeState(hashes_->xxh3);
}

void DigestState::Update(const uint8_t* bytes, size_t count)
{
    XXH3_128bits_update(hashes_->xxh3, bytes, count);
    if (hashes_->withMd5)
        MD5Update(&hashes_->md5, bytes, count);
}

// Call it once, after the last Update: MD5Final closes the MD5 context.
FileDigests DigestState::Final()
{
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so the digits are the same on machines of either
    // endianness.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(hashes_->xxh3));
    uint8_t md5Digest[MD5_DIGEST_LENGTH];
    MD5Final(md5Digest, &hashes_->md5);
    return {Hex(canonical.digest, sizeof canonical.digest),
            hashes_->withMd5 ? Hex(md5Digest, sizeof md5Digest) : ""};
}

FileDigests ContentDigests(const std::string& file, bool withMd5)
{
    // The state is taken before the read, so that a change during it shows when Remember takes the
    // state again. The digests are still returned then, but not stored.
    const std::optional<FileState> before = StateOf(file);
    if (std::optional<FileDigests> known = KnownIn(before, withMd5))
        return *known;
    FileDigests digests = ReadDigests(file, withMd5);
    Remember(before, file, digests);
    return digests;
}

std::string ContentHash(const std::string& file)
{
    return ContentDigests(file, false).xxh3;
}

void RememberDigests(const std::string& file, const FileDigests& digests)
{
    // The state is taken here, so call this only once the file is written in full.
    Remember(StateOf(file), file, digests);
}

std::optional<FileDigests> KnownDigests(const std::string& file, bool withMd5)
{
    return KnownIn(StateOf(file), withMd5);
}

TappedDigests::TappedDigests(const std::string& file, bool withMd5)
    : file_(file), state_(withMd5)
{
}

std::unique_ptr<TappedDigests> TappedDigests::Tap(const std::string& file, bool withMd5)
{
    std::unique_ptr<TappedDigests> tapped(new TappedDigests(file, withMd5));
    tapped->descriptor_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    // Returning here destroys the object, which closes the descriptor if it was opened; tapped_ is
    // still false, so nothing is untapped.
    if (tapped->descriptor_ < 0 || fstat(tapped->descriptor_, &status) != 0)
        return nullptr;
    tapped->device_ = status.st_dev;
    tapped->inode_ = status.st_ino;
    tapped->tappedState_ = StateAt(status);
    // The callback holds a plain pointer: the object stays at one address when its unique_ptr
    // moves, and the destructor untaps before it goes.
    TappedDigests* digests = tapped.get();
    TapFile(tapped->device_, tapped->inode_,
            [digests](int64_t offset, const uint8_t* bytes, int64_t count) { digests->Delivered(offset, bytes, count); });
    tapped->tapped_ = true;
    return tapped;
}

TappedDigests::~TappedDigests()
{
    if (tapped_)
        UntapFile(device_, inode_);
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool TappedDigests::HashUpTo(int64_t offset)
{
    std::vector<uint8_t> buffer(std::min<size_t>(kHashReadBytes, static_cast<size_t>(offset - hashedTo_)));
    while (hashedTo_ < offset) {
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(buffer.size()), offset - hashedTo_);
        // The run has delivered bytes from beyond this point, so a short read here is a failure
        // and not the end of the file.
        if (ReadUpTo(descriptor_, buffer.data(), want, hashedTo_) != want)
            return false;
        state_.Update(buffer.data(), static_cast<size_t>(want));
        hashedTo_ += want;
    }
    return true;
}

void TappedDigests::Delivered(int64_t offset, const uint8_t* bytes, int64_t count)
{
    // Reads may arrive from several threads, but the hashes need the bytes in file order, one
    // update at a time.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || offset + count <= hashedTo_)
        return;
    if (offset > hashedTo_ && !HashUpTo(offset)) {
        failed_ = true;
        return;
    }
    // With 100 bytes hashed, a read of 50 at offset 80 skips 20, hashes 30 and moves hashedTo_ to
    // 130. After a gap was filled nothing is skipped.
    const int64_t skipped = hashedTo_ - offset;
    state_.Update(bytes + skipped, static_cast<size_t>(count - skipped));
    hashedTo_ = offset + count;
}

FileDigests TappedDigests::Finish()
{
    UntapFile(device_, inode_);
    // Cleared so that the destructor does not untap the file a second time.
    tapped_ = false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || !HashRest(descriptor_, hashedTo_, state_))
        return {};
    // A file that changed while the run read it has no one content: its
    // record matches none, and a later run measures it again.
    if (StateOf(file_) != tappedState_)
        return {};
    FileDigests digests = state_.Final();
    Remember(tappedState_, file_, digests);
    return digests;
}
