// Reads and moves of every size against the block a File reads ahead, and
// reads the system fails partway: the bytes delivered, the count and the
// position must always agree with the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using platform::File;
using platform::ReadAhead;
using platform::SeekOrigin;
using zolftest::Bytes;

constexpr std::int64_t block = ReadAhead::capacity;

// Three blocks and a bit of bytes that differ from their neighbours, so that
// a byte read from the wrong place shows.
Bytes scatteredBytes()
{
    Bytes bytes(3 * block + 100);
    std::mt19937 generator(7);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

enum class Op { read, moveTo, moveBy };

struct Step {
    Op op;
    std::int64_t amount; // bytes to read, or where or how far to move
};

// What a plain file of `bytes` does, without any read-ahead.
class FileModel {
public:
    explicit FileModel(const Bytes& contents) : bytes(contents) {}

    void check(File& file, const Step& step)
    {
        SCOPED_TRACE("at " + std::to_string(position) + ", amount " + std::to_string(step.amount));
        if (step.op == Op::read) {
            const auto count = static_cast<std::uint32_t>(step.amount);
            std::vector<std::uint8_t> got(count + 1, 0xEE);
            const std::int64_t left = std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes.size()) - position);
            const auto expected = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
            ASSERT_EQ(file.read(got.data(), count), expected);
            for (std::int32_t i = 0; i < expected; ++i)
                ASSERT_EQ(got[static_cast<std::size_t>(i)], bytes[static_cast<std::size_t>(position + i)]) << i;
            position += expected;
        } else {
            const std::int64_t target = step.op == Op::moveTo ? step.amount : position + step.amount;
            const bool allowed = target >= 0 && target <= std::int64_t{UINT32_MAX};
            ASSERT_EQ(file.seek(step.amount, step.op == Op::moveTo ? SeekOrigin::begin : SeekOrigin::current),
                      allowed);
            if (allowed)
                position = target;
        }
        ASSERT_EQ(file.position(), static_cast<std::uint32_t>(position));
    }

private:
    const Bytes& bytes;
    std::int64_t position = 0;
};

struct WalkCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(FileReadAhead, ReadsAndMovesDeliverTheFileBytes)
{
    const Bytes bytes = scatteredBytes();
    const auto size = static_cast<std::int64_t>(bytes.size());
    const WalkCase cases[] = {
        {"small reads across a block's end", {{Op::moveTo, block - 6}, {Op::read, 4}, {Op::read, 4}, {Op::read, 4}}},
        {"a read the block holds in part, the rest a block or more",
         {{Op::read, 1}, {Op::read, 2 * block}, {Op::read, 4}}},
        {"a read the block holds in part, the rest less than a block",
         {{Op::read, 1}, {Op::read, block}, {Op::read, 4}}},
        {"a read of one block, then small ones", {{Op::read, block}, {Op::read, 3}, {Op::read, block - 1}}},
        {"back inside the block, then forward out of it",
         {{Op::read, 10}, {Op::moveBy, -10}, {Op::read, 10}, {Op::moveBy, block}, {Op::read, 2}, {Op::moveBy, -3},
          {Op::read, 2}}},
        {"to the block's end and one past it",
         {{Op::read, 1}, {Op::moveTo, block}, {Op::read, 1}, {Op::moveTo, 2 * block + 1}, {Op::read, 1}}},
        {"behind the start of the block", {{Op::moveTo, block}, {Op::read, 1}, {Op::moveBy, -2}, {Op::read, 2}}},
        {"before the start of the file", {{Op::read, 3}, {Op::moveBy, -4}, {Op::read, 1}, {Op::moveTo, -1}}},
        {"past the end and back", {{Op::moveTo, size + 100}, {Op::read, 4}, {Op::moveBy, -200}, {Op::read, 8}}},
        {"the end of the file", {{Op::moveTo, size - 3}, {Op::read, 8}, {Op::read, 8}, {Op::moveBy, -1}, {Op::read, 1}}},
        {"reads of nothing", {{Op::read, 0}, {Op::read, 2}, {Op::read, 0}, {Op::moveTo, size}, {Op::read, 0}}},
        {"beyond 32 bits", {{Op::read, 5}, {Op::moveTo, std::int64_t{UINT32_MAX} + 1}, {Op::read, 1},
                            {Op::moveBy, std::int64_t{UINT32_MAX}}, {Op::read, 1}}},
    };
    const auto path = zolftest::writeTempFile(bytes, "scattered.bin");
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        File file(path);
        ASSERT_TRUE(file.isOpen());
        FileModel model(bytes);
        for (const Step& step : c.steps)
            ASSERT_NO_FATAL_FAILURE(model.check(file, step));
    }
}

