/*
 * Parses the language files into tables, keeps one of them current and answers text lookups from
 * it. The first SetLanguage() parses all files through Generate(), then switches the table and
 * calls the subscribers. GetString() selects language 0 by itself if none is set, so a lookup can
 * also trigger parsing and notification. Tables are shared pointers, so replacing the set does not
 * destroy the one in use.
 */
#include "services/Localization.h"

#include "engine/Errors.h"

namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\v\f";
    auto b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(space);
    // Both ends are inclusive, hence the + 1: for " ab " b is 1 and e is 2, which gives length 2.
    return s.substr(b, e - b + 1);
}

// "\n" (backslash, n) becomes a line break, left to right.
std::string unescapeLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is; the bounds test keeps
        // s[i + 1] inside the text.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Tokens are unique across instances, so a token never removes another
// subscriber of a later instance.
uint64_t g_nextSubscription = 1;

}  // namespace

Localization::Subscription Localization::subscribeOnLocalize(std::function<void()> callback) {
    // Counting starts at 1, so 0 is never handed out and a holder can use it for "not subscribed".
    Subscription token = g_nextSubscription++;
    onLocalize_.emplace(token, std::move(callback));
    return token;
}

void Localization::unsubscribeOnLocalize(Subscription token) {
    onLocalize_.erase(token);
}

void Localization::parse(std::string_view text, Table& table, std::vector<std::string>* repeated) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break ends at the end of the text; start then becomes size +
        // 1 and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Only the first "=" separates, so "a = b = c" gives the key "a" and the text "b = c".
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(trim(line.substr(0, eq)));
        // Trimmed before the escapes are replaced; the other way round, a line break written at
        // either end of a text would be trimmed off.
        std::string value = unescapeLineBreaks(trim(line.substr(eq + 1)));
        // The key is copied into the table, not moved, because a repeated one is still needed for
        // the list.
        if (!table.emplace(key, std::move(value)).second && repeated) repeated->push_back(std::move(key));
    }
}

void Localization::Generate() {
    // Starts from an empty set, dropping tables of an earlier parse. current_ keeps its old table
    // until SetLanguage() runs again.
    data_.emplace();
    for (const TextAsset& file : languages) {
        auto table = std::make_shared<Table>();
        std::vector<std::string> repeated;
        parse(file.text, *table, &repeated);
        for (auto& key : repeated)
            engine().log("language file '" + file.name + "' repeats the key '" + key + "'; the first entry is kept");
        if (!data_->emplace(file.name, std::move(table)).second)
            engine().log("two language files are named '" + file.name + "'; the first is kept");
    }
}

void Localization::SetLanguage(int id) {
    if (!data_) Generate();
    if (id < 0 || size_t(id) >= languages.size()) return;
    const std::string& name = languages[size_t(id)].name;
    // Tables are found by file name, not by position, so two files with the same name share the
    // first one's table.
    auto it = data_->find(name);
    if (it == data_->end()) throw engine::Missing("no string table for language '" + name + "'");
    // Switched before the callbacks run, so subscribers already read the new texts.
    current_ = it->second;
    // Subscribers may come and go while they are notified: run those present
    // at the start that are still subscribed.
    std::vector<Subscription> tokens;
    tokens.reserve(onLocalize_.size());
    for (auto& s : onLocalize_) tokens.push_back(s.first);
    for (Subscription t : tokens) {
        // Looked up again because an earlier callback may have removed this one. A callback added
        // meanwhile is not in tokens and waits for the next change.
        auto s = onLocalize_.find(t);
        if (s == onLocalize_.end()) continue;
        auto callback = s->second;  // the map may change inside the call
        callback();
    }
}

std::string Localization::GetString(std::string_view key) {
    if (!current_) SetLanguage(0);
    // Still null only when there are no files at all, since SetLanguage(0) then returns without
    // choosing a table.
    if (!current_) throw engine::Missing("no language files to look up '" + std::string(key) + "'");
    auto it = current_->find(key);
    return it == current_->end() ? std::string(key) : it->second;
}

std::string Localization::Get(std::string_view key) {
    Localization* l = Instance();
    if (!l) throw engine::Missing("no Localization to look up '" + std::string(key) + "'");
    return l->GetString(key);
}
