/*
 * Numbers service types process-wide and empties a context, popping and clearing each slot before
 * its instance is destroyed.
 */
#include "engine/Context.h"

#include <atomic>

namespace engine {

namespace detail {
size_t newServiceIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}
}  // namespace detail

void Context::clear() {
    while (!order_.empty()) {
        const size_t i = order_.back();
        order_.pop_back();
        Slot s = slots_[i];
        slots_[i] = {};
        s.drop(s.ptr);
    }
}

}  // namespace engine
