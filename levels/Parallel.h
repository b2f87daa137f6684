#pragma once
// Runs `work` on `threads` threads (this one included) and waits for all of
// them; the web build has no threads and runs it once here.
#include <thread>
#include <vector>

namespace brellows::levels {

template <class F>
void runOnThreads(int threads, F&& work) {
#ifdef __EMSCRIPTEN__
    (void)threads;
    work();
#else
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
#endif
}

}  // namespace brellows::levels
