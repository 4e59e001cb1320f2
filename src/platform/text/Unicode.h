#pragma once

#include <string>
#include <string_view>

namespace quorrel::Unicode {

// Canonical composition (NFC) of a UTF-8 text; an ill-formed byte sequence becomes U+FFFD.
std::string nfc(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace quorrel::Unicode
