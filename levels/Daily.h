#pragma once
// Levels of one size, and the seed of a day's levels.
#include "levels/Generator.h"
#include "levels/Level.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brellows::levels {

inline constexpr int kDailySizes[3] = {7, 10, 13};
inline constexpr int kMinSizedSide = 5;
inline constexpr int kMaxSizedSide = 15;

// Whether year-month-day is a date of the Gregorian calendar, years 1..9999.
bool validDate(int year, int month, int day);

// Reads "YYYY-MM-DD" (exactly that form) into a valid date.
bool parseDate(const std::string& text, int* year, int* month, int* day);

// The seed of a day's level of side `size`: FNV-1a 64 (offset basis
// 0xcbf29ce484222325, prime 0x100000001b3) over the bytes of the text
// "brellows-daily-YYYY-MM-DD-NxN", the date zero-padded to 4-2-2 digits and N
// in decimal without padding, e.g. "brellows-daily-2026-01-05-7x7".
uint64_t dailySeed(int year, int month, int day, int size);

// One level of side `size` (kMinSizedSide..kMaxSizedSide) with a proved
// unique solution and `size` - 1..`size` + 1 pairs (more, up to kMaxPairs,
// when the generator's attempts get no lower), the same from `seed` on every build
// (generator V2, which the game uses; another version only for comparing
// them). Tries at most 40 derived seeds: mixSeed(seed + t), t = 0..39.
// Nothing when the size is out of range or every try failed.
std::optional<Level> generateSized(int size, uint64_t seed, GeneratorVersion version = GeneratorVersion::V2);

// The seed of endless level `index` (0, 1, ...) of side `size` from a player's
// base seed: mixSeed(mixSeed(base ^ size) + index). Neighbouring indices give
// unrelated seeds, so the 40 tries of generateSized never overlap between them.
uint64_t endlessSeed(uint64_t base, int size, uint64_t index);

}  // namespace brellows::levels
