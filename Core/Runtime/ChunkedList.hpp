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

// A list whose copies share their elements in fixed-size chunks, and the chunks in fixed-size groups. Copying
// costs one pointer per group (a group holds GroupSize chunks: 4,096 elements by default), so it stays a few dozen
// pointers however long a session grows; appending to a copy costs nothing more, and editing an element copies
// only its chunk and its group's table of chunks. Published lists that grow for a whole session use it:
// publishing "the list plus one element" announces a new value without copying the history.
// Not thread-safe, like the values it replaces, with one allowance: a copy may be read on another thread while the
// list it was copied from changes, since a change never touches an element another copy can see.
template <class T, std::size_t ChunkSize = 64, std::size_t GroupSize = 64>
class ChunkedList {
    static_assert(ChunkSize > 0 && GroupSize > 0);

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
        return (*(*groups_[slot / groupSpan])[(slot % groupSpan) / ChunkSize])[slot % ChunkSize];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(T value) {
        const std::size_t slot = offset_ + size_;
        if (slot == groups_.size() * groupSpan) {
            auto group = std::make_shared<Group>();
            group->reserve(GroupSize);
            groups_.push_back(std::move(group));
        }
        const std::size_t chunkInGroup = (slot % groupSpan) / ChunkSize;
        if (slot % ChunkSize == 0) {
            // A new chunk: the group's table ends where this list's chunks end, or it is made to.
            Group& group = ownedLastGroupForAppend(chunkInGroup);
            auto chunk = std::make_shared<Chunk>();
            chunk->reserve(ChunkSize);
            group.push_back(std::move(chunk));
        }
        Chunk& last = ownedLastChunkForAppend(slot);
        last.push_back(std::move(value));
        ++size_;
    }

    // The element, writable; its chunk and its group's table stop being shared with other copies.
    T& edit(size_type index) {
        const std::size_t slot = offset_ + index;
        std::shared_ptr<Chunk>& chunk = ownedGroup(slot / groupSpan)[(slot % groupSpan) / ChunkSize];
        if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(copyOfVisible(*chunk, slot - slot % ChunkSize));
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
        const std::size_t wholeGroups = offset_ / groupSpan;
        groups_.erase(groups_.begin(), groups_.begin() + static_cast<std::ptrdiff_t>(wholeGroups));
        offset_ -= wholeGroups * groupSpan;
        // The chunks before the first element are let go, as whole groups are.
        const std::size_t wholeChunks = offset_ / ChunkSize;
        if (wholeChunks > 0 && (*groups_.front())[wholeChunks - 1] != nullptr) {
            Group& first = ownedGroup(0);
            for (std::size_t i = 0; i < wholeChunks; ++i) first[i].reset();
        }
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
        const std::size_t used = offset_ + size_;
        groups_.resize((used + groupSpan - 1) / groupSpan);
        // A table of its own drops the chunks past the end at once; a shared one is copied at the next append.
        std::shared_ptr<Group>& last = groups_.back();
        const std::size_t usedChunks = ((used - 1) % groupSpan) / ChunkSize + 1;
        if (last.use_count() == 1 && last->size() > usedChunks) last->resize(usedChunks);
    }

