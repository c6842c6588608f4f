#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/objects/object_arena.h"

// A growable list of plain values whose storage comes from an object arena:
// the entry lists of arrays and dictionaries. It owns nothing the arena does
// not free in bulk, so an object holding one needs no destructor call; a
// list dropped early gives its storage back with Free.
// The items are Ts, pointers in some lists, and sizeof(T) is their size.
// NOLINTBEGIN(bugprone-sizeof-expression)
template <class T>
class TPDFArenaList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }

    void PushBack(TPDFObjectArena& arena, T value)
    {
        if (size_ == capacity_) {
            Grow(arena, std::size_t{size_} + 1);
        }
        items_[size_++] = value;
    }

    // Extends the list by count copies of value.
    void Append(TPDFObjectArena& arena, std::size_t count, T value)
    {
        const std::size_t size = std::size_t{size_} + count;
        if (size > capacity_) {
            Grow(arena, size);
        }
        std::fill(items_ + size_, items_ + size, value);
        size_ = static_cast<std::uint32_t>(size);
    }

    // Removes item i; later items move up one place.
    void Erase(std::size_t i)
    {
        std::memmove(items_ + i, items_ + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }

    void Clear() { size_ = 0; }

    // Makes this list a copy of other.
    void Assign(TPDFObjectArena& arena, const TPDFArenaList& other)
    {
        if (&other == this) {
            return;
        }
        if (other.size_ > capacity_) {
            Free(arena);
            Grow(arena, other.size_);
        }
        if (other.size_ != 0) {
            std::memcpy(items_, other.items_, other.size_ * sizeof(T));
        }
        size_ = other.size_;
    }

    // Makes this list a copy of count items, in storage of exactly that size.
    void AssignExact(TPDFObjectArena& arena, const T* items, std::size_t count)
    {
        CheckLength(count);
        Free(arena);
        if (count == 0) {
            return;
        }
        items_ = static_cast<T*>(arena.AllocateBuffer(count * sizeof(T)));
        std::memcpy(items_, items, count * sizeof(T));
        size_ = static_cast<std::uint32_t>(count);
        capacity_ = size_;
    }

    // Returns the storage to the arena and empties the list.
    void Free(TPDFObjectArena& arena)
    {
        if (items_) {
            arena.RecycleBuffer(items_, capacity_ * sizeof(T));
        }
        items_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

private:
    // First capacity of a list: room for the few entries most lists hold.
    static constexpr std::size_t FirstCapacity = 4;

    static void CheckLength(std::size_t length)
    {
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("PDF object list too long");
        }
    }

    void Grow(TPDFObjectArena& arena, std::size_t needed)
    {
        CheckLength(needed);
        const std::size_t capacity =
            std::clamp<std::size_t>(std::max({needed, FirstCapacity, std::size_t{capacity_} * 2}),
                                    needed, std::numeric_limits<std::uint32_t>::max());
        T* items = static_cast<T*>(arena.AllocateBuffer(capacity * sizeof(T)));
        if (size_ != 0) {
            std::memcpy(items, items_, size_ * sizeof(T));
        }
        if (items_) {
            arena.RecycleBuffer(items_, capacity_ * sizeof(T));
        }
        items_ = items;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

    T* items_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};
// NOLINTEND(bugprone-sizeof-expression)
