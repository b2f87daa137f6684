#pragma once
// Per-run services: at most one instance of each type per engine, made on
// first use and destroyed with the engine after its scenes, newest first.
// The engine reaches them as engine.service<T>(); any type with a default
// constructor the context can reach (a friend `engine::Context` for a private
// one) will do, from a whole game record to a slot of plain data.
//
// A type gets a small index the first time it is asked for, so a lookup is a
// vector access: no map, no RTTI.
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace engine {

namespace detail {
size_t newServiceIndex();
}  // namespace detail

// The index of service type T, the same for every engine of the process.
template <class T>
size_t serviceIndex() {
    static const size_t index = detail::newServiceIndex();
    return index;
}

class Context {
public:
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { clear(); }

    // The instance of T, made with T() on first use. Asking for T again
    // while its constructor runs throws std::logic_error.
    template <class T>
    T& get() {
        const size_t i = serviceIndex<T>();
        if (i < slots_.size() && slots_[i].ptr) return *static_cast<T*>(slots_[i].ptr);
        return make<T>(i);
    }

    // The instance of T, or nullptr when none was made.
    template <class T>
    T* find() const {
        const size_t i = serviceIndex<T>();
        return i < slots_.size() ? static_cast<T*>(slots_[i].ptr) : nullptr;
    }

    size_t size() const { return order_.size(); }

    // Destroys every instance, the newest first. One made by a destructor
    // meanwhile is destroyed in its turn.
    void clear();

private:
    struct Slot {
        void* ptr = nullptr;
        void (*drop)(void*) = nullptr;
        bool making = false;
    };

    template <class T>
    T& make(size_t i) {
        if (slots_.size() <= i) slots_.resize(i + 1);
        if (slots_[i].making) throw std::logic_error("a service asked for itself while it was being made");
        slots_[i].making = true;
        T* made = nullptr;
        try {
            made = new T();
        } catch (...) {
            slots_[i].making = false;
            throw;
        }
        // The constructor may have made other services (and grown slots_).
        slots_[i] = {made, [](void* p) { delete static_cast<T*>(p); }, false};
        order_.push_back(i);
        return *made;
    }

    std::vector<Slot> slots_;     // by service index
    std::vector<size_t> order_;   // service indices in order of creation
};

}  // namespace engine
