#pragma once
// JSON nodes with reference semantics: copying a Json copies the handle, so a
// node put into an object or array is the same node, not a copy. Parsing goes
// through nlohmann's event parser (iterative, so the depth bound below is the
// only limit); lookups of a missing key or position yield an empty node whose
// text is "" and whose integer is 0.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Json {
public:
    enum class Type { Empty, Null, Bool, Number, String, Array, Object };

    Json();  // the empty node

    // Arrays and objects nested deeper than this are bad data, for parse and
    // dump alike (a node put inside itself among them); real files nest a few
    // levels.
    static constexpr int kMaxDepth = 512;

    // Throws BadData when the text is not JSON or nests deeper than kMaxDepth.
    // A key given twice keeps its first place and its last value.
    static Json parse(std::string_view text);
    // Like parse, but a string that is not valid UTF-8 is left out with the
    // object member (as key or value) or array entry that holds it.
    static Json parseLenient(std::string_view text);
    static Json object();
    static Json array();
    static Json number(int64_t value);
    static Json number(double value);
    static Json string(std::string value);
    static Json boolean(bool value);

    Type type() const;
    bool isEmpty() const { return type() == Type::Empty; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }

    Json operator[](std::string_view key) const;
    Json operator[](size_t index) const;
    Json operator[](int index) const { return index < 0 ? Json() : (*this)[size_t(index)]; }
    bool has(std::string_view key) const;

    // Entries of an array or object; 0 for anything else.
    int count() const;
    // Keys of an object in insertion order.
    std::vector<std::string> keys() const;
    // Members of an object in insertion order.
    std::vector<std::pair<std::string, Json>> members() const;

    // Value as text: a string's own text, a number in decimal, "true"/"false",
    // "null"; "" for an empty node, and compact JSON for arrays and objects.
    std::string asString() const;
    // A number gives its value (truncated, clamped to int32); a string holding a
    // decimal integer gives that integer; anything else gives 0.
    int32_t asInt() const;
    double asDouble() const;
    bool asBool() const;

    // Sets or appends a key (new keys go last). Turns an empty node into an object.
    void set(std::string_view key, Json value);
    // Appends to an array. Turns an empty node into an array.
    void append(Json value);

    // Compact text: no whitespace, keys in insertion order, integers as digits.
    // Throws BadData past kMaxDepth (a node put inside itself among them).
    std::string dump() const;

    // Same node (identity, not equality).
    bool same(const Json& other) const { return node_ == other.node_; }

    struct Node;

private:
    explicit Json(std::shared_ptr<Node> n) : node_(std::move(n)) {}
    std::shared_ptr<Node> node_;
};

// Parses a whole string as a decimal integer (optional sign, digits only).
// Returns false on anything else or on int32 overflow.
bool parseDecimal(std::string_view text, int32_t& out);

}  // namespace engine
