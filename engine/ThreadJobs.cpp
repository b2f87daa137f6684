/*
 * A queue carries work to one worker thread and a second queue carries results back. start puts
 * the named work and its input on queue_, loop runs it and posts a closure holding the outcome to
 * answers_, and poll runs those closures on its caller's thread. m_ guards queue_ and stop_;
 * works_ and pending_ have no lock, so define, start, poll and pending belong to the main thread.
 */
#include "engine/ThreadJobs.h"

#ifndef __EMSCRIPTEN__
namespace engine {

ThreadJobs::ThreadJobs() : thread_([this] { loop(); }) {}

ThreadJobs::~ThreadJobs() {
    {
        std::lock_guard lock(m_);
        // Set under the lock: otherwise the worker could test the condition, miss the wake-up and
        // sleep on while join waits.
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadJobs::define(std::string_view name, Work work) { works_[std::string(name)] = std::move(work); }

void ThreadJobs::start(std::string_view name, std::string input, Done done) {
    ++pending_;
    auto it = works_.find(name);
    if (it == works_.end()) {
        // Answered at the next poll, as any other job.
        answers_.post([done = std::move(done)] { done(false, "no job named so"); });
        return;
    }
    {
        std::lock_guard lock(m_);
        // The work is copied, so defining the name again leaves queued jobs as they were.
        queue_.push_back({it->second, std::move(input), std::move(done)});
    }
    wake_.notify_one();
}

void ThreadJobs::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        bool ok = true;
        std::string answer;
        try {
            // Runs with the lock released, so start never waits for a long job.
            answer = job.work(job.input);
        } catch (const std::exception& e) {
            ok = false;
            answer = e.what();
        } catch (...) {
            ok = false;
        }
        answers_.post([done = std::move(job.done), ok, answer = std::move(answer)]() mutable {
            done(ok, std::move(answer));
        });
    }
}

void ThreadJobs::poll() {
    // A done call that fails does not lose the answers after it.
    std::exception_ptr first;
    for (auto& f : answers_.take()) {
        --pending_;
        try {
            f();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

size_t ThreadJobs::pending() const { return pending_; }

}  // namespace engine
#endif
