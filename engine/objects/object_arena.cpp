#include "engine/objects/object_arena.h"

#include <new>
#include <utility>

namespace {

using TBlock = std::unique_ptr<std::byte[]>;

// The blocks that arenas of this thread returned. Objects of thread storage
// duration die before static ones, so an arena destroyed late (a static
// store) finds the pool gone and frees its blocks directly.
thread_local bool SparePoolGone = false;
struct TSparePool
{
    std::vector<TBlock> Blocks;
    ~TSparePool() { SparePoolGone = true; }
};
thread_local TSparePool SparePool;

TBlock TakeSpareBlock()
{
    if (SparePoolGone || SparePool.Blocks.empty()) {
        return nullptr;
    }
    TBlock block = std::move(SparePool.Blocks.back());
    SparePool.Blocks.pop_back();
    return block;
}

void KeepSpareBlocks(std::vector<TBlock>& blocks)
{
    if (SparePoolGone) {
        return;
    }
    std::vector<TBlock>& spare = SparePool.Blocks;
    while (!blocks.empty() && spare.size() < TPDFObjectArena::MaxSpareBlocks) {
        spare.push_back(std::move(blocks.back()));
        blocks.pop_back();
    }
}

} // namespace

TPDFObjectArena::~TPDFObjectArena()
{
    ReleaseAll();
}

void* TPDFObjectArena::Allocate(std::size_t size)
{
    const std::size_t sizeClass = SizeClass(size);
    if (FreeCell* cell = freeCells_[sizeClass]) {
        freeCells_[sizeClass] = cell->Next;
        return cell;
    }
    const std::size_t bytes = (sizeClass + 1) * Granule;
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        return CarveFromNewBlock(bytes);
    }
    void* storage = next_;
    next_ += bytes;
    return storage;
}

void* TPDFObjectArena::CarveFromNewBlock(std::size_t bytes)
{
    TBlock block = TakeSpareBlock();
    blocks_.push_back(block ? std::move(block)
                            : std::make_unique_for_overwrite<std::byte[]>(BlockSize));
    next_ = blocks_.back().get() + bytes;
    end_ = blocks_.back().get() + BlockSize;
    return blocks_.back().get();
}

void TPDFObjectArena::Recycle(void* storage, std::size_t size)
{
    const std::size_t sizeClass = SizeClass(size);
    freeCells_[sizeClass] = new (storage) FreeCell{freeCells_[sizeClass]};
}

void* TPDFObjectArena::AllocateBuffer(std::size_t size)
{
    if (size <= MaxObjectSize) {
        return Allocate(size == 0 ? 1 : size);
    }
    void* raw = ::operator new (sizeof(LargeBuffer) + size, std::align_val_t{Granule});
    auto* buffer = new (raw) LargeBuffer{nullptr, largeBuffers_};
    if (largeBuffers_) {
        largeBuffers_->Previous = buffer;
    }
    largeBuffers_ = buffer;
    return buffer + 1;
}

void TPDFObjectArena::RecycleBuffer(void* storage, std::size_t size)
{
    if (size <= MaxObjectSize) {
        Recycle(storage, size == 0 ? 1 : size);
        return;
    }
    LargeBuffer* buffer = static_cast<LargeBuffer*>(storage) - 1;
    (buffer->Previous ? buffer->Previous->Next : largeBuffers_) = buffer->Next;
    if (buffer->Next) {
        buffer->Next->Previous = buffer->Previous;
    }
    ::operator delete (buffer, std::align_val_t{Granule});
}

void TPDFObjectArena::ReleaseLargeBuffers()
{
    while (LargeBuffer* buffer = largeBuffers_) {
        largeBuffers_ = buffer->Next;
        ::operator delete (buffer, std::align_val_t{Granule});
    }
}

void TPDFObjectArena::ReleaseAll()
{
    ReleaseLargeBuffers();
    KeepSpareBlocks(blocks_);
    blocks_.clear();
    next_ = nullptr;
    end_ = nullptr;
    freeCells_.fill(nullptr);
}
