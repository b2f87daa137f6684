#pragma once
// Background jobs on one thread of their own (desktop): jobs queue in the
// order started and run one at a time; each answer waits in a main-thread
// queue for poll. Destroying it drops the jobs not yet begun and waits for
// the one that runs.
#include "engine/MainThreadQueue.h"
#include "engine/Services.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace engine {

class ThreadJobs : public BackgroundJobs {
public:
    ThreadJobs();
    ~ThreadJobs() override;
    ThreadJobs(const ThreadJobs&) = delete;
    ThreadJobs& operator=(const ThreadJobs&) = delete;

    void define(std::string_view name, Work work) override;
    void start(std::string_view name, std::string input, Done done) override;
    void poll() override;
    size_t pending() const override;

private:
    struct Job {
        Work work;
        std::string input;
        Done done;
    };
    void loop();

    std::map<std::string, Work, std::less<>> works_;  // main thread only
    mutable std::mutex m_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stop_ = false;
    size_t pending_ = 0;  // main thread only
    MainThreadQueue answers_;
    std::thread thread_;
};

}  // namespace engine
