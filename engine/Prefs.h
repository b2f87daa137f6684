#pragma once
// Preference stores: in memory (tests) and one JSON file (desktop).
#include "engine/Services.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class MemoryPrefs : public PreferenceStore {
public:
    using Value = std::variant<int32_t, std::string>;

    int32_t getInt(std::string_view key, int32_t def) const override;
    void setInt(std::string_view key, int32_t value) override;
    std::string getString(std::string_view key, std::string_view def) const override;
    void setString(std::string_view key, std::string_view value) override;
    bool hasKey(std::string_view key) const override;
    std::vector<std::pair<std::string, std::string>> entries() const override;

    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    void clear() { values_.clear(); }

protected:
    // Called after every set; the file store writes through here.
    virtual void changed() {}
    std::map<std::string, Value, std::less<>> values_;
};

// Keeps every value in one JSON file, rewritten on every set by
// write-temp + fsync + rename + fsync(dir), so a crash leaves either the old
// or the new file, never half of one. An unreadable file is moved aside as
// FILE.corrupt-<unix time> and the store starts empty (the game's defaults).
class FilePrefs : public MemoryPrefs {
public:
    FilePrefs(std::string path, Log* log);
    const std::string& path() const { return path_; }
    // The default file of a program: $XDG_DATA_HOME/<app>/prefs.json, else
    // ~/.local/share/<app>/prefs.json.
    static std::string defaultPath(std::string_view app);
    // Test hook: runs after the temporary file is written and synced, before
    // the rename. Throwing from it simulates a crash at that point.
    std::function<void()> beforeRename;

    // Text of the file for a set of values.
    static std::string serialise(const std::map<std::string, Value, std::less<>>& values);

protected:
    void changed() override;

private:
    void load();
    std::string path_;
    Log* log_;
};

}  // namespace engine
