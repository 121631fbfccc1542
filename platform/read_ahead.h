#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

// A block of a file held in memory: the bytes from `start` up to end() were
// read in one system call, and the system's own position stands at end().
class ReadAhead {
public:
    // Small enough that reading a block costs about what a system call does,
    // large enough that a walk through 8-byte headers makes few of them.
    static constexpr std::uint32_t capacity = 4096;

    // Holds nothing; the system stands at `position`.
    void clear(std::int64_t position)
    {
        start = position;
        length = 0;
    }

    // The block now holds `count` bytes read from `position`.
    void filled(std::int64_t position, std::uint32_t count)
    {
        start = position;
        length = count;
    }

    std::uint8_t* storage() { return bytes.data(); }
    std::int64_t end() const { return start + length; }

    // Including its end, where a read carries on from the system.
    bool covers(std::int64_t position) const { return position >= start && position <= end(); }

    bool holds(std::int64_t position, std::uint32_t count) const
    {
        return position >= start && position + count <= end();
    }

    // The bytes held from `position` on, which the block covers.
    const std::uint8_t* at(std::int64_t position) const { return bytes.data() + (position - start); }

    // Copies at most `count` bytes held from `position` on; returns how many.
    std::uint32_t copy(std::int64_t position, std::uint8_t* destination, std::uint32_t count) const
    {
        if (!covers(position))
            return 0;
        const std::uint32_t taken = std::min(count, static_cast<std::uint32_t>(end() - position));
        if (taken > 0)
            std::memcpy(destination, at(position), taken);
        return taken;
    }

private:
    std::array<std::uint8_t, capacity> bytes{};
    std::int64_t start = 0;
    std::uint32_t length = 0;
};

} // namespace platform
