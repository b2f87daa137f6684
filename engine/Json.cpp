/*
 * Turns JSON text into a tree of shared nodes and back, and answers typed reads on that tree.
 * Parsing feeds nlohmann's SAX events to Builder, which attaches each value to the innermost open
 * container. The lenient path first runs markBadStrings, whose flags are matched to Builder's
 * events purely by counting, so both sides must count keys and string values in the same order.
 * Handles share nodes, so a set or append on an existing node shows through every handle to it.
 * Bad text, too much nesting and a set or append on the wrong type throw BadData, while a lookup
 * on the wrong type gives an empty node.
 */
#include "engine/Json.h"

#include "engine/Errors.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace engine {

// One plain struct serves every type, and `type` says which of the fields count.
struct Json::Node {
    Type type = Type::Empty;
    bool boolean = false;
    bool isInteger = false;
    // Counts only when isInteger is set; `real` then holds the same value rounded to a double.
    int64_t integer = 0;
    double real = 0;
    std::string text;
    // Kept in insertion order. Single members are never erased, so the positions stored in `index`
    // stay right as the object grows.
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> members;
    std::vector<std::shared_ptr<Node>> items;
    // Member positions by key, made once an object is large enough to need it.
    std::unique_ptr<std::unordered_map<std::string, size_t>> index;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Children are freed here, one level at a time, so a deep tree does not
    // recurse through the destructors.
    ~Node() {
        // Nodes already emptied by the loop below end here, which is what stops the recursion.
        if (members.empty() && items.empty()) return;
        std::vector<std::shared_ptr<Node>> pending;
        auto take = [&pending](Node& n) {
            for (auto& item : n.items) pending.push_back(std::move(item));
            for (auto& member : n.members) pending.push_back(std::move(member.second));
            n.items.clear();
            n.members.clear();
        };
        take(*this);
        while (!pending.empty()) {
            // Held in a local because take() pushes onto `pending` and may move its storage.
            std::shared_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            // A count of 1 means this pointer is the last owner. A node still held by a handle or
            // another parent keeps its children and is merely released.
            if (n && n.use_count() == 1) take(*n);
        }
    }
};

namespace {

constexpr size_t kIndexFrom = 16;  // members scanned in order below this

std::shared_ptr<Json::Node> makeNode(Json::Type t) {
    auto n = std::make_shared<Json::Node>();
    n->type = t;
    return n;
}

// Position of a member, or npos.
size_t findMember(Json::Node& n, std::string_view key) {
    if (!n.index) {
        // An object of 15 members is scanned; at 16 the next lookup builds the index. Because
        // lookups build it, reading through a const Json can still write to the node.
        if (n.members.size() < kIndexFrom) {
            for (size_t i = 0; i < n.members.size(); ++i)
                if (n.members[i].first == key) return i;
            return std::string::npos;
        }
        n.index = std::make_unique<std::unordered_map<std::string, size_t>>();
        // Twice the present size leaves room for later members before a rehash.
        n.index->reserve(n.members.size() * 2);
        for (size_t i = 0; i < n.members.size(); ++i) n.index->emplace(n.members[i].first, i);
    }
    auto it = n.index->find(std::string(key));
    return it == n.index->end() ? std::string::npos : it->second;
}

// Sets a member: a known key keeps its place and takes the new value.
void setMember(Json::Node& n, std::string_view key, std::shared_ptr<Json::Node> child) {
    size_t at = findMember(n, key);
    if (at != std::string::npos) {
        n.members[at].second = std::move(child);
        return;
    }
    // The size before the append is the position the new member is about to take: with 16 members
    // it is 16. Without an index nothing is recorded, as a later build reads all members anyway.
    if (n.index) n.index->emplace(std::string(key), n.members.size());
    n.members.emplace_back(std::string(key), std::move(child));
}

// Builds nodes from nlohmann's parse events, refusing nesting past the bound.
// Strings flagged in `badStrings` (by their order in the text) are dropped
// with the member or entry that holds them.
class Builder {
public:
    using J = nlohmann::ordered_json;
    // A null pointer means every string is kept. The vector is borrowed and must outlive the
    // parse.
    explicit Builder(const std::vector<bool>* badStrings) : bad_(badStrings) {}

    std::shared_ptr<Json::Node> root;
    bool tooDeep = false;

