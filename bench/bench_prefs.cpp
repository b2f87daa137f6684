// Preference file figures: load and save times by number of keys, and the
// load of a 1 MB file (target: well under 50 ms). Both should grow linearly.
#include "bench/bench.h"
#include "engine/Prefs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A file of `keys` level keys; returns its size in bytes.
size_t writeFile(const std::string& path, int keys) {
    std::map<std::string, engine::MemoryPrefs::Value, std::less<>> values;
    for (int i = 0; i < keys; ++i)
        values["brellow_" + std::to_string(i % 5) + "_" + std::to_string(i)] = int32_t(i % 3);
    std::string text = engine::FilePrefs::serialise(values);
    std::ofstream(path, std::ios::binary) << text;
    return text.size();
}

void measure(const std::string& path, int keys) {
    size_t bytes = writeFile(path, keys);
    auto t0 = Clock::now();
    engine::FilePrefs p(path, nullptr);
    double load = msSince(t0);
    t0 = Clock::now();
    p.setInt("levelPassed", 1);
    double save = msSince(t0);
    std::printf("  %6d keys %8.2f MB  load %8.2f ms  save %8.2f ms  (%zu keys read)\n", keys, double(bytes) / 1e6,
                load, save, p.values().size() - 1);
}

}  // namespace

BENCH_SECTION("prefs") {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("brellows-bench-prefs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.json").string();
    // About 22 bytes a key: 1 MB is some 46k keys.
    int perMb = 0;
    for (size_t bytes = 0; bytes < 1000000; bytes = writeFile(path, perMb += 1000)) {
    }
    for (int keys : {20000, perMb, 80000, 320000}) measure(path, keys);
    fs::remove_all(dir);
}
