#pragma once
// The string tables of the game's languages (0 English, 1 Spanish) and the
// current one. Put it on a kept object (the "MusicManager" object of the
// first scene) so that it outlives the first scene.
//
// Language file: one entry per line, "key = text". Lines without "=" are
// skipped; key and text are trimmed; "\n" in a text becomes a line break.
#include "services/Singleton.h"
#include "services/TextAsset.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Localization : public Singleton<Localization> {
public:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    Localization() = default;
    // Copies the files and tables, not the subscribers.
    Localization(const Localization& o) : Singleton(o), languages(o.languages), data_(o.data_), current_(o.current_) {}

    // One file per language, indexed by language id; set in the scene.
    std::vector<TextAsset> languages;

    // onLocalize: callbacks run after every language change, in the order
    // they subscribed. The token removes the callback again.
    using Subscription = uint64_t;
    Subscription subscribeOnLocalize(std::function<void()> callback);
    void unsubscribeOnLocalize(Subscription token);
    size_t subscriberCount() const { return onLocalize_.size(); }

    // Parses every file of `languages` into the tables.
    void Generate();
    // Makes language `id` current and notifies the subscribers; an id outside
    // the files changes nothing.
    void SetLanguage(int id);
    // The text of `key` in the current language, or `key` itself. Before any
    // language is set, English is made current first.
    std::string GetString(std::string_view key);
    // GetString on the instance; throws engine::Missing when there is none.
    static std::string Get(std::string_view key);

    // The current table; nullptr until a language is set.
    const Table* CurrentData() const { return current_.get(); }
    // All parsed tables by language name; nullopt until the first parse.
    using Tables = std::unordered_map<std::string, std::shared_ptr<const Table>>;
    const std::optional<Tables>& data() const { return data_; }

    // Adds the entries of one language file to `table` (the first of a
    // repeated key is kept; `repeated` collects the others).
    static void parse(std::string_view text, Table& table, std::vector<std::string>* repeated = nullptr);

private:
    std::optional<Tables> data_;
    std::shared_ptr<const Table> current_;
    std::map<Subscription, std::function<void()>> onLocalize_;  // tokens grow: subscription order
};
