/*
 * Formats a time point through ICU, with a formatter built anew on each call.
 */
#include "platform/text/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace quorrel::DateText {

std::string abbreviated(std::chrono::system_clock::time_point moment) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getDefault()));
    // Without a formatter the result is an empty string.
    if (!format)
        return {};
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    icu::UnicodeString text;
    // UDate counts milliseconds since the 1970 epoch, hence the conversion above.
    format->format(static_cast<UDate>(ms), text);
    std::string out;
    return text.toUTF8String(out);
}

} // namespace quorrel::DateText
