#include "catalogue/Json.h"

#include "platform/text/HexDigit.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace quorrel::Json {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view expected) {
    throw DecodingError("The value of \"" + std::string(what) + "\" is not " +
                        std::string(expected) + ".");
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// What a byte begins in a text that `dump` copies as it is: one printable ASCII byte (but the
// quote and the backslash), a well-formed UTF-8 sequence of `length` bytes whose second byte
// lies in [low, high] (the Unicode standard's table of byte sequences), or, with length 0,
// something the serializer escapes or replaces.
struct Lead {
    std::uint8_t length;
    std::uint8_t low;
    std::uint8_t high;
};

constexpr std::array<Lead, 256> leads = [] {
    std::array<Lead, 256> table{};
    const auto set = [&](int first, int last, Lead lead) {
        for (int c = first; c <= last; ++c)
            table[c] = lead;
    };
    set(0x00, 0xff, {0, 0, 0});
    set(0x20, 0x7e, {1, 0, 0});
    set('"', '"', {0, 0, 0});
    set('\\', '\\', {0, 0, 0});
    set(0xc2, 0xdf, {2, 0x80, 0xbf});
    set(0xe0, 0xe0, {3, 0xa0, 0xbf}); // no overlong forms
    set(0xe1, 0xec, {3, 0x80, 0xbf});
    set(0xed, 0xed, {3, 0x80, 0x9f}); // no surrogates
    set(0xee, 0xef, {3, 0x80, 0xbf});
    set(0xf0, 0xf0, {4, 0x90, 0xbf}); // no overlong forms
    set(0xf1, 0xf3, {4, 0x80, 0xbf});
    set(0xf4, 0xf4, {4, 0x80, 0x8f}); // nothing beyond U+10FFFF
    return table;
}();

// True when `dump` copies every byte of the text as it is.
bool isPlain(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        const Lead& lead = leads[*at];
        if (lead.length == 1) { // the common case
            ++at;
            continue;
        }
        if (lead.length < 2 || end - at < lead.length || at[1] < lead.low || at[1] > lead.high)
            return false;
        for (int k = 2; k < lead.length; ++k)
            if ((at[k] & 0xc0) != 0x80)
                return false;
        at += lead.length;
    }
    return true;
}

constexpr std::string_view notFinite = "The record holds a number that cannot be written.";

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

Value date(Date d) {
    return Dates::iso8601(d);
}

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
    } catch (const nlohmann::json::exception&) {
        // A syntax error, or a number too large for a double ("1e400").
        throw DecodingError("The file is not valid JSON.");
    }
}

std::string dump(const Value& value) {
    if (!allFinite(value))
        throw EncodingError(std::string(notFinite));
    return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Writer::newLine(bool comma, std::size_t depth) {
    // A comma, the line break and the indentation of the usual depths in one append.
    static constexpr std::string_view lines = ",\n                                ";
    const std::size_t indent = 4 * depth;
    if (indent + 2 <= lines.size()) {
        m_text.append(lines.data() + (comma ? 0 : 1), (comma ? 2 : 1) + indent);
        return;
    }
    m_text.append(comma ? ",\n" : "\n");
    m_text.append(indent, ' ');
}

void Writer::beforeValue() {
    if (m_levels.empty()) {
        if (!m_text.empty())
            throw std::logic_error("Json::Writer: a second value at the top");
        return;
    }
    Level& level = m_levels.back();
    if (level.isObject) {
        if (!m_keyWritten)
            throw std::logic_error("Json::Writer: a value without a key");
        m_keyWritten = false;
        return;
    }
    newLine(!level.isEmpty, m_levels.size());
    level.isEmpty = false;
}

void Writer::key(std::string_view key) {
    if (m_levels.empty() || !m_levels.back().isObject || m_keyWritten)
        throw std::logic_error("Json::Writer: a key outside an object");
    Level& level = m_levels.back();
    if (!level.isEmpty && !(level.lastKey < key))
        throw std::logic_error("Json::Writer: the key \"" + std::string(key) +
                               "\" is out of order");
    newLine(!level.isEmpty, m_levels.size());
    level.isEmpty = false;
    level.lastKey.assign(key);
    quoted(key);
    m_text.append(": ", 2);
    m_keyWritten = true;
}

void Writer::beginObject() {
    beforeValue();
    m_text += '{';
    m_levels.push_back({true, true, {}});
}

void Writer::beginArray() {
    beforeValue();
    m_text += '[';
    m_levels.push_back({false, true, {}});
}

void Writer::close(bool isObject) {
    if (m_levels.empty() || m_levels.back().isObject != isObject || m_keyWritten)
        throw std::logic_error(isObject ? "Json::Writer: no object to end"
                                        : "Json::Writer: no array to end");
    const bool isEmpty = m_levels.back().isEmpty;
    m_levels.pop_back();
    if (!isEmpty)
        newLine(false, m_levels.size());
    m_text += isObject ? '}' : ']';
}

void Writer::endObject() {
    close(true);
}

void Writer::endArray() {
    close(false);
}

void Writer::quoted(std::string_view text) {
    if (isPlain(text)) {
        m_text += '"';
        m_text += text;
        m_text += '"';
        return;
    }
    // Escapes and replacements: the serializer's own rules, word for word.
    m_text +=
        Value(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Writer::string(std::string_view text) {
    beforeValue();
    quoted(text);
}

void Writer::integer(std::int64_t number) {
    beforeValue();
    char digits[24];
    m_text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void Writer::unsignedInteger(std::uint64_t number) {
    beforeValue();
    char digits[24];
    m_text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void Writer::boolean(bool value) {
    beforeValue();
    m_text += value ? "true" : "false";
}

void Writer::number(double number) {
    if (!std::isfinite(number))
        throw EncodingError(std::string(notFinite));
    beforeValue();
    m_text += Value(number).dump(); // the serializer's shortest form ("0.125", "1.0", "1e-05")
}

void Writer::strings(const std::vector<std::string>& texts) {
    beginArray();
    for (const std::string& text : texts)
        string(text);
    endArray();
}

void Writer::value(const Value& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        beginObject();
        for (const auto& [name, member] : value.items()) {
            key(name);
            this->value(member);
        }
        endObject();
        return;
    case nlohmann::json::value_t::array:
        beginArray();
        for (const Value& element : value)
            this->value(element);
        endArray();
        return;
    case nlohmann::json::value_t::string:
        string(value.get_ref<const std::string&>());
        return;
    case nlohmann::json::value_t::boolean:
        boolean(value.get<bool>());
        return;
    case nlohmann::json::value_t::number_integer:
        integer(value.get<std::int64_t>());
        return;
    case nlohmann::json::value_t::number_unsigned:
        unsignedInteger(value.get<std::uint64_t>());
        return;
    case nlohmann::json::value_t::number_float:
        number(value.get<double>());
        return;
    case nlohmann::json::value_t::null:
        beforeValue();
        m_text += "null";
        return;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    throw std::logic_error("Json::Writer: a value a record never holds");
}

std::string Writer::take() {
    if (!m_levels.empty() || m_keyWritten)
        throw std::logic_error("Json::Writer: an object or array is still open");
    return std::move(m_text);
}

} // namespace quorrel::Json
