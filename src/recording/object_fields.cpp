#include "recording/object_fields.h"

namespace recording::detail {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parser's own tree builder, but for one thing: a key that its object
// holds already is noted, with the field it names. The object is a map, and
// the look-up that finds the key is the one that would insert it, so a line
// costs what it costs the parser's builder.
class CQXLineBuilder {
public:
    explicit CQXLineBuilder(Json& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(value); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) {
        open_.push_back(place(Json::value_t::object));
        return true;
    }
    bool key(Json::string_t& key) {
        auto& members = open_.back()->get_ref<Json::object_t&>();
        const auto [member, added] = members.try_emplace(key);
        if (!added && !duplicate_) duplicate_ = fieldOf(key);
        member_ = &member->second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(place(Json::value_t::array));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    std::optional<std::string>& duplicate() { return duplicate_; }

private:
    template <class Value>
    bool add(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }

    template <class Value>
    Json* place(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        if (open_.back()->is_array()) {
            auto& items = open_.back()->get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    // The field of `key` in the innermost open object, named as the
    // reader names fields: keys joined by dots, array items by index.
    std::string fieldOf(const std::string& key) const {
        std::string field;
        for (std::size_t i = 1; i < open_.size(); ++i) {
            const Json& outer = *open_[i - 1];
            if (outer.is_array()) {
                field += "[" + std::to_string(outer.size() - 1) + "]";
                continue;
            }
            for (const auto& item : outer.items()) {
                if (&item.value() == open_[i]) {
                    if (!field.empty()) field += '.';
                    field += item.key();
                    break;
                }
            }
        }
        if (!field.empty()) field += '.';
        return field + key;
    }

    Json& root_;
    std::vector<Json*> open_;  // the objects and arrays not yet closed, outermost first
    Json* member_ = nullptr;   // the value of the key last read
    std::optional<std::string> duplicate_;
};

}  // namespace

Json parseLine(const char* first, const char* last, std::optional<std::string>& duplicate) {
    Json line;
    CQXLineBuilder builder(line);
    Json::sax_parse(first, last, &builder);
    duplicate = std::move(builder.duplicate());
    return line;
}

Bytes bytesFromHex(std::string_view hex, std::size_t line, const std::string& field) {
    if (hex.size() % 2 != 0) fail(line, field, "odd number of hex digits");
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            fail(line, field, "not a hex digit at offset " + std::to_string(high < 0 ? i : i + 1));
        }
        bytes[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

}  // namespace recording::detail
