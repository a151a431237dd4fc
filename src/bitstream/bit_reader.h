#ifndef SEQMETER_BITSTREAM_BIT_READER_H
#define SEQMETER_BITSTREAM_BIT_READER_H

#include <cstddef>
#include <cstdint>

// Reads a header's fields most significant bit first. Reading past the end
// gives zeros and marks the reader failed, so that a parser reads on and is
// judged once, by Ok(), rather than checking every field: a header cut short
// (damage, or a packet that ends early) is then never taken for a sound one.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}

    uint32_t Bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }

    uint32_t Bit()
    {
        if (at_ >= bits_) {
            failed_ = true;
            return 0;
        }
        const uint32_t bit = (data_[at_ / 8] >> (7 - at_ % 8)) & 1u;
        ++at_;
        return bit;
    }

    bool Flag() { return Bit() != 0; }

    // Exp-Golomb, unsigned: values past 32 bits are failures.
    uint32_t Ue()
    {
        int zeros = 0;
        while (Bit() == 0) {
            if (failed_ || ++zeros > 31) {
                failed_ = true;
                return 0;
            }
        }
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(zeros));
    }

    int32_t Se()
    {
        const uint32_t code = Ue();
        const int32_t magnitude = static_cast<int32_t>((code + 1) / 2);
        return (code & 1u) != 0 ? magnitude : -magnitude;
    }

    void Skip(size_t count)
    {
        at_ += count;
        if (at_ > bits_) {
            at_ = bits_;
            failed_ = true;
        }
    }

    bool Ok() const { return !failed_; }

    // A value the syntax does not allow: the rest is not read.
    void Fail() { failed_ = true; }

    // The bits read so far.
    size_t Position() const { return at_; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t at_ = 0;
    bool failed_ = false;
};

#endif
