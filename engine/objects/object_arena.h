#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// Memory for the small, fixed-size objects of one object store: carved from
// large blocks, recycled per size class when one object is freed early, and
// returned all at once. Runs no constructors or destructors itself.
class TPDFObjectArena {
 public:
  static constexpr std::size_t Granule = 16;
  static constexpr std::size_t MaxObjectSize = 256;

  TPDFObjectArena() = default;
  TPDFObjectArena(const TPDFObjectArena&) = delete;
  TPDFObjectArena& operator=(const TPDFObjectArena&) = delete;

  // Storage for size bytes (at most MaxObjectSize), aligned to Granule.
  void* Allocate(std::size_t size);
  // Makes storage from Allocate(size) available again.
  void Recycle(void* storage, std::size_t size);
  // Returns every block; all storage handed out becomes invalid.
  void ReleaseAll();

 private:
  static constexpr std::size_t BlockSize = 64 * 1024;
  static constexpr std::size_t ClassCount = MaxObjectSize / Granule;
  struct FreeCell {
    FreeCell* Next;
  };
  static std::size_t SizeClass(std::size_t size) { return (size + Granule - 1) / Granule - 1; }
  void* CarveFromNewBlock(std::size_t bytes);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::array<FreeCell*, ClassCount> freeCells_{};
};
