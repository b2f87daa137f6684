#pragma once
// Work handed to the main thread: any thread posts, the main thread runs
// what has arrived, in the order it was posted.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    void post(std::function<void()> f) {
        std::lock_guard lock(m_);
        items_.push_back(std::move(f));
    }
    // Takes what has arrived so far; items posted while they run wait for
    // the next call.
    std::vector<std::function<void()>> take() {
        std::lock_guard lock(m_);
        std::vector<std::function<void()>> out;
        out.swap(items_);
        return out;
    }
    size_t size() const {
        std::lock_guard lock(m_);
        return items_.size();
    }
    void clear() {
        std::lock_guard lock(m_);
        items_.clear();
    }

private:
    mutable std::mutex m_;
    std::vector<std::function<void()>> items_;
};

}  // namespace engine
