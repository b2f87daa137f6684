#pragma once
// A map from nonzero ids to pointers, made for the engine's registries of
// live objects and components: one flat array, open addressing with linear
// probing, at most half full, so a lookup is usually one cache line. Erasing
// shifts the following entries back (no tombstones), so lookups stay short
// however many ids come and go.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class IdTable {
public:
    // nullptr when the id is not in the table (or is 0).
    T* find(uint64_t id) const {
        if (id == 0 || slots_.empty()) return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.id == id) return s.value;
            if (s.id == 0) return nullptr;
        }
    }
    bool contains(uint64_t id) const { return find(id) != nullptr; }
    // Adds or replaces. The id must not be 0, the value not nullptr.
    void set(uint64_t id, T* value) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.id == id) {
                s.value = value;
                return;
            }
            if (s.id == 0) {
                s = {id, value};
                ++size_;
                return;
            }
        }
    }
    void erase(uint64_t id) {
        if (id == 0 || slots_.empty()) return;
        size_t i = home(id);
        while (slots_[i].id != id) {
            if (slots_[i].id == 0) return;
            i = (i + 1) & mask_;
        }
        // Move back every later entry of the run that may sit at the hole.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].id == 0) break;
            size_t h = home(slots_[j].id);
            // Entry j may move to i when its home is not in (i, j], cyclically.
            bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = {};
        --size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Room for n ids without growing.
    void reserve(size_t n) {
        while (n * 2 > slots_.size()) grow();
    }
    // Empties the table and keeps its room.
    void reset() {
        if (size_ == 0) return;
        for (Slot& s : slots_) s = {};
        size_ = 0;
    }
    void clear() {
        slots_.clear();
        mask_ = 0;
        size_ = 0;
    }

private:
    struct Slot {
        uint64_t id = 0;
        T* value = nullptr;
    };
    // Fibonacci hashing: ids made one after another spread over the table.
    size_t home(uint64_t id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> shift_) & mask_; }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        size_t n = old.empty() ? 64 : old.size() * 2;
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        int bits = 0;
        while ((size_t(1) << bits) < n) ++bits;
        shift_ = 64 - bits;
        size_ = 0;
        for (const Slot& s : old)
            if (s.id) set(s.id, s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 58;
    size_t size_ = 0;
};

}  // namespace engine
