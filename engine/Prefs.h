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
    void hold() override { ++holds_; }
    void release() override;
    void flush() override;

    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    void clear() { values_.clear(); }

protected:
    // Stores the values: after every set, or once per flush while held.
    virtual void changed() {}
    std::map<std::string, Value, std::less<>> values_;

private:
    void touched();
    int holds_ = 0;
    bool pending_ = false;
};

// Keeps every value in one JSON file, rewritten by write-temp + fsync +
// rename + fsync(dir), so a crash leaves either the old or the new file, never
// half of one; while held, a whole batch of sets is one such rewrite.
// - A missing file is a first run. A file that cannot be read (no permission,
//   an I/O error, not a regular file) is left alone: the store runs on the
//   defaults in memory and never writes over it.
// - A file that is not a JSON object of keys, or is over kMaxBytes, is moved
//   aside as FILE.corrupt-<unix time>[-N] (never over an earlier copy) and the
//   store starts empty (the game's defaults).
// - Within a good file, a value that is neither a number nor a string (a
//   bool, null or array, as a newer version might write) is not read but is
//   written back as it was; a key or string that is not UTF-8 is dropped
//   alone. An object as a value is not this file's format: moved aside.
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

    static constexpr size_t kMaxBytes = size_t(16) << 20;

    // False when the file could not be read and is kept from being replaced.
    bool writable() const { return writable_; }

    // Text of the file for a set of values; `kept` holds values written back
    // as they were read (compact JSON by key), under the values of the same key.
    static std::string serialise(const std::map<std::string, Value, std::less<>>& values,
                                 const std::map<std::string, std::string, std::less<>>& kept = {});

protected:
    void changed() override;

private:
    void load();
    void moveAside(const std::string& why);
    std::string path_;
    Log* log_;
    bool writable_ = true;
    bool failing_ = false;  // the last write failed (logged once per run of failures)
    std::map<std::string, std::string, std::less<>> kept_;
};

}  // namespace engine
