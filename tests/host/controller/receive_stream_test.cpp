// Long random streams through the receive buffer, delivered in random pieces.

#include "host/controller/receive_buffer.h"
#include "measurement_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vamo::controller {
namespace {

using test::Bytes;
using test::measurementBytes;

// 1.2 million bytes give roughly 23,000 frames and enough garbage to cover many
// resynchronisations.
constexpr std::size_t kStreamSize = 1'200'000;
// A fixed seed makes any failure repeatable. The seed is printed with the assertions.
constexpr std::uint32_t kSeed = 20240611;

// Only type and value are compared, since the decoder ignores the other frame bytes.
struct StreamFrame {
    std::uint8_t type;
    std::int32_t value;
    bool operator==(const StreamFrame&) const = default;
};

struct Stream {
    Bytes bytes;
    std::vector<StreamFrame> knownFrames;
    // Frames whose type is not 0 to 2 are counted here, not listed, because the buffer only counts
    // them.
    std::size_t unknownFrames = 0;
    std::size_t garbageBytes = 0;
};

std::uint8_t randomByte(std::mt19937& random) {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
}

// Garbage runs between frames; with `withoutHeaderByte` no garbage byte is A5, so no false frame can start
// inside the garbage and every embedded frame must come out.
Stream makeStream(std::mt19937& random, bool withoutHeaderByte) {
    Stream stream;
    std::uniform_int_distribution<int> garbageLength(0, 40);
    std::uniform_int_distribution<int> typeChoice(0, 9);
    // The value spans the full int32 range, so sign handling and extreme values are covered.
    std::uniform_int_distribution<std::int32_t> anyValue(INT32_MIN, INT32_MAX);
    while (stream.bytes.size() < kStreamSize) {
        const int length = garbageLength(random);
        for (int i = 0; i < length; ++i) {
            std::uint8_t byte = randomByte(random);
            while (withoutHeaderByte && byte == 0xA5) {
                byte = randomByte(random);
            }
            stream.bytes.push_back(byte);
        }
        // The garbage byte count is the total that resync drops (plus any leftover bytes) must
        // match in the first test.
        stream.garbageBytes += static_cast<std::size_t>(length);

        const int choice = typeChoice(random);
        // A choice from 0 to 9 gives 70% force, 10% peak, 10% speed and 10% of the unknown type
        // 0x37.
        const std::uint8_t type = choice < 7 ? 0 : choice == 7 ? 1 : choice == 8 ? 2 : 0x37;
        const std::int32_t value = anyValue(random);
        Bytes frame = measurementBytes(type, value);
        // Randomising bytes 2, 3 and 5 checks that decoding does not depend on them.
        frame[2] = randomByte(random); // bytes the host does not interpret
        frame[3] = randomByte(random);
        frame[5] = randomByte(random);
        stream.bytes.insert(stream.bytes.end(), frame.begin(), frame.end());
        // Only types 0 to 2 are expected from the callback.
        if (type <= 2) {
            stream.knownFrames.push_back({type, value});
        } else {
            ++stream.unknownFrames;
        }
    }
    return stream;
}

// Delivers the stream in pieces of 1 to 3000 bytes, so pieces both shorter than a frame and longer than the
// buffer occur.
void deliverInRandomPieces(const Bytes& bytes, ReceiveBuffer& buffer, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pieceLength(1, 3000);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // The last piece is cut short so it never runs past the stream.
        const std::size_t length = std::min(pieceLength(random), bytes.size() - offset);
        buffer.deliver(bytes.data() + offset, length);
        offset += length;
    }
}

TEST(ReceiveStream, EveryFrameBetweenGarbageWithoutHeaderBytesIsDecodedInOrder) {
    std::mt19937 random(kSeed);
    const Stream stream = makeStream(random, true);
    std::vector<StreamFrame> decoded;
    ReceiveBuffer buffer([&](const MeasurementFrame& frame) {
        decoded.push_back({static_cast<std::uint8_t>(frame.type), frame.value});
    });
    deliverInRandomPieces(stream.bytes, buffer, random);

    ASSERT_EQ(decoded.size(), stream.knownFrames.size()) << "seed " << kSeed;
    // Equality of the whole list checks both order and values, not just the count.
    EXPECT_TRUE(decoded == stream.knownFrames) << "seed " << kSeed;
    const ReceiveCounters& counters = buffer.counters();
    EXPECT_EQ(counters.framesDecoded, stream.knownFrames.size());
    EXPECT_EQ(counters.framesOfUnknownType, stream.unknownFrames);
    // Garbage after the last frame may still wait in the buffer.
    EXPECT_EQ(counters.bytesDroppedByResync + buffer.byteCount(), stream.garbageBytes);
    // Fewer than 11 bytes remain, so nothing a full frame could hold is left undecoded.
    EXPECT_LT(buffer.byteCount(), 11u);
}

// With A5 allowed in the garbage, false frames may start in it and swallow real ones. So only the
// byte accounting is checked, not the frame list.
TEST(ReceiveStream, UnrestrictedRandomBytesKeepTheCountersConsistent) {
    std::mt19937 random(kSeed + 1);
    const Stream stream = makeStream(random, false);
    std::uint64_t handedOn = 0;
    ReceiveBuffer buffer([&](const MeasurementFrame& frame) {
        ++handedOn;
        // No unknown type may reach the callback, even from a false frame.
        EXPECT_LE(static_cast<int>(frame.type), 2);
    });
    deliverInRandomPieces(stream.bytes, buffer, random);

    const ReceiveCounters& counters = buffer.counters();
    EXPECT_EQ(handedOn, counters.framesDecoded);
    // Every byte is dropped by resync, consumed in an 11-byte frame (known or unknown), or still
    // buffered. The three parts add up to the stream size.
    EXPECT_EQ(counters.bytesDroppedByResync + 11 * (counters.framesDecoded + counters.framesOfUnknownType)
                  + buffer.byteCount(),
              stream.bytes.size());
    EXPECT_LT(buffer.byteCount(), 11u);
    // Deliveries here come from outside any callback, so the guard never drops one.
    EXPECT_EQ(counters.deliveriesDroppedByGuard, 0u);
}

} // namespace
} // namespace vamo::controller
