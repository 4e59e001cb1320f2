#pragma once

#include "catalogue/Date.h"
#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorrel {

// A JSON text that does not have the shape a record requires. The sentence names the key.
class DecodingError : public Error {
public:
    using Error::Error;
};

// A value that JSON cannot hold (a number that is not finite). The record is not written.
class EncodingError : public Error {
public:
    using Error::Error;
};

// Strict reading helpers shared by every record: required keys, exact JSON types (a float where
// an integer is required fails, a negative number where an unsigned one is required fails),
// absent or null optionals read as no value, unknown keys ignored.
namespace Json {

// Objects keep their keys sorted (the run record's order).
using Value = nlohmann::json;
// Objects keep their keys in insertion order (records written in field order).
using Ordered = nlohmann::ordered_json;

const Value& require(const Value& object, std::string_view key);
// No value when the key is missing or null.
const Value* optional(const Value& object, std::string_view key);

std::string string(const Value& value, std::string_view what);
bool boolean(const Value& value, std::string_view what);
std::int64_t integer(const Value& value, std::string_view what);
std::uint64_t unsignedInteger(const Value& value, std::string_view what);
double number(const Value& value, std::string_view what);
std::vector<std::string> strings(const Value& value, std::string_view what);
const Value& array(const Value& value, std::string_view what);
const Value& object(const Value& value, std::string_view what);

// Record dates: ISO-8601 UTC with whole seconds.
Value date(Date date);
Date date(const Value& value, std::string_view what);

// File addresses: "file://" and the percent-encoded bytes of the absolute path. Folders get a
// trailing "/" when `isFolder` is true. Reading accepts only absolute file URLs.
std::string fileUrl(const std::filesystem::path& path, bool isFolder = false);
std::optional<std::filesystem::path> parseFileUrl(std::string_view text);
std::filesystem::path path(const Value& value, std::string_view what);

// Parses a whole text; a syntax error becomes a DecodingError.
Value parse(std::string_view text);
// Pretty-printed (4 spaces), keys as stored, "/" never escaped, invalid UTF-8 replaced.
// A number that is not finite (NaN, infinity) would come out as null and make the text
// unreadable as a record, so it throws EncodingError instead.
std::string dump(const Value& value);

// Writes, straight from a record's fields and without building a Value, exactly the text that
// `dump` gives for the Value the same calls describe. The keys of one object must come in
// ascending byte order, the order a Value keeps them in; a key out of order, a value where a
// key is due or an unbalanced end is a programming error (std::logic_error). A number that is
// not finite throws EncodingError, as `dump` does. Not shared between threads.
class Writer {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next member's key; its value follows.
    void key(std::string_view key);

    void string(std::string_view text);
    void integer(std::int64_t number);
    void unsignedInteger(std::uint64_t number);
    void boolean(bool value);
    void number(double number);
    void strings(const std::vector<std::string>& texts);
    // Any value, written as `dump` would write it at this depth.
    void value(const Value& value);

    // Room for `bytes` of text, so that a long record is not copied as it grows.
    void reserve(std::size_t bytes) { m_text.reserve(bytes); }
    // The text once every object and array is closed.
    std::string take();

private:
    struct Level {
        bool isObject = false;
        bool isEmpty = true;
        std::string lastKey;
    };
    void beforeValue();
    void close(bool isObject);
    // "," when `comma`, a line break and the indentation of `depth`.
    void newLine(bool comma, std::size_t depth);
    void quoted(std::string_view text);

    std::string m_text;
    std::vector<Level> m_levels;
    bool m_keyWritten = false;
};

} // namespace Json
} // namespace quorrel
