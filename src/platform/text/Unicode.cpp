/*
 * Normalizes and validates UTF-8 with ICU; normalization goes through a UTF-16 copy, while
 * validation walks the bytes directly.
 */
#include "platform/text/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quorrel::Unicode {

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Without a normalizer the text is returned uncomposed, with ill-formed bytes already
    // replaced.
    if (U_FAILURE(status) || !normalizer) {
        std::string out;
        return source.toUTF8String(out);
    }
    icu::UnicodeString normal = normalizer->normalize(source, status);
    std::string out;
    if (U_FAILURE(status))
        return source.toUTF8String(out);
    return normal.toUTF8String(out);
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // Moves `i` past one code point and sets `c` negative when the sequence is ill-formed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace quorrel::Unicode
