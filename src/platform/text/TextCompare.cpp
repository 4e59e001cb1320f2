#include "platform/text/TextCompare.h"

#include <cstring>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorrel::TextCompare {
namespace {

// The POSIX locale ("C") tailors collation to code-point order, which is neither
// case-insensitive nor what a file manager shows; it falls back to the root order.
icu::Locale collationLocale() {
    icu::Locale locale = icu::Locale::getDefault();
    const char* name = locale.getName();
    if (std::strcmp(name, "en_US_POSIX") == 0 || std::strcmp(locale.getLanguage(), "c") == 0 ||
        std::strcmp(locale.getLanguage(), "posix") == 0 || locale.isBogus())
        return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(collationLocale(), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!collator)
        return nullptr;
    status = U_ZERO_ERROR;
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

// Built once; compare and getSortKey are const and safe to share between threads.
const icu::Collator* collator() {
    static const icu::Collator* instance = makeCollator().release();
    return instance;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

int localizedStandard(std::string_view a, std::string_view b) {
    const icu::Collator* c = collator();
    if (!c)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result =
        c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string sortKey(std::string_view text) {
    const icu::Collator* c = collator();
    if (!c)
        return std::string(text);
    icu::UnicodeString u = unicode(text);
    std::string key(64, '\0');
    int32_t length =
        c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key ends with a zero byte that plain comparison does not need.
    key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return key;
}

} // namespace quorrel::TextCompare
