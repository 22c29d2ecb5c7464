// The field reader: the JSON objects of a recording read key by key, each
// value checked as it is taken. Internal to the recording code.
#pragma once

#include "platform/os.h"
#include "recording/recording_rules.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recording::detail {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// One JSON object of the recording, its keys read by name. Every key it
// holds must be one the format knows: a misspelt optional key would
// otherwise pass unnoticed as its default.
class CQXObjectFields {
public:
    CQXObjectFields(const Json& object, std::size_t line, std::string path, std::initializer_list<const char*> known)
        : object_(object), line_(line), path_(std::move(path)) {
        if (!object.is_object()) fail(line_, path_, "must be an object");
        for (const auto& item : object.items()) {
            const bool listed =
                std::any_of(known.begin(), known.end(), [&item](const char* key) { return item.key() == key; });
            if (!listed) fail(line_, field(item.key()), "unknown key");
        }
    }

    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    std::size_t line() const { return line_; }

    const Json* find(const char* key) const {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    const Json& required(const char* key) const {
        const Json* value = find(key);
        if (value == nullptr) fail(line_, field(key), "missing");
        return *value;
    }

    std::string string(const char* key, const std::string& fallback, bool needed = false) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value == nullptr) return fallback;
        if (!value->is_string()) fail(line_, field(key), "must be a string");
        return value->get<std::string>();
    }

    bool boolean(const char* key, bool fallback) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        if (!value->is_boolean()) fail(line_, field(key), "must be true or false");
        return value->get<bool>();
    }

    // An unsigned JSON number, or a string of "0x" and one to eight hex
    // digits, up to `most`.
    std::uint32_t number(const char* key, std::uint32_t fallback, std::uint32_t most) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        return numberOf(*value, field(key), most);
    }

    std::uint32_t numberOf(const Json& value, const std::string& name, std::uint32_t most) const {
        std::uint64_t parsed = 0;
        if (value.is_number_unsigned()) {
            parsed = value.get<std::uint64_t>();
        } else if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            const bool prefixed =
                text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            const char* digits = text.data() + 2;
            const char* end = text.data() + text.size();
            const auto [stop, error] = prefixed ? std::from_chars(digits, end, parsed, 16)
                                                : std::from_chars_result{digits, std::errc::invalid_argument};
            if (error != std::errc{} || stop != end) fail(line_, name, "must be a number or a \"0x\" hex string");
        } else {
            fail(line_, name, "must be a number or a \"0x\" hex string");
        }
        if (parsed > most) fail(line_, name, "out of range: at most " + std::to_string(most));
        return static_cast<std::uint32_t>(parsed);
    }

    os::Rect rect(const char* key, bool needed) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value == nullptr) return os::Rect{0, 0, 0, 0};
        const auto fitsInt32 = [](const Json& edge) {
            if (edge.is_number_unsigned()) return edge.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
            if (!edge.is_number_integer()) return false;
            const auto v = edge.get<std::int64_t>();
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
        };
        const bool fourIntegers =
            value->is_array() && value->size() == 4 && std::all_of(value->begin(), value->end(), fitsInt32);
        if (!fourIntegers) fail(line_, field(key), "must be [left, top, right, bottom], 32-bit integers");
        const auto edge = [value](std::size_t i) { return static_cast<std::int32_t>((*value)[i].get<std::int64_t>()); };
        return os::Rect{edge(0), edge(1), edge(2), edge(3)};
    }

    const Json* array(const char* key, bool needed) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value != nullptr && !value->is_array()) fail(line_, field(key), "must be an array");
        return value;
    }

private:
    const Json& object_;
    std::size_t line_;
    std::string path_;
};

// One line of a recording as JSON. Throws what Json::parse throws for text
// that is not JSON (parse_error) or a number it cannot hold (out_of_range).
// The parser keeps the last value of a key written twice and says nothing;
// `duplicate` is given the field of the first key that an object of the
// line holds twice ("monitors[0].rect"), so that the caller can refuse it.
Json parseLine(const char* first, const char* last, std::optional<std::string>& duplicate);

// Report bytes and registry data: hex digits two per byte, either case, no
// separators.
Bytes bytesFromHex(std::string_view hex, std::size_t line, const std::string& field);

}  // namespace recording::detail
