#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// Memory for the objects of one object store and for the entry lists of its
// containers: small pieces are carved from large blocks and recycled per size
// class when one is freed early; everything is returned at once. Runs no
// constructors or destructors itself.
//
// Returned blocks are kept on their thread (up to MaxSpareBlocks) for the next
// arena: a batch of documents then reuses the memory of the previous one
// instead of handing it to the system and faulting it back in page by page.
class TPDFObjectArena
{
public:
    static constexpr std::size_t Granule = 8;
    static constexpr std::size_t MaxObjectSize = 256;

    TPDFObjectArena() = default;
    ~TPDFObjectArena();
    TPDFObjectArena(const TPDFObjectArena&) = delete;
    TPDFObjectArena& operator=(const TPDFObjectArena&) = delete;

    // Storage for size bytes (at most MaxObjectSize), aligned to Granule.
    void* Allocate(std::size_t size);
    // Makes storage from Allocate(size) available again.
    void Recycle(void* storage, std::size_t size);
    // Storage for size bytes of any size, aligned to Granule; small sizes come
    // from the blocks, larger ones from the heap.
    void* AllocateBuffer(std::size_t size);
    // Makes storage from AllocateBuffer(size) available again.
    void RecycleBuffer(void* storage, std::size_t size);
    // Returns every block and buffer; all storage handed out becomes invalid.
    void ReleaseAll();

    static constexpr std::size_t BlockSize = 64 * 1024;
    // Most blocks kept per thread for later arenas (64 MB).
    static constexpr std::size_t MaxSpareBlocks = 1024;

private:
    static constexpr std::size_t ClassCount = MaxObjectSize / Granule;
    struct FreeCell
    {
        FreeCell* Next;
    };
    // Precedes each heap buffer, linking the buffers that are still in use.
    struct alignas(Granule) LargeBuffer
    {
        LargeBuffer* Previous;
        LargeBuffer* Next;
    };
    static std::size_t SizeClass(std::size_t size) { return (size + Granule - 1) / Granule - 1; }
    void* CarveFromNewBlock(std::size_t bytes);
    void ReleaseLargeBuffers();

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::array<FreeCell*, ClassCount> freeCells_{};
    LargeBuffer* largeBuffers_ = nullptr;
};
