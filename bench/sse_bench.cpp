// Throughput of every sum-of-squared-errors variant this CPU can run, on
// cache-resident luma planes; bytes counted over both buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernels/psnr/sse_kernels.h"

namespace {

// The formula as written: a double-precision sum, for comparison.
uint64_t SumSquaredErrorsDouble(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    // The sum stays exact although it is a double: a squared difference is at most 255 * 255 =
    // 65025, so even 3840x2160 samples stay near 5.4e11, far below 2^53, where doubles stop
    // holding every integer.
    double sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double difference = org[i] - rec[i];
        sum += difference * difference;
    }
    return static_cast<uint64_t>(sum);
}

void BenchKernel(benchmark::State& state, SseKernel kernel, int64_t samples)
{
    // The fixed seed gives every variant of one size the same samples, so their times can be
    // compared.
    std::mt19937 random(7);
    std::vector<uint8_t> org(static_cast<size_t>(samples));
    std::vector<uint8_t> rec(static_cast<size_t>(samples));
    for (size_t i = 0; i < org.size(); ++i) {
        org[i] = static_cast<uint8_t>(random());
        // The error is -3 to 3, but the cast wraps modulo 256 instead of clamping: 0 with an error
        // of -3 becomes 253, so a few differences are large.
        rec[i] = static_cast<uint8_t>(org[i] + random() % 7 - 3);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel(org.data(), rec.data(), samples));
    state.SetBytesProcessed(state.iterations() * samples * 2);
}

// A read block as the run measures it, while both halves are in cache.
void BenchBlock(benchmark::State& state, SseKernel kernel)
{
    BenchKernel(state, kernel, 256 * 1024);
}

// 16-bit samples holding 10-bit values, bytes counted as above.
void BenchKernel16(benchmark::State& state, Sse16Kernel kernel, int64_t samples)
{
    std::mt19937 random(7);
    std::vector<uint16_t> org(static_cast<size_t>(samples));
    std::vector<uint16_t> rec(static_cast<size_t>(samples));
    for (size_t i = 0; i < org.size(); ++i) {
        org[i] = static_cast<uint16_t>(random() % 1024);
        // The subtraction is unsigned, and 1024 divides its range, so 0 - 3 gives 1021 and the
        // sample stays within 10 bits.
        rec[i] = static_cast<uint16_t>((org[i] + random() % 7 - 3) % 1024);
    }
    // The kernel takes byte pointers, yet its count is still in samples, not bytes.
    const auto* orgBytes = reinterpret_cast<const uint8_t*>(org.data());
    const auto* recBytes = reinterpret_cast<const uint8_t*>(rec.data());
    uint16_t bits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel(orgBytes, recBytes, samples, bits));
    benchmark::DoNotOptimize(bits);
    // Two bytes a sample times two buffers.
    state.SetBytesProcessed(state.iterations() * samples * 4);
}

int RegisterKernels()
{
    struct Plane {
        const char* name;
        int64_t samples;
    };
    const Plane planes[] = {{"176x144", 176 * 144}, {"1920x1080", 1920 * 1080}, {"3840x2160", 3840 * 2160}};
    std::vector<SseVariant> variants = RunnableSseVariants();
    // The double version has no 16-bit kernel; its nullptr makes the check below skip that
    // benchmark.
    variants.insert(variants.begin(), {"double", SumSquaredErrorsDouble, nullptr});
    for (const SseVariant& variant : variants) {
        benchmark::RegisterBenchmark((std::string(variant.name) + "/block256KiB").c_str(), BenchBlock, variant.kernel);
        for (const Plane& plane : planes)
            benchmark::RegisterBenchmark((std::string(variant.name) + "/" + plane.name).c_str(), BenchKernel,
                                         variant.kernel, plane.samples);
        if (variant.kernel16 != nullptr)
            benchmark::RegisterBenchmark((std::string(variant.name) + "/16bit/1920x1080").c_str(), BenchKernel16,
                                         variant.kernel16, int64_t{1920 * 1080});
    }
    return 0;
}

// Initialising this constant registers the benchmarks before main starts, which must happen before
// the library looks for what to run.
const int kRegistered = RegisterKernels();

}  // namespace

BENCHMARK_MAIN();
