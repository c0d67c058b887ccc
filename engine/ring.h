#pragma once
// A list that keeps only its newest entries but numbers every entry ever added, so a reader that pages by
// index ("everything since K") keeps working after the oldest were dropped: it learns how many it missed
// and continues from the oldest kept. Long runs (a window left open, an autoplay run) then hold a bounded
// amount of memory however much they log.
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <utility>

namespace engine {

template <class T>
class Ring {
public:
    using const_iterator = typename std::deque<T>::const_iterator;

    explicit Ring(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // Adds `value` as entry next(), dropping the oldest when full; the reference is valid until the next push.
    T& push(T value) {
        if (entries_.size() == capacity_) {
            entries_.pop_front();
            ++first_;
        }
        entries_.push_back(std::move(value));
        return entries_.back();
    }
    // Keeps at most `capacity` entries from now on, dropping the oldest beyond it at once.
    void setCapacity(std::size_t capacity) {
        capacity_ = capacity > 0 ? capacity : 1;
        while (entries_.size() > capacity_) {
            entries_.pop_front();
            ++first_;
        }
    }

    std::size_t capacity() const { return capacity_; }
    // Entries kept.
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The index of the oldest entry kept; as many entries were dropped before it.
    std::size_t first() const { return first_; }
    // The index the next entry will get: how many were ever added.
    std::size_t next() const { return first_ + entries_.size(); }

    // By position among the entries kept, 0 being the oldest kept.
    const T& operator[](std::size_t position) const { return entries_[position]; }
    const T& front() const { return entries_.front(); }
    const T& back() const { return entries_.back(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // The entry of index `index`, or nullptr when it was dropped or is not there yet.
    const T* find(std::size_t index) const {
        return index >= first_ && index < next() ? &entries_[index - first_] : nullptr;
    }

private:
    std::deque<T> entries_;
    std::size_t capacity_;
    std::size_t first_ = 0;
};

} // namespace engine
