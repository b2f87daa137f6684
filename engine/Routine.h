#pragma once
// Timed routines: C++20 coroutines run by the engine on its main thread.
//
//   engine::Routine blink() { co_await engine::wait(0.2f); ...; co_await engine::nextFrame(); }
//   startRoutine(blink());   // runs at once up to its first co_await
//
// A routine belongs to the component that started it and is dropped, without
// running further, when that component's object is destroyed or deactivated.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web toolchain's libc++ keeps the coroutine types in std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstddef>
#include <exception>
#include <utility>

namespace engine {

namespace detail {
// Coroutine frames, kept for reuse by size once freed (per thread).
void* routineFrame(std::size_t n);
void freeRoutineFrame(void* p, std::size_t n) noexcept;
}  // namespace detail

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, SecondsQuietly, NextFrame, EndOfFrame };
        Wait wait = Wait::None;
        double until = 0;       // for Seconds(Quietly): engine time to resume at
        unsigned long long frame = 0;  // frame in which the wait was set
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Starting a routine allocates nothing once one of its size has ended.
        static void* operator new(std::size_t n) { return detail::routineFrame(n); }
        static void operator delete(void* p, std::size_t n) noexcept { detail::freeRoutineFrame(p, n); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_{};
};

namespace detail {
double engineTime();
unsigned long long engineFrame();
}  // namespace detail

struct WaitSeconds {
    float seconds;
    bool quietly = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wait = quietly ? Routine::promise_type::Wait::SecondsQuietly : Routine::promise_type::Wait::Seconds;
        p.until = detail::engineTime() + double(seconds);
        p.frame = detail::engineFrame();
    }
    void await_resume() const noexcept {}
};

struct WaitFrame {
    Routine::promise_type::Wait kind;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().frame = detail::engineFrame();
    }
    void await_resume() const noexcept {}
};

// Resume on the first frame at or after `seconds` from now.
inline WaitSeconds wait(float seconds) { return {seconds}; }
// Resume on the first frame at or after `seconds` from now that runs anyway:
// unlike wait(), this wait neither keeps the engine busy nor wakes a resting
// loop (Engine::busy, nextWake). For checks that are late with no harm; a
// frame stepped at a fixed rate resumes it exactly as wait() would.
inline WaitSeconds waitQuietly(float seconds) { return {seconds, true}; }
// Resume on the next frame, after the frame hooks.
inline WaitFrame nextFrame() { return {Routine::promise_type::Wait::NextFrame}; }
// Resume at the end of this frame, after tweens and before destruction.
inline WaitFrame endOfFrame() { return {Routine::promise_type::Wait::EndOfFrame}; }

}  // namespace engine
