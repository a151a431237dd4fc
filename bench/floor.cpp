// The floor a run is measured against: read each frame pair of a numbered
// sequence and do nothing else with it.
//   floor FOLDER FRAMES           each file whole, with fread, into two reused
//                                 page-aligned buffers
//   floor FOLDER FRAMES BLOCK     with read(2), in blocks of BLOCK bytes, one of
//                                 the original and then the same range of the
//                                 reconstruction, as seqmeter reads them
//   floor FOLDER FRAMES BLOCK READERS
//                                 the same on READERS threads, reader i taking
//                                 frames i, i + READERS, ...; BLOCK 0 reads
//                                 whole files
// FOLDER holds org000.y, rec000.y, ...
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool ReadWhole(const std::string& name, void*& buffer, long& capacity)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (length > capacity) {
        std::free(buffer);
        if (posix_memalign(&buffer, 4096, static_cast<size_t>(length)) != 0)
            return false;
        capacity = length;
    }
    const bool read = std::fread(buffer, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    std::fclose(file);
    return read;
}

bool ReadInBlocks(const std::string& orgName, const std::string& recName, void* org, void* rec, size_t block)
{
    const int orgFile = open(orgName.c_str(), O_RDONLY);
    const int recFile = open(recName.c_str(), O_RDONLY);
    if (orgFile < 0 || recFile < 0)
        return false;
    const off_t length = lseek(orgFile, 0, SEEK_END);
    lseek(orgFile, 0, SEEK_SET);
    bool read = true;
    for (off_t offset = 0; offset < length && read; offset += static_cast<off_t>(block)) {
        const auto count = static_cast<size_t>(length - offset < static_cast<off_t>(block) ? length - offset : static_cast<off_t>(block));
        read = ::read(orgFile, org, count) == static_cast<ssize_t>(count) &&
               ::read(recFile, rec, count) == static_cast<ssize_t>(count);
    }
    close(recFile);
    close(orgFile);
    return read;
}

}  // namespace

// Reads frames first, first + step, ... below frames; false at the first
// that cannot be read.
bool ReadFrames(const std::string& folder, long first, long step, long frames, long block)
{
    void* org = nullptr;
    void* rec = nullptr;
    long orgCapacity = 0;
    long recCapacity = 0;
    if (block > 0 && (posix_memalign(&org, 4096, static_cast<size_t>(block)) != 0 ||
                      posix_memalign(&rec, 4096, static_cast<size_t>(block)) != 0))
        return false;
    bool read = true;
    for (long frame = first; frame < frames && read; frame += step) {
        char number[32];
        std::snprintf(number, sizeof number, "%03ld.y", frame);
        const std::string orgName = folder + "/org" + number;
        const std::string recName = folder + "/rec" + number;
        read = block > 0 ? ReadInBlocks(orgName, recName, org, rec, static_cast<size_t>(block))
                         : ReadWhole(orgName, org, orgCapacity) && ReadWhole(recName, rec, recCapacity);
        if (!read)
            std::fprintf(stderr, "floor: cannot read frame %ld\n", frame);
    }
    std::free(org);
    std::free(rec);
    return read;
}

int main(int argc, char* argv[])
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: floor FOLDER FRAMES [BLOCK [READERS]]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long frames = std::atol(argv[2]);
    const long block = argc >= 4 ? std::atol(argv[3]) : 0;
    const long readers = argc == 5 ? std::atol(argv[4]) : 1;
    if (readers <= 1)
        return ReadFrames(folder, 0, 1, frames, block) ? 0 : 1;
    std::vector<std::thread> threads;
    std::vector<char> done(static_cast<size_t>(readers), 0);
    for (long i = 0; i < readers; ++i)
        threads.emplace_back([&, i] { done[static_cast<size_t>(i)] = ReadFrames(folder, i, readers, frames, block); });
    for (std::thread& thread : threads)
        thread.join();
    for (const char ok : done)
        if (!ok)
            return 1;
    return 0;
}
