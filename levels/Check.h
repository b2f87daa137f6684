#pragma once
// Validation of the five level assets, as run by `brellows-levels check`.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brellows::levels {

// One line per fault, each naming the asset ("brellows/2") and, for a level,
// its 1-based line number. Empty when every asset is fine. `threads` > 1 proves
// uniqueness on that many threads (native builds only).
std::vector<std::string> checkAssets(const std::string& dir, int threads = 1);

// The faults of one level line as shipped content: the shipped format
// (parseLevel), validate's rules and a unique solution. A line without faults
// is also playable (playableLevel in Level.h).
std::vector<std::string> checkLine(const std::string& line);

// Largest level file the tool reads.
inline constexpr size_t kMaxFileBytes = size_t(64) << 20;
// The whole of a level file, at most kMaxFileBytes. nullopt when it cannot be
// opened (`error` left empty), cannot be read or is larger (`error` says which).
std::optional<std::string> readLevelFile(const std::string& file, std::string* error);

}  // namespace brellows::levels
