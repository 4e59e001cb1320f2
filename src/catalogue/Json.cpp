#include "catalogue/Json.h"

#include "platform/HexDigit.h"

#include <cmath>

namespace quorrel::Json {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view expected) {
    throw DecodingError("The value of \"" + std::string(what) + "\" is not " +
                        std::string(expected) + ".");
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

bool allFinite(const Value& value) {
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value)
            if (!allFinite(element))
                return false;
    }
    return true;
}

} // namespace

const Value& require(const Value& object, std::string_view key) {
    if (!object.is_object())
        throw DecodingError("Expected an object holding \"" + std::string(key) + "\".");
    auto it = object.find(key);
    if (it == object.end())
        throw DecodingError("The key \"" + std::string(key) + "\" is missing.");
    return *it;
}

const Value* optional(const Value& object, std::string_view key) {
    if (!object.is_object())
        throw DecodingError("Expected an object holding \"" + std::string(key) + "\".");
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string string(const Value& value, std::string_view what) {
    if (!value.is_string())
        fail(what, "a text");
    return value.get<std::string>();
}

bool boolean(const Value& value, std::string_view what) {
    if (!value.is_boolean())
        fail(what, "true or false");
    return value.get<bool>();
}

std::int64_t integer(const Value& value, std::string_view what) {
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    fail(what, "an integer");
}

std::uint64_t unsignedInteger(const Value& value, std::string_view what) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    fail(what, "a non-negative integer");
}

double number(const Value& value, std::string_view what) {
    if (!value.is_number())
        fail(what, "a number");
    return value.get<double>();
}

std::vector<std::string> strings(const Value& value, std::string_view what) {
    std::vector<std::string> out;
    for (const auto& element : array(value, what))
        out.push_back(string(element, what));
    return out;
}

const Value& array(const Value& value, std::string_view what) {
    if (!value.is_array())
        fail(what, "a list");
    return value;
}

const Value& object(const Value& value, std::string_view what) {
    if (!value.is_object())
        fail(what, "an object");
    return value;
}

Value date(Date d) { return Dates::iso8601(d); }

Date date(const Value& value, std::string_view what) {
    auto parsed = Dates::parseIso8601(string(value, what));
    if (!parsed)
        fail(what, "a date of the form 2024-01-02T03:04:05Z");
    return *parsed;
}

std::string fileUrl(const std::filesystem::path& path, bool isFolder) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path.native()) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    if (isFolder && (out.empty() || out.back() != '/'))
        out += '/';
    return out;
}

std::optional<std::filesystem::path> parseFileUrl(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (text.substr(0, scheme.size()) != scheme)
        return std::nullopt;
    text.remove_prefix(scheme.size());
    if (text.substr(0, 9) == "localhost")
        text.remove_prefix(9);
    if (text.empty() || text.front() != '/')
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            char byte = static_cast<char>(hi * 16 + lo);
            if (byte == '\0')
                return std::nullopt;
            bytes += byte;
            i += 2;
        } else if (text[i] == '?' || text[i] == '#') {
            return std::nullopt;
        } else {
            bytes += text[i];
        }
    }
    if (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return std::filesystem::path(bytes);
}

std::filesystem::path path(const Value& value, std::string_view what) {
    auto parsed = parseFileUrl(string(value, what));
    if (!parsed)
        fail(what, "a file address");
    return *parsed;
}

Value parse(std::string_view text) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error&) {
        throw DecodingError("The file is not valid JSON.");
    }
}

std::string dump(const Value& value) {
    if (!allFinite(value))
        throw EncodingError("The record holds a number that cannot be written.");
    return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quorrel::Json
