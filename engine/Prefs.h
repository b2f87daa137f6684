#pragma once
// Preference stores: in memory (tests) and one JSON file (desktop).
#include "engine/Services.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    bool failing() const override { return failing_; }
    void keepHighest(std::function<bool(std::string_view key)> isProgress) override {
        progress_ = std::move(isProgress);
    }

    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    void clear() { values_.clear(); }

protected:
    // Stores the values: after every set, or once per flush while held.
    // False when they did not reach storage: they are tried again at the
    // next flush (and the keys set stay `dirty_` until then).
    virtual bool changed() { return true; }
    // Takes a value another writer stored for `key`: kept when this store
    // did not set the key since its last store, or when it is progress and
    // higher; otherwise this store's own value stays. True when it changed.
    bool takeTheirs(const std::string& key, const Value& theirs);

    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;  // set since the last store that reached storage
    bool failing_ = false;

private:
    void touched(std::string_view key);
    void store();
    int holds_ = 0;
    bool pending_ = false;
    std::function<bool(std::string_view)> progress_;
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
//   alone, and so is a member the JSON reader refuses on its own (a number
//   out of range such as 1e400, a lone surrogate escape), logged. An object
//   as a value is kept as written too.
// - Several games may share the file: before each write the file is read
//   again under a lock (FILE.lock) and what another game stored is taken
//   (see MemoryPrefs::takeTheirs), so neither drops what the other won.
// - A write that fails (a full disk) is logged once and tried again at the
//   next flush; `failing()` says so until one succeeds.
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

    // The contents of a file's text; a member that cannot be read alone
    // is dropped and named in `dropped`. Throws BadData for text that is
    // not this file's format.
    struct Contents {
        std::map<std::string, Value, std::less<>> values;
        std::map<std::string, std::string, std::less<>> kept;
        std::vector<std::string> dropped;
    };
    static Contents parse(std::string_view text);

protected:
    bool changed() override;

private:
    void load();
    void takeFromFile();
    bool write();
    void moveAside(const std::string& why);
    std::string path_;
    Log* log_;
    bool writable_ = true;
    std::map<std::string, std::string, std::less<>> kept_;
};

}  // namespace engine
