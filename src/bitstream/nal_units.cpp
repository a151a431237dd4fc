/*
 * Splits a packet into NAL units, gives a unit's payload for header parsing, and writes units back
 * in the packet's framing. The framing's lengthBytes picks the path both ways: 0 for start codes,
 * otherwise the width of a length. Units are views into the packet, not copies, so the packet's
 * bytes must outlive them.
 */
#include "bitstream/nal_units.h"

namespace {

// The next start code at or after from: its position, and its length.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from, size_t& codeBytes)
{
    for (size_t i = from; i + 3 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0)
            continue;
        if (data[i + 2] == 1) {
            codeBytes = 3;
            return i;
        }
        // Tried at the earlier zero, so 00 00 00 01 is taken as one code of 4 bytes, not as a
        // stray zero and a code of 3.
        if (data[i + 2] == 0 && i + 4 <= size && data[i + 3] == 1) {
            codeBytes = 4;
            return i;
        }
    }
    // Returning size is what ends the caller's loop.
    codeBytes = 0;
    return size;
}

bool SplitStartCodes(const uint8_t* data, size_t size, std::vector<NalUnit>& units)
{
    size_t codeBytes = 0;
    size_t at = FindStartCode(data, size, 0, codeBytes);
    while (at < size) {
        const size_t begin = at + codeBytes;
        size_t nextCode = 0;
        const size_t next = FindStartCode(data, size, begin, nextCode);
        size_t end = next;
        // Trailing zeros belong to no unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        // Two codes with nothing but zeros between them give no unit.
        if (end > begin)
            units.push_back({data + begin, end - begin});
        at = next;
        codeBytes = nextCode;
    }
    return true;
}

bool SplitLengths(const uint8_t* data, size_t size, int lengthBytes, std::vector<NalUnit>& units)
{
    const size_t width = static_cast<size_t>(lengthBytes);
    size_t at = 0;
    while (at < size) {
        if (size - at < width)
            return false;
        size_t length = 0;
        for (size_t i = 0; i < width; ++i)
            length = (length << 8) | data[at + i];
        at += width;
        // Compared with what is left, as at + length could wrap. Units found before a bad length
        // stay in the list.
        if (length > size - at)
            return false;
        if (length > 0)
            units.push_back({data + at, length});
        at += length;
    }
    return true;
}

}  // namespace

bool SplitNalUnits(const uint8_t* data, size_t size, NalFraming framing, std::vector<NalUnit>& units)
{
    units.clear();
    return framing.lengthBytes == 0 ? SplitStartCodes(data, size, units)
                                    : SplitLengths(data, size, framing.lengthBytes, units);
}

std::vector<uint8_t> NalPayload(const NalUnit& unit, size_t headerBytes, size_t limit)
{
    std::vector<uint8_t> payload;
    int zeros = 0;
    for (size_t i = headerBytes; i < unit.size && payload.size() < limit; ++i) {
        const uint8_t byte = unit.data[i];
        // 00 00 03 01 becomes 00 00 01. The count starts again after a dropped 3, so that in 00 00
        // 03 00 00 03 both are dropped.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload.push_back(byte);
    }
    return payload;
}

void AppendFramed(const NalUnit& unit, NalFraming framing, std::vector<uint8_t>& out)
{
    if (framing.lengthBytes == 0) {
        out.insert(out.end(), {0, 0, 0, 1});
    } else {
        // Highest byte first: a size of 300 in 2 bytes is 0x01 0x2c. The size has to fit the
        // width.
        for (int i = framing.lengthBytes - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(unit.size >> (8 * i)));
    }
    out.insert(out.end(), unit.data, unit.data + unit.size);
}
