// A language file through its parser: every key of the table is trimmed,
// holds no '=' and no line break, and appears in the file; the value of a
// key holds no "\n" escape left over.
#include "services/Localization.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Localization::Table table;
    std::vector<std::string> repeated;
    Localization::parse(text, table, &repeated);
    for (auto& [key, value] : table) {
        constexpr std::string_view space = " \t\r\n\v\f";
        bool ok = key.find_first_of("=\n") == std::string::npos && text.find(key) != std::string_view::npos &&
                  (key.empty() || (space.find(key.front()) == std::string_view::npos &&
                                   space.find(key.back()) == std::string_view::npos));
        if (!ok) {
            std::fprintf(stderr, "language fuzz: bad key '%s'\n", key.c_str());
            std::abort();
        }
        if (value.find("\\n") != std::string::npos) {
            std::fprintf(stderr, "language fuzz: escape left in the value of '%s'\n", key.c_str());
            std::abort();
        }
    }
    // A second parse into the same table repeats every key.
    Localization::Table again = table;
    std::vector<std::string> twice;
    Localization::parse(text, again, &twice);
    if (again.size() != table.size()) std::abort();
    return 0;
}
