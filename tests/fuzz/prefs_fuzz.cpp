// The preference file reader: the bytes as the file, read by FilePrefs, one
// key set (a rewrite), and the rewritten file read again. Every value read
// the first time must come back the same; a file moved aside leaves no value.
#include "engine/Prefs.h"
#include "engine/Services.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class NoLog : public engine::Log {
public:
    void write(std::string_view) override {}
};

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/brellows-prefs-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

void fail(const char* what) {
    std::fprintf(stderr, "prefs fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    const std::filesystem::path& dir = folder();
    std::error_code ec;
    for (auto& f : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(f.path(), ec);
    const std::string path = (dir / "prefs.json").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    NoLog log;
    std::vector<std::pair<std::string, std::string>> first;
    {
        engine::FilePrefs p(path, &log);
        first = p.entries();
        bool movedAside = false;
        for (auto& f : std::filesystem::directory_iterator(dir, ec))
            movedAside |= f.path().filename().string().find(".corrupt-") != std::string::npos;
        if (movedAside && !first.empty()) fail("values kept from a file moved aside");
        if (!p.writable()) fail("a regular file refused");
        p.getInt("levelPassed", 0);
        p.getString("playerLanguage", "");
        p.setInt("fuzzProbe", 7);
        first = p.entries();
    }
    engine::FilePrefs again(path, &log);
    if (again.entries() != first) fail("a value changed through a rewrite");
    return 0;
}
