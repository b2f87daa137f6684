#pragma once
// The background job that makes a sized level: "<side> <seed>" (decimal) in,
// its level line out (levels/Daily.h's generateSized, written by formatLevel),
// or "" when the request is not one or no level was found. The same function
// runs on the desktop's job thread and in the browser's level worker
// (app/gen), so both make the same line. Needs nothing but the level library.
#include "levels/Daily.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kGenerateJob = "generate";

inline std::string generateRequest(int side, uint64_t seed) { return std::to_string(side) + " " + std::to_string(seed); }

// Reads "<side> <seed>": both decimal, one space, nothing else.
inline bool readGenerateRequest(std::string_view text, int* side, uint64_t* seed) {
    const size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0 || space + 1 >= text.size()) return false;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + space, *side);
    auto b = std::from_chars(text.data() + space + 1, end, *seed);
    return a.ec == std::errc() && a.ptr == text.data() + space && b.ec == std::errc() && b.ptr == end &&
           text[space + 1] != '-' && text[space + 1] != '+';
}

inline std::string generateJob(const std::string& request) {
    int side = 0;
    uint64_t seed = 0;
    if (!readGenerateRequest(request, &side, &seed)) return {};
    auto level = brellows::levels::generateSized(side, seed);
    return level ? brellows::levels::formatLevel(*level) : std::string();
}
