#pragma once
// Sections of the `bench` program. Each file registers its sections with
// BENCH_SECTION(name) { ... } and prints its own figures to stdout.
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Allocations made by the program so far (every operator new).
unsigned long long allocationCount();

struct Section {
    std::string name;
    std::function<void()> run;
};

inline std::vector<Section>& sections() {
    static std::vector<Section> all;
    return all;
}

struct Registrar {
    Registrar(std::string name, std::function<void()> fn) { sections().push_back({std::move(name), std::move(fn)}); }
};

}  // namespace bench

#define BENCH_CAT2(a, b) a##b
#define BENCH_CAT(a, b) BENCH_CAT2(a, b)
#define BENCH_SECTION(NAME)                                                          \
    static void BENCH_CAT(bench_fn_, __LINE__)();                                    \
    static ::bench::Registrar BENCH_CAT(bench_reg_, __LINE__){NAME, &BENCH_CAT(bench_fn_, __LINE__)}; \
    static void BENCH_CAT(bench_fn_, __LINE__)()
