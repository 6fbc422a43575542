#pragma once
#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace lumenvale {

// A list whose copies share their elements in fixed-size chunks. Copying costs one pointer per chunk, appending
// to a copy costs nothing more, and editing an element copies only its chunk. Published lists that grow for a
// whole session use it: publishing "the list plus one element" announces a new value without copying the history.
// Not thread-safe, like the values it replaces.
template <class T, std::size_t ChunkSize = 64>
class ChunkedList {
    static_assert(ChunkSize > 0);

public:
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const ChunkedList* list, std::size_t index) : list_(list), index_(index) {}

        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        reference operator[](difference_type offset) const { return (*list_)[shifted(offset)]; }

        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++index_; return before; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { const_iterator before = *this; --index_; return before; }
        const_iterator& operator+=(difference_type offset) { index_ = shifted(offset); return *this; }
        const_iterator& operator-=(difference_type offset) { index_ = shifted(-offset); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type offset) { return it += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator it) { return it += offset; }
        friend const_iterator operator-(const_iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        std::size_t shifted(difference_type offset) const {
            return static_cast<std::size_t>(static_cast<difference_type>(index_) + offset);
        }

        const ChunkedList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    ChunkedList() = default;
    ChunkedList(std::initializer_list<T> values) { for (const T& value : values) push_back(value); }
    explicit ChunkedList(const std::vector<T>& values) { for (const T& value : values) push_back(value); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_type index) const {
        const std::size_t slot = offset_ + index;
        return (*chunks_[slot / ChunkSize])[slot % ChunkSize];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(T value) {
        const std::size_t slot = offset_ + size_;
        if (slot == chunks_.size() * ChunkSize) {
            auto chunk = std::make_shared<std::vector<T>>();
            chunk->reserve(ChunkSize);
            chunks_.push_back(std::move(chunk));
        }
        std::vector<T>& last = ownedLastChunkForAppend(slot % ChunkSize);
        last.push_back(std::move(value));
        ++size_;
    }

    // The element, writable; its chunk stops being shared with other copies.
    T& edit(size_type index) {
        const std::size_t slot = offset_ + index;
        std::shared_ptr<std::vector<T>>& chunk = chunks_[slot / ChunkSize];
        if (chunk.use_count() > 1) chunk = std::make_shared<std::vector<T>>(copyOfVisible(slot / ChunkSize));
        return (*chunk)[slot % ChunkSize];
    }

    // Removes the first `count` elements (all of them when there are fewer).
    void dropFront(size_type count) {
        count = std::min(count, size_);
        offset_ += count;
        size_ -= count;
        if (size_ == 0) {
            clear();
            return;
        }
        const std::size_t wholeChunks = offset_ / ChunkSize;
        chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(wholeChunks));
        offset_ -= wholeChunks * ChunkSize;
    }

    // Removes the last `count` elements (all of them when there are fewer). Chunks that other copies share keep
    // their elements; the next append to this list copies the shared last chunk instead of writing into it.
    void dropBack(size_type count) {
        count = std::min(count, size_);
        size_ -= count;
        if (size_ == 0) {
            clear();
            return;
        }
        const std::size_t usedChunks = (offset_ + size_ + ChunkSize - 1) / ChunkSize;
        chunks_.resize(usedChunks);
    }

    void clear() {
        chunks_.clear();
        offset_ = 0;
        size_ = 0;
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // The last chunk, ready to take an element at `slot`. Another copy may share it and may have appended past
    // our end already: only a chunk that ends exactly where this list ends is appended to in place.
    std::vector<T>& ownedLastChunkForAppend(std::size_t slot) {
        std::shared_ptr<std::vector<T>>& last = chunks_.back();
        if (last->size() != slot) {
            if (last.use_count() == 1) {
                last->erase(last->begin() + static_cast<std::ptrdiff_t>(slot), last->end());
            } else {
                last = std::make_shared<std::vector<T>>(copyOfVisible(chunks_.size() - 1));
            }
        }
        return *last;
    }

    // The chunk's elements up to this list's end, with room for a whole chunk.
    std::vector<T> copyOfVisible(std::size_t chunkIndex) const {
        const std::vector<T>& chunk = *chunks_[chunkIndex];
        const std::size_t end = std::min(chunk.size(), offset_ + size_ - chunkIndex * ChunkSize);
        std::vector<T> copy;
        copy.reserve(ChunkSize);
        copy.insert(copy.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(end));
        return copy;
    }

    std::vector<std::shared_ptr<std::vector<T>>> chunks_;
    std::size_t offset_ = 0;  // leading slots of the first chunk that are no longer in the list
    std::size_t size_ = 0;
};

}  // namespace lumenvale
