/*
 * Walks a HID report descriptor item by item to find the longest input and output report in bytes,
 * and whether reports carry an ID. Input and Output main items add reportSize × reportCount bits
 * to a running sum for the report ID that is current at that point, so the global items, with
 * their Push/Pop stack, are tracked in item order. A truncated item gives a default-constructed
 * HidReportLengths; a length above MaxLength sets tooLong and leaves input and output as they
 * were.
 */
#include "hidreportdescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{

// Anything above this is refused anyway; capping keeps the arithmetic exact.
constexpr quint64 CapBits = quint64(HidReportLengths::MaxLength + 1) * 8;

// The global items the lengths depend on; Push saves a copy of them and Pop restores it.
struct GlobalState {
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

} // namespace

HidReportLengths parseReportDescriptor(const QByteArray &descriptor)
{
    GlobalState global;
    std::vector<GlobalState> stack;
    std::map<quint32, quint64> inputBits, outputBits; // per report ID
    bool numbered = false;

    const auto *bytes = reinterpret_cast<const quint8 *>(descriptor.constData());
    const int size = descriptor.size();
    int i = 0;
    while (i < size) {
        quint8 prefix = bytes[i];
        if (prefix == 0xFE) { // long item: skip its data, which must all be there
            // A long item is 0xFE, a data-size byte and a tag byte, then that many data bytes; a
            // header or data running past the end refuses the whole descriptor.
            if (i + 2 >= size || i + 3 + bytes[i + 1] > size)
                return {};
            i += 3 + bytes[i + 1];
            continue;
        }
        // Short item: the low two bits give 0, 1, 2 or 4 data bytes, read little-endian into
        // value.
        int dataSize = prefix & 0x03;
        if (dataSize == 3)
            dataSize = 4;
        if (i + 1 + dataSize > size)
            return {};
        quint32 value = 0;
        for (int b = 0; b < dataSize; ++b)
            value |= quint32(bytes[i + 1 + b]) << (8 * b);
        const int type = (prefix >> 2) & 0x03; // 0 main, 1 global, 2 local
        const int tag = (prefix >> 4) & 0x0F;
        if (type == 0 && (tag == 0x8 || tag == 0x9)) { // Input, Output
            // Both factors are 32-bit, so the product fits; the sum is capped
            // so that no number of items can wrap it.
            auto &bits = tag == 0x8 ? inputBits : outputBits;
            quint64 &sum = bits[global.reportId];
            // Example: report size 8 and count 6 add 48 bits to the current ID's sum. A sum held
            // at the cap gives more than MaxLength bytes below, so it reads as too long.
            sum = std::min(sum + quint64(global.reportSize) * global.reportCount, CapBits);
        } else if (type == 1) {
            switch (tag) {
            case 0x7:
                global.reportSize = value;
                break;
            case 0x9:
                global.reportCount = value;
                break;
            case 0x8:
                global.reportId = value;
                numbered = true;
                break;
            case 0xA:
                stack.push_back(global);
                break; // Push
            case 0xB:  // Pop
                // A Pop with nothing pushed leaves the globals as they are.
                if (!stack.empty()) {
                    global = stack.back();
                    stack.pop_back();
                }
                break;
            }
        }
        i += 1 + dataSize;
    }

    auto longest = [](const std::map<quint32, quint64> &bits) {
        quint64 best = 0;
        for (const auto &entry : bits)
            best = std::max(best, entry.second);
        // Bits round up to whole bytes, plus one byte: 20 bits give 3 + 1 = 4. An ID with no bits,
        // or no items at all, gives 0.
        return best == 0 ? quint64(0) : (best + 7) / 8 + 1;
    };
    const quint64 input = longest(inputBits);
    const quint64 output = longest(outputBits);
    HidReportLengths lengths;
    lengths.numbered = numbered;
    if (input > quint64(HidReportLengths::MaxLength) ||
        output > quint64(HidReportLengths::MaxLength)) {
        lengths.tooLong = true;
        return lengths;
    }
    lengths.input = int(input);
    lengths.output = int(output);
    return lengths;
}
