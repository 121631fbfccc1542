// Decoding a super-frame must not allocate: the storage is made once, at the
// first super-frame, and serves every later one. The test binary counts
// every allocation while a guard is active.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "stream/decoder_handle.h"
#include "tests/support/random_stream.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Allocates with malloc because a new expression here would re-enter the replaced operators
// without end. A request for 0 bytes becomes 1, since malloc(0) may return null, which would be
// taken for exhaustion and throw.
void* countedAllocation(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

// These forms are replaced for the whole binary, so what another thread allocates through them
// while the flag is set counts too. Since the memory comes from malloc, each delete form has to
// end in free.
void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(Decoding, AllocatesNothingAfterTheFirstSuperFrame)
{
    zolftest::RandomStreamOptions options;
    options.superFrames = 4;
    const auto file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "s.wav");
    IReader* handle = nullptr;
    openDecoder(file, 4, 16, 32, &handle);
    ASSERT_NE(handle, nullptr);
    zolftest::Bytes buffer(1 << 16);
    ASSERT_GT(readDecoder(buffer.data(), static_cast<int>(buffer.size()), handle), 0);

    allocations = 0;
    counting = true;
    // Starts at 1 for the read made before counting began, so the 4 expected below is one read for
    // each super-frame.
    int reads = 1;
    while (readDecoder(buffer.data(), static_cast<int>(buffer.size()), handle) > 0)
        ++reads;
    // Going back to the start must reuse the storage as well, so this seek and read are counted.
    seekDecoder(0, handle);
    readDecoder(buffer.data(), static_cast<int>(buffer.size()), handle);
    counting = false;

    EXPECT_EQ(reads, 4);
    EXPECT_EQ(allocations.load(), 0);
    closeDecoder(handle);
}

} // namespace
