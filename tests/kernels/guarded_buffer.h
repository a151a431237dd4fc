#ifndef SEQMETER_TESTS_COMPARE_GUARDED_BUFFER_H
#define SEQMETER_TESTS_COMPARE_GUARDED_BUFFER_H

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// A buffer whose last byte is the last byte of a readable page, followed by
// an inaccessible page, so that any read past its end faults.
struct GuardedBuffer {
    explicit GuardedBuffer(size_t size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mappedSize = (size + page - 1) / page * page + page;
        void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            std::abort();
        base = static_cast<uint8_t*>(mapped);
        mprotect(base + mappedSize - page, page, PROT_NONE);
        data = base + mappedSize - page - size;
    }
    ~GuardedBuffer() { munmap(base, mappedSize); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* base;
    uint8_t* data;
    size_t mappedSize;
};

#endif
