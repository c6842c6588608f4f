#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TPDFObject;

// A list of object pointers kept in fixed-size chunks: growing it never
// copies what it holds, so a store of millions of objects does not hold its
// member list twice (and up to twice the room it needs) while the list grows.
class TPDFObjectList
{
public:
    std::size_t Size() const { return size_; }
    TPDFObject* operator[](std::size_t i) const { return chunks_[i / ChunkSize][i % ChunkSize]; }

    // Makes room for n more pointers, so that the next n PushBack calls do not
    // allocate.
    void Reserve(std::size_t n)
    {
        while (chunks_.size() * ChunkSize < size_ + n) {
            chunks_.push_back(std::make_unique_for_overwrite<TPDFObject*[]>(ChunkSize));
        }
    }

    void PushBack(TPDFObject* object)
    {
        if (room_ == 0) {
            StartChunk();
        }
        *tail_++ = object;
        --room_;
        ++size_;
    }

    // Removes item i; later items move down one place.
    void EraseAt(std::size_t i)
    {
        for (; i + 1 < size_; ++i) {
            Put(i, (*this)[i + 1]);
        }
        --size_;
        PlaceTail();
    }

    // Removes the items from place `from` on for which remove(item) holds; the
    // others move down and keep their order.
    template <class Predicate>
    void RemoveFrom(std::size_t from, Predicate remove)
    {
        std::size_t kept = from;
        for (std::size_t i = from; i < size_; ++i) {
            TPDFObject* item = (*this)[i];
            if (!remove(item)) {
                Put(kept++, item);
            }
        }
        size_ = kept;
        PlaceTail();
    }

    // Empties the list and gives back its memory.
    void Clear()
    {
        std::vector<std::unique_ptr<TPDFObject*[]>>().swap(chunks_);
        size_ = 0;
        PlaceTail();
    }

private:
    static constexpr std::size_t ChunkSize = 1024;

    void Put(std::size_t i, TPDFObject* object) { chunks_[i / ChunkSize][i % ChunkSize] = object; }

    // Kept out of PushBack, which is on the path of every object created.
    [[gnu::noinline]] void StartChunk()
    {
        Reserve(1);
        PlaceTail();
    }

    // Points tail_ at the place of item size_ and room_ at the places left in
    // its chunk; none when that chunk is not there yet.
    void PlaceTail()
    {
        if (size_ < chunks_.size() * ChunkSize) {
            tail_ = &chunks_[size_ / ChunkSize][size_ % ChunkSize];
            room_ = ChunkSize - size_ % ChunkSize;
        } else {
            tail_ = nullptr;
            room_ = 0;
        }
    }

    std::vector<std::unique_ptr<TPDFObject*[]>> chunks_;
    std::size_t size_ = 0;
    // Where PushBack puts the next item, and how many fit before the chunk ends.
    TPDFObject** tail_ = nullptr;
    std::size_t room_ = 0;
};
