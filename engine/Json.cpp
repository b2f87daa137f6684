#include "engine/Json.h"

#include "engine/Errors.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

struct Json::Node {
    Type type = Type::Empty;
    bool boolean = false;
    bool isInteger = false;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> members;
    std::vector<std::shared_ptr<Node>> items;
};

namespace {

std::shared_ptr<Json::Node> makeNode(Json::Type t) {
    auto n = std::make_shared<Json::Node>();
    n->type = t;
    return n;
}

std::shared_ptr<Json::Node> convert(const nlohmann::ordered_json& j) {
    using T = Json::Type;
    switch (j.type()) {
        case nlohmann::json::value_t::null: return makeNode(T::Null);
        case nlohmann::json::value_t::boolean: {
            auto n = makeNode(T::Bool);
            n->boolean = j.get<bool>();
            return n;
        }
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: {
            auto n = makeNode(T::Number);
            n->isInteger = true;
            if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
                n->integer = std::numeric_limits<int64_t>::max();
            else
                n->integer = j.get<int64_t>();
            n->real = double(n->integer);
            return n;
        }
        case nlohmann::json::value_t::number_float: {
            auto n = makeNode(T::Number);
            n->real = j.get<double>();
            return n;
        }
        case nlohmann::json::value_t::string: {
            auto n = makeNode(T::String);
            n->text = j.get<std::string>();
            return n;
        }
        case nlohmann::json::value_t::array: {
            auto n = makeNode(T::Array);
            n->items.reserve(j.size());
            for (auto& e : j) n->items.push_back(convert(e));
            return n;
        }
        case nlohmann::json::value_t::object: {
            auto n = makeNode(T::Object);
            n->members.reserve(j.size());
            for (auto it = j.begin(); it != j.end(); ++it) n->members.emplace_back(it.key(), convert(it.value()));
            return n;
        }
        default: return makeNode(T::Empty);
    }
}

std::string numberText(const Json::Node& n) {
    if (n.isInteger) return std::to_string(n.integer);
    if (std::isfinite(n.real) && n.real == std::floor(n.real) && std::fabs(n.real) < 1e15)
        return std::to_string(int64_t(n.real));
    return nlohmann::json(n.real).dump();
}

void dumpNode(const Json::Node* n, std::string& out) {
    using T = Json::Type;
    if (!n) return;
    switch (n->type) {
        case T::Empty: out += "null"; break;
        case T::Null: out += "null"; break;
        case T::Bool: out += n->boolean ? "true" : "false"; break;
        case T::Number: out += numberText(*n); break;
        case T::String: out += nlohmann::json(n->text).dump(); break;
        case T::Array:
            out += '[';
            for (size_t i = 0; i < n->items.size(); ++i) {
                if (i) out += ',';
                dumpNode(n->items[i].get(), out);
            }
            out += ']';
            break;
        case T::Object:
            out += '{';
            for (size_t i = 0; i < n->members.size(); ++i) {
                if (i) out += ',';
                out += nlohmann::json(n->members[i].first).dump();
                out += ':';
                dumpNode(n->members[i].second.get(), out);
            }
            out += '}';
            break;
    }
}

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
    if (*b == '+') ++b;
    if (b == e) return false;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return false;
    out = v;
    return true;
}

Json::Json() : node_(nullptr) {}

Json Json::parse(std::string_view text) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) throw BadData("not JSON: " + std::string(text.substr(0, 60)));
    return Json(convert(j));
}

Json Json::object() { return Json(makeNode(Type::Object)); }
Json Json::array() { return Json(makeNode(Type::Array)); }
Json Json::number(int64_t value) {
    auto n = makeNode(Type::Number);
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

Json Json::operator[](std::string_view key) const {
    if (!node_ || node_->type != Type::Object) return Json();
    for (auto& [k, v] : node_->members)
        if (k == key) return Json(v);
    return Json();
}

Json Json::operator[](size_t index) const {
    if (!node_ || node_->type != Type::Array || index >= node_->items.size()) return Json();
    return Json(node_->items[index]);
}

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
    if (node_->type == Type::Number) return node_->isInteger ? clampInt(double(node_->integer)) : clampInt(node_->real);
    if (node_->type == Type::String) {
        std::string_view t = node_->text;
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        int32_t v = 0;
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
    if (node_->type == Type::String) return node_->text == "true";
    return false;
}

void Json::set(std::string_view key, Json value) {
    if (!node_) node_ = makeNode(Type::Object);
    if (node_->type != Type::Object) throw BadData("set on a JSON node that is not an object");
    auto child = value.node_ ? value.node_ : makeNode(Type::Null);
    for (auto& [k, v] : node_->members)
        if (k == key) {
            v = child;
            return;
        }
    node_->members.emplace_back(std::string(key), child);
}

void Json::append(Json value) {
    if (!node_) node_ = makeNode(Type::Array);
    if (node_->type != Type::Array) throw BadData("append on a JSON node that is not an array");
    node_->items.push_back(value.node_ ? value.node_ : makeNode(Type::Null));
}

std::string Json::dump() const {
    std::string out;
    if (!node_) return "null";
    dumpNode(node_.get(), out);
    return out;
}

}  // namespace engine