    void clear() {
        groups_.clear();
        offset_ = 0;
        size_ = 0;
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // Calls visit(begin, end) for each run of positions below both sizes where this list and `other` may hold
    // different elements, in order. Elsewhere the two hold one chunk at the same place, and a change never touches
    // an element another copy can see, so the elements there are the same: a list tells what changed since a copy
    // it kept in steps of groups and chunks, whatever its length.
    template <class Visit>
    void forEachUnsharedRun(const ChunkedList& other, Visit&& visit) const {
        const std::size_t common = std::min(size_, other.size_);
        if (offset_ != other.offset_) {
            if (common > 0) visit(std::size_t{0}, common);
            return;
        }
        std::size_t runStart = common;
        for (std::size_t index = 0; index < common;) {
            const std::size_t slot = offset_ + index;
            const std::size_t groupIndex = slot / groupSpan;
            std::size_t next = 0;
            bool shared = false;
            if (groups_[groupIndex] == other.groups_[groupIndex]) {
                next = (groupIndex + 1) * groupSpan - offset_;
                shared = true;
            } else {
                const std::size_t chunkInGroup = (slot % groupSpan) / ChunkSize;
                shared = (*groups_[groupIndex])[chunkInGroup] == (*other.groups_[groupIndex])[chunkInGroup];
                next = slot - slot % ChunkSize + ChunkSize - offset_;
            }
            if (!shared && runStart == common) runStart = index;
            if (shared && runStart != common) {
                visit(runStart, index);
                runStart = common;
            }
            index = std::min(next, common);
        }
        if (runStart != common) visit(runStart, common);
    }

    friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    using Chunk = std::vector<T>;
    using Group = std::vector<std::shared_ptr<Chunk>>;
    static constexpr std::size_t groupSpan = ChunkSize * GroupSize;

    // The group's table, writable: copied first when another list shares it.
    Group& ownedGroup(std::size_t groupIndex) {
        std::shared_ptr<Group>& group = groups_[groupIndex];
        if (group.use_count() > 1) {
            auto copy = std::make_shared<Group>();
            copy->reserve(GroupSize);
            const std::size_t visible = std::min(group->size(), chunksVisibleIn(groupIndex));
            copy->insert(copy->end(), group->begin(), group->begin() + static_cast<std::ptrdiff_t>(visible));
            group = std::move(copy);
        }
        return *group;
    }

    // How many chunks of the group hold this list's elements.
    std::size_t chunksVisibleIn(std::size_t groupIndex) const {
        const std::size_t end = offset_ + size_;
        const std::size_t groupStart = groupIndex * groupSpan;
        if (end >= groupStart + groupSpan) return GroupSize;
        return (end - groupStart + ChunkSize - 1) / ChunkSize;
    }

    // The last group, ready to take a new chunk at `chunkInGroup`. As with chunks, another copy may share it and
    // may have added chunks past our end: only a table that ends exactly where this list's chunks end grows in
    // place.
    Group& ownedLastGroupForAppend(std::size_t chunkInGroup) {
        std::shared_ptr<Group>& last = groups_.back();
        if (last->size() != chunkInGroup) {
            if (last.use_count() == 1) {
                last->resize(chunkInGroup);
            } else {
                auto copy = std::make_shared<Group>();
                copy->reserve(GroupSize);
                copy->insert(copy->end(), last->begin(), last->begin() + static_cast<std::ptrdiff_t>(chunkInGroup));
                last = std::move(copy);
            }
        }
        return *last;
    }

    // The chunk that takes an element at `slot`. Another copy may share it and may have appended past our end
    // already: only a chunk that ends exactly where this list ends is appended to in place.
    Chunk& ownedLastChunkForAppend(std::size_t slot) {
        const std::size_t groupIndex = slot / groupSpan;
        const std::size_t chunkInGroup = (slot % groupSpan) / ChunkSize;
        std::shared_ptr<Chunk>& chunk = (*groups_[groupIndex])[chunkInGroup];
        if (chunk->size() == slot % ChunkSize) return *chunk;
        if (chunk.use_count() == 1 && groups_[groupIndex].use_count() == 1) {
            chunk->erase(chunk->begin() + static_cast<std::ptrdiff_t>(slot % ChunkSize), chunk->end());
            return *chunk;
        }
        std::shared_ptr<Chunk>& owned = ownedGroup(groupIndex)[chunkInGroup];
        owned = std::make_shared<Chunk>(copyOfVisible(*owned, slot - slot % ChunkSize));
        return *owned;
    }

    // The chunk's elements up to this list's end, with room for a whole chunk; `chunkStart` is its first slot.
    std::vector<T> copyOfVisible(const Chunk& chunk, std::size_t chunkStart) const {
        const std::size_t end = std::min(chunk.size(), offset_ + size_ - chunkStart);
        std::vector<T> copy;
        copy.reserve(ChunkSize);
        copy.insert(copy.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(end));
        return copy;
    }

    std::vector<std::shared_ptr<Group>> groups_;
    std::size_t offset_ = 0;  // leading slots of the first group that are no longer in the list
    std::size_t size_ = 0;
};

}  // namespace lumenvale
