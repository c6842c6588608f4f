#include "engine/objects/object_arena.h"

#include <new>

void* TPDFObjectArena::Allocate(std::size_t size) {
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

void* TPDFObjectArena::CarveFromNewBlock(std::size_t bytes) {
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(BlockSize));
  next_ = blocks_.back().get() + bytes;
  end_ = blocks_.back().get() + BlockSize;
  return blocks_.back().get();
}

void TPDFObjectArena::Recycle(void* storage, std::size_t size) {
  const std::size_t sizeClass = SizeClass(size);
  freeCells_[sizeClass] = new (storage) FreeCell{freeCells_[sizeClass]};
}

void TPDFObjectArena::ReleaseAll() {
  blocks_.clear();
  next_ = nullptr;
  end_ = nullptr;
  freeCells_.fill(nullptr);
}