    bool null() { return put(makeNode(Json::Type::Null)); }
    bool boolean(bool v) {
        auto n = makeNode(Json::Type::Bool);
        n->boolean = v;
        return put(std::move(n));
    }
    bool number_integer(J::number_integer_t v) { return put(integer(v)); }
    bool number_unsigned(J::number_unsigned_t v) {
        // Values past the int64 range stick at its top: 9223372036854775808 is stored as
        // 9223372036854775807.
        return put(integer(v > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : int64_t(v)));
    }
    bool number_float(J::number_float_t v, const J::string_t&) {
        // isInteger stays false even for 1.0; numberText still prints such a value as "1".
        auto n = makeNode(Json::Type::Number);
        n->real = v;
        return put(std::move(n));
    }
    bool string(J::string_t& v) {
        // Asked for every string, also inside dropped containers, or the count would slip against
        // the flags.
        if (nextBad()) {
            if (stack_.empty()) return false;  // the whole text is that string
            // The null still goes through put so that keepNext uses up a pending dropNext_.
            return put(nullptr);
        }
        auto n = makeNode(Json::Type::String);
        n->text = std::move(v);
        return put(std::move(n));
    }
    bool binary(J::binary_t&) { return false; }
    bool start_object(size_t) { return open(Json::Type::Object); }
    bool start_array(size_t) { return open(Json::Type::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(J::string_t& k) {
        // Remembers the verdict for the one value that follows; a string value after it takes its
        // own number in the count.
        dropNext_ = nextBad();
        key_ = std::move(k);
        return true;
    }
    // Returning false makes sax_parse report failure instead of throwing, so build can raise
    // BadData itself.
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    static std::shared_ptr<Json::Node> integer(int64_t v) {
        auto n = makeNode(Json::Type::Number);
        n->isInteger = true;
        n->integer = v;
        n->real = double(v);
        return n;
    }
    bool nextBad() {
        size_t i = strings_++;
        return bad_ && i < bad_->size() && (*bad_)[i];
    }
    // Whether the value that starts now is kept; a dropped container's
    // contents are parsed and dropped with it.
    bool keepNext() {
        bool keep = stack_.empty() || (!dropNext_ && stack_.back());
        // The flag covers one value only, so it is cleared whether or not that value is kept.
        dropNext_ = false;
        return keep;
    }
    // Attaches a finished value to the open container (or makes it the root).
    bool put(std::shared_ptr<Json::Node> n) {
        if (stack_.empty()) {
            root = std::move(n);
            return true;
        }
        // keepNext must run before the null test. Otherwise, in an array holding an object whose
        // key and value are both bad, the flag would outlive the object and drop the next array
        // entry too.
        if (!keepNext() || !n) return true;
        Json::Node& parent = *stack_.back();
        if (parent.type == Json::Type::Array)
            parent.items.push_back(std::move(n));
        else
            setMember(parent, key_, std::move(n));
        return true;
    }
    bool open(Json::Type t) {
        // Dropped containers are on the stack as well, so they count towards the bound: 512 may be
        // open, and the 513th stops the parse.
        if (stack_.size() >= size_t(Json::kMaxDepth)) {
            tooDeep = true;
            return false;
        }
        if (!stack_.empty() && (dropNext_ || !stack_.back())) {
            dropNext_ = false;
            // The null entry keeps the stack in step with close() and marks everything inside as
            // dropped.
            stack_.push_back(nullptr);
            return true;
        }
        auto n = makeNode(t);
        Json::Node* raw = n.get();
        // Attached before its contents are read, while key_ still names it; keys inside will
        // overwrite key_. The raw pointer stays good because the parent or root now owns the node,
        // and a repeated key can replace it only after it has closed.
        put(std::move(n));
        stack_.push_back(raw);
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    const std::vector<bool>* bad_;
    size_t strings_ = 0;
    bool dropNext_ = false;
    std::string key_;
    std::vector<Json::Node*> stack_;  // open containers; null for a dropped one
};

std::shared_ptr<Json::Node> build(std::string_view text, std::string_view shown, const std::vector<bool>* badStrings) {
    Builder b(badStrings);
    bool ok = nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &b);
    // Tested first, since refusing the depth also makes sax_parse return false and would be
    // reported as text that is not JSON.
    if (b.tooDeep) throw BadData("JSON nested deeper than " + std::to_string(Json::kMaxDepth) + " levels");
    // `shown` is the caller's own text, so the message quotes its first 60 bytes rather than the
    // repaired copy.
    if (!ok || !b.root) throw BadData("not JSON: " + std::string(shown.substr(0, 60)));
    return std::move(b.root);
}

// Length of the UTF-8 sequence at s[i] when it is well formed, else 0.
size_t utf8Length(std::string_view s, size_t i) {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the
    // end of the text counts as malformed.
    auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned c = byte(i);
    auto cont = [&](size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. C3 A9 gives 2.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned c1 = byte(i + 1);
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
        // surrogate.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned c1 = byte(i + 1);
        // The same for four bytes: F0 needs at least 90, and F4 at most 8F to stay within
        // U+10FFFF.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// Marks, in text order, the string literals holding bytes that are not UTF-8,
// and gives the text with those bytes replaced so the parser accepts it.
// Only string contents change, so text that is not JSON stays not JSON.
std::vector<bool> markBadStrings(std::string_view text, std::string& repaired) {
    std::vector<bool> bad;
    bool inString = false;
    // Everything before this position is already in `repaired`.
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (!inString) {
            if (c == '"') {
                inString = true;
                // One flag for each opening quote, keys and values alike, which is the numbering
                // Builder::nextBad follows.
                bad.push_back(false);
            }
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            // Steps over the escaped byte too, so \" does not end the string. A backslash at the
            // very end carries i past the size, which ends the loop.
            i += 2;
        } else if (size_t n = utf8Length(text, i)) {
            i += n;
        } else {
            bad.back() = true;
            repaired.append(text.data() + copied, i - copied);
            // Each bad byte becomes one '?' and scanning resumes at the next byte, so the bytes a,
            // FF, b become "a?b".
            repaired += '?';
            copied = ++i;
        }
    }
    // A replacement always leaves `copied` above 0. An empty result tells parseLenient that the
    // text can be parsed as it stands, even if it holds strings.
    if (copied == 0) return {};
    repaired.append(text.data() + copied, text.size() - copied);
    return bad;
}

std::string numberText(const Json::Node& n) {
    if (n.isInteger) return std::to_string(n.integer);
    // Whole values print without a fraction: 3.0 gives "3", while 2.5 goes to the library below.
    // Under 1e15 a double holds whole numbers exactly and the cast fits int64.
    if (std::isfinite(n.real) && n.real == std::floor(n.real) && std::fabs(n.real) < 1e15)
        return std::to_string(int64_t(n.real));
    return nlohmann::ordered_json(n.real).dump();
}

void dumpNode(const Json::Node* n, std::string& out, int depth) {
    using T = Json::Type;
    if (!n) return;
    // The outermost container has depth 0, so 512 levels pass and the 513th throws, matching
    // Builder::open. This is also what ends the walk through a node that contains itself.
    if ((n->type == T::Array || n->type == T::Object) && depth >= Json::kMaxDepth)
        throw BadData("JSON nested deeper than " + std::to_string(Json::kMaxDepth) + " levels");
    switch (n->type) {
        case T::Empty: out += "null"; break;
        case T::Null: out += "null"; break;
        case T::Bool: out += n->boolean ? "true" : "false"; break;
        case T::Number: out += numberText(*n); break;
        case T::String: out += nlohmann::ordered_json(n->text).dump(); break;
        case T::Array:
            out += '[';
            for (size_t i = 0; i < n->items.size(); ++i) {
                if (i) out += ',';
                dumpNode(n->items[i].get(), out, depth + 1);
            }
            out += ']';
            break;
        case T::Object:
            out += '{';
            for (size_t i = 0; i < n->members.size(); ++i) {
                if (i) out += ',';
                out += nlohmann::ordered_json(n->members[i].first).dump();
                out += ':';
                dumpNode(n->members[i].second.get(), out, depth + 1);
            }
            out += '}';
            break;
    }
}

// Drops the fraction towards zero: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647. NaN and
// both infinities give 0. The limits are tested before the cast because converting an out-of-range
// double is undefined.
int32_t clampInt(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::trunc(v);
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

bool parseDecimal(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes a minus sign but no plus sign, so a plus is skipped by hand; a lone "+"
    // then fails.
    if (*b == '+') ++b;
    if (b == e) return false;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // Trailing characters fail as well, so "12px" is refused. `out` is written only on success.
    if (ec != std::errc() || p != e) return false;
    out = v;
    return true;
}

Json::Json() : node_(nullptr) {}

Json Json::parse(std::string_view text) { return Json(build(text, text, nullptr)); }

Json Json::parseLenient(std::string_view text) {
    std::string repaired;
    std::vector<bool> bad = markBadStrings(text, repaired);
    if (bad.empty()) return parse(text);
    // The repaired text only has to get through the parser: a flagged string is dropped, so its
    // '?' characters never reach a node. An object with a bad value under "a" and 1 under "b"
    // keeps just "b".
    return Json(build(repaired, text, &bad));
}

Json Json::object() { return Json(makeNode(Type::Object)); }
Json Json::array() { return Json(makeNode(Type::Array)); }
Json Json::number(int64_t value) {
    auto n = makeNode(Type::Number);
    // Marks the value for exact printing: 9007199254740993 would lose its last digit as a double.
    n->isInteger = true;
    n->integer = value;
    n->real = double(value);
    return Json(n);
}
Json Json::number(double value) {
    auto n = makeNode(Type::Number);
    n->real = value;
    return Json(n);
}
Json Json::string(std::string value) {
    auto n = makeNode(Type::String);
    n->text = std::move(value);
    return Json(n);
}
Json Json::boolean(bool value) {
    auto n = makeNode(Type::Bool);
    n->boolean = value;
    return Json(n);
}

Json::Type Json::type() const { return node_ ? node_->type : Type::Empty; }

// A hit shares the member's node, so changes through the result reach the tree. A miss gives a
// loose handle: calling set on it makes a new object that the parent never sees.
Json Json::operator[](std::string_view key) const {
    if (!node_ || node_->type != Type::Object) return Json();
    size_t at = findMember(*node_, key);
    return at == std::string::npos ? Json() : Json(node_->members[at].second);
}

Json Json::operator[](size_t index) const {
    if (!node_ || node_->type != Type::Array || index >= node_->items.size()) return Json();
    return Json(node_->items[index]);
}

// A member whose value is null counts as present, since its type is Null and not Empty.
bool Json::has(std::string_view key) const { return !(*this)[key].isEmpty(); }

int Json::count() const {
    if (!node_) return 0;
    if (node_->type == Type::Array) return int(node_->items.size());
    if (node_->type == Type::Object) return int(node_->members.size());
    return 0;
}

std::vector<std::string> Json::keys() const {
    std::vector<std::string> out;
    if (node_ && node_->type == Type::Object)
        for (auto& m : node_->members) out.push_back(m.first);
    return out;
}

std::vector<std::pair<std::string, Json>> Json::members() const {
    std::vector<std::pair<std::string, Json>> out;
    if (node_ && node_->type == Type::Object) {
        out.reserve(node_->members.size());
        // The list is a snapshot but its handles share the nodes: a member added later is missing
        // from it, while a change inside a listed object shows.
        for (auto& m : node_->members) out.emplace_back(m.first, Json(m.second));
    }
    return out;
}

std::string Json::asString() const {
    if (!node_) return "";
    switch (node_->type) {
        case Type::Empty: return "";
        case Type::Null: return "null";
        case Type::Bool: return node_->boolean ? "true" : "false";
        case Type::Number: return numberText(*node_);
        case Type::String: return node_->text;
        default: return dump();
    }
}

int32_t Json::asInt() const {
    if (!node_) return 0;
    // Going through double cannot spoil an int64, because values too large for it to hold exactly
    // lie far outside int32 and are clamped anyway.
    if (node_->type == Type::Number) return node_->isInteger ? clampInt(double(node_->integer)) : clampInt(node_->real);
    if (node_->type == Type::String) {
        std::string_view t = node_->text;
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        int32_t v = 0;
        // The text must be a whole integer once trimmed: " 42 " gives 42, but "12.5" gives 0
        // although the number 12.5 gives 12.
        return parseDecimal(t, v) ? v : 0;
    }
    return 0;
}

double Json::asDouble() const {
    if (!node_) return 0;
    if (node_->type == Type::Number) return node_->isInteger ? double(node_->integer) : node_->real;
    if (node_->type == Type::String) {
        double v = 0;
#if defined(__cpp_lib_to_chars)
        auto [p, ec] = std::from_chars(node_->text.data(), node_->text.data() + node_->text.size(), v);
        return ec == std::errc() ? v : 0;
#else
        // No floating-point from_chars in the web toolchain's libc++.
        const std::string& t = node_->text;
        // strtod would skip leading space and accept a plus sign, which from_chars does not, so
        // both are turned away first.
        if (t.empty() || std::isspace(static_cast<unsigned char>(t[0])) || t[0] == '+') return 0;
        char* end = nullptr;
        v = std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() ? v : 0;
#endif
    }
    return 0;
}

bool Json::asBool() const {
    if (!node_) return false;
    if (node_->type == Type::Bool) return node_->boolean;
    if (node_->type == Type::Number) return asDouble() != 0;
    // The match is exact, so "TRUE" and "1" are false.
    if (node_->type == Type::String) return node_->text == "true";
    return false;
}

void Json::set(std::string_view key, Json value) {
    // Only this handle gets the new node; copies made while it was empty stay empty.
    if (!node_) node_ = makeNode(Type::Object);
    if (node_->type != Type::Object) throw BadData("set on a JSON node that is not an object");
    // An empty value is stored as a Null node. With a null pointer in its place dumpNode would
    // write nothing after the colon.
    setMember(*node_, key, value.node_ ? value.node_ : makeNode(Type::Null));
}

void Json::append(Json value) {
    if (!node_) node_ = makeNode(Type::Array);
    if (node_->type != Type::Array) throw BadData("append on a JSON node that is not an array");
    // As in set, an empty value becomes null, so it still fills a position in the array.
    node_->items.push_back(value.node_ ? value.node_ : makeNode(Type::Null));
}

std::string Json::dump() const {
    std::string out;
    if (!node_) return "null";
    dumpNode(node_.get(), out, 0);
    return out;
}

}  // namespace engine
