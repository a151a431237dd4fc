#include "campaign/files/file_digests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/file_read.h"

namespace {

// A file of bytes that differ along it, so that a byte hashed twice, out
// of order or not at all changes the digests.
std::string MakeFile(size_t size)
{
    char name[] = "/tmp/seqmeter-digests-XXXXXX";
    const int descriptor = mkstemp(name);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
}

using Reads = std::vector<std::pair<int64_t, int64_t>>;  // offset, count

void ReadAt(const std::string& file, const Reads& reads)
{
    const int descriptor = OpenForReading(file);
    ASSERT_GE(descriptor, 0);
    for (const auto& [offset, count] : reads) {
        std::vector<uint8_t> buffer(static_cast<size_t>(count));
        ReadUpTo(descriptor, buffer.data(), count, offset);
    }
    CloseFile(descriptor);
}

// Whatever the run reads, and in whatever order, the digests are the
// file's, as one read of it from start to end gives them.
TEST(TappedDigests, AreTheFilesWhateverTheReads)
{
    constexpr int64_t kSize = 3 << 20;
    const std::string file = MakeFile(kSize);
    const FileDigests whole = ContentDigests(file, true);
    ASSERT_EQ(whole.xxh3.size(), 32u);
    ASSERT_EQ(whole.md5.size(), 32u);
    struct Case {
        const char* name;
        Reads reads;
    };
    const Case cases[] = {
        {"every byte once, in order", {{0, 1 << 20}, {1 << 20, 1 << 20}, {2 << 20, 1 << 20}}},
        {"none: the file read at the end", {}},
        {"jumps ahead: the bytes between read first", {{10, 100}, {5000, 7}, {2 << 20, 4096}}},
        {"read again and overlapping", {{0, 4096}, {0, 4096}, {2048, 8192}, {100, 10}}},
        {"backwards, the end first", {{kSize - 100, 100}, {0, kSize}}},
        {"past the end", {{kSize - 10, 1000}}},
        {"stopped halfway", {{0, kSize / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TappedDigests> tapped = TappedDigests::Tap(file, true);
        ASSERT_NE(tapped, nullptr);
        ReadAt(file, c.reads);
        const FileDigests taken = tapped->Finish();
        EXPECT_EQ(taken.xxh3, whole.xxh3);
        EXPECT_EQ(taken.md5, whole.md5);
    }
    std::remove(file.c_str());
}

// Several readers of one file at once, each in order from its own start,
// as a job's encodes read their original: the file's digests, each byte
// hashed once.
TEST(TappedDigests, AreTheFilesUnderReadersAtOnce)
{
    constexpr int64_t kSize = 4 << 20;
    const std::string file = MakeFile(kSize);
    const FileDigests whole = ContentDigests(file, false);
    std::unique_ptr<TappedDigests> tapped = TappedDigests::Tap(file, false);
    ASSERT_NE(tapped, nullptr);
    std::vector<std::thread> readers;
    for (int64_t step : {4096, 65536, 262144, 1 << 20, 777})
        readers.emplace_back([&file, step] {
            Reads reads;
            for (int64_t offset = 0; offset < kSize; offset += step)
                reads.emplace_back(offset, step);
            ReadAt(file, reads);
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(tapped->Finish().xxh3, whole.xxh3);
    std::remove(file.c_str());
}

// A file changed while it was read has no one content: no digests, so
// that no record of it is taken for current.
TEST(TappedDigests, NoneOfAFileChangedWhileRead)
{
    const std::string file = MakeFile(1 << 16);
    std::unique_ptr<TappedDigests> tapped = TappedDigests::Tap(file, false);
    ASSERT_NE(tapped, nullptr);
    ReadAt(file, {{0, 1 << 15}});
    std::ofstream(file, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(tapped->Finish().xxh3, "");
    EXPECT_EQ(TappedDigests::Tap("/nonexistent/file", false), nullptr);
    std::remove(file.c_str());
}

}  // namespace