// Reads of every size from 0 to beyond two blocks, and moves that land in,
// at the ends of and beyond the block, in an order no table would think of.
TEST(FileReadAhead, ARandomWalkDeliversTheFileBytes)
{
    const Bytes bytes = scatteredBytes();
    File file(zolftest::writeTempFile(bytes, "scattered.bin"));
    ASSERT_TRUE(file.isOpen());
    FileModel model(bytes);
    std::mt19937 generator(11);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<std::int64_t> count(0, 2 * block + 10);
    std::uniform_int_distribution<std::int64_t> distance(-block - 10, block + 10);
    std::uniform_int_distribution<std::int64_t> place(0, static_cast<std::int64_t>(bytes.size()) + 10);
    for (int i = 0; i < 3000; ++i) {
        const int kind = pick(generator);
        const Step step = kind < 5   ? Step{Op::read, kind < 3 ? count(generator) % 16 : count(generator)}
                          : kind < 9 ? Step{Op::moveBy, kind < 7 ? distance(generator) % 16 : distance(generator)}
                                     : Step{Op::moveTo, place(generator)};
        ASSERT_NO_FATAL_FAILURE(model.check(file, step)) << "step " << i;
    }
}

// The player may open a file another program is still writing: the end of
// the bytes read ahead is not taken for the end of the file.
TEST(FileReadAhead, BytesAppendedAfterTheEndWasReachedAreRead)
{
    const auto path = zolftest::writeTempFile({1, 2, 3, 4, 5, 6}, "growing.bin");
    File file(path);
    std::uint8_t got[16] = {};
    ASSERT_EQ(file.read(got, 4), 4);
    ASSERT_EQ(file.read(got, 16), 2);
    ASSERT_EQ(file.read(got, 16), 0);

    std::ofstream(path, std::ios::binary | std::ios::app).write("\x07\x08\x09", 3);
    ASSERT_EQ(file.read(got, 16), 3);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[2], 9);
    EXPECT_EQ(file.position(), 9u);
}

// Memory of which only the last `room` bytes before a page that cannot be
// touched may be written: a system read into it fails once it reaches that
// page, after delivering what fits before it.
class ShortDestination {
public:
    explicit ShortDestination(std::size_t room)
    {
        const std::size_t page = pageSize();
        const std::size_t writable = (room + page - 1) / page * page;
        length = writable + page;
#ifdef _WIN32
        base = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        guarded = base != nullptr && ::VirtualProtect(base + writable, page, PAGE_NOACCESS, &previous);
#else
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
        guarded = base != nullptr && ::mprotect(base + writable, page, PROT_NONE) == 0;
#endif
        start = base == nullptr ? nullptr : base + writable - room;
    }

    ~ShortDestination()
    {
        if (base == nullptr)
            return;
#ifdef _WIN32
        ::VirtualFree(base, 0, MEM_RELEASE);
#else
        ::munmap(base, length);
#endif
    }

    ShortDestination(const ShortDestination&) = delete;
    ShortDestination& operator=(const ShortDestination&) = delete;

    bool ready() const { return guarded; }
    std::uint8_t* data() const { return start; }

private:
    static std::size_t pageSize()
    {
#ifdef _WIN32
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
    }

    std::uint8_t* base = nullptr;
    std::uint8_t* start = nullptr;
    std::size_t length = 0;
    bool guarded = false;
};

#if defined(_WIN32) || defined(ZOLF_QEMU_USER)
// Wine, and qemu's user-mode emulation that runs the arm64 tests, check the
// whole destination before reading and refuse it at once.
constexpr bool systemReadsUpToTheFault = false;
#else
constexpr bool systemReadsUpToTheFault = true;
#endif

struct FaultCase {
    const char* name;
    std::uint32_t readBefore; // bytes read first, which fill the block read ahead
    std::uint32_t room;       // bytes the destination takes before the fault
    bool deliversPart;        // false: the read may also fail before delivering any
};

// A read the system fails after some bytes reports those bytes, and the
// position moves past them: a later read or relative move starts there.
TEST(FileReadAhead, AReadThatFailsPartwayMovesPastTheBytesItDelivered)
{
    const Bytes bytes = scatteredBytes();
    const auto path = zolftest::writeTempFile(bytes, "scattered.bin");
    const FaultCase cases[] = {
        {"the system delivers part, then fails", 0, 100, systemReadsUpToTheFault},
        {"the block delivers part, the system fails on the rest", 1, ReadAhead::capacity - 1, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShortDestination destination(c.room);
        ASSERT_TRUE(destination.ready());
        File file(path);
        std::uint8_t before[ReadAhead::capacity];
        ASSERT_EQ(file.read(before, c.readBefore), static_cast<std::int32_t>(c.readBefore));

        const std::int32_t delivered = file.read(destination.data(), 2 * ReadAhead::capacity);
        // Never 0, which would say that the file ended.
        ASSERT_NE(delivered, 0);
        if (c.deliversPart) {
            ASSERT_GT(delivered, 0);
        }
        ASSERT_LE(delivered, static_cast<std::int32_t>(c.room));
        const std::uint32_t reached = c.readBefore + static_cast<std::uint32_t>(std::max(delivered, 0));
        EXPECT_EQ(file.position(), reached);
        EXPECT_TRUE(std::equal(destination.data(), destination.data() + std::max(delivered, 0),
                               bytes.begin() + c.readBefore));

        std::uint8_t next[4] = {};
        ASSERT_EQ(file.read(next, 4), 4);
        EXPECT_TRUE(std::equal(next, next + 4, bytes.begin() + reached));
        ASSERT_TRUE(file.seek(-3, SeekOrigin::current));
        ASSERT_EQ(file.read(next, 1), 1);
        EXPECT_EQ(next[0], bytes[reached + 1]);
    }
}

} // namespace
