// zolf_host.exe takes its own memory from a heap of its own, not from the C
// runtime's: a test can then leave the C runtime's heap locked, as a thread
// killed inside malloc leaves it, and the host still logs what the plugin
// does next. The other forms of new and delete come down to these.
#include <windows.h>

#include <new>

namespace {

HANDLE hostHeap()
{
    static const HANDLE heap = HeapCreate(0, 0, 0);
    return heap;
}

} // namespace

void* operator new(std::size_t size)
{
    void* block = HeapAlloc(hostHeap(), 0, size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept
{
    if (block != nullptr)
        HeapFree(hostHeap(), 0, block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
