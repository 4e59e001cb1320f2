/*
 * Builds the wording and numbers of the setup screen from byte counts passed in on each call.
 * Nothing is kept between calls, so the functions can be called in any order, and sizes go through
 * one formatter so the button, the caption and the rows agree.
 */
#include "app/SetupScreen.h"

#include "app/ByteCount.h"

#include <QVariantMap>
#include <algorithm>

namespace quorrel::SetupScreen {

double fill(qint64 done, qint64 total) {
    // Both sides become doubles first, as integer division would give 0 until the end. 30 of 120
    // gives 0.25; 5 of 0 gives 5 / 1, clamped to 1.
    const double share = double(done) / double(std::max<qint64>(total, 1));
    return std::clamp(share, 0.0, 1.0);
}

QString caption(qint64 done, qint64 total) {
    return ByteCount::file(done) + QStringLiteral(" of ") + ByteCount::file(total) +
           QStringLiteral(" \u00B7 checked with sha256");
}

QString buttonTitle(qint64 startBytes) {
    return QStringLiteral("Download ") + ByteCount::file(startBytes) + QStringLiteral(" and start");
}

QVariantList rows(qint64 startBytes, qint64 setupBytes) {
    auto row = [](const char* title, const char* detail, const QString& size) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("detail"), QString::fromUtf8(detail)},
                           {QStringLiteral("size"), size}};
    };
    QVariantList out;
    out.push_back(
        row("Sorting model", "CLIP \u00B7 you can sort right after", ByteCount::file(startBytes)));
    // A size of 0 or below leaves this row out, so the list has two or three rows.
    if (setupBytes > 0)
        out.push_back(row("Speech model", "Whisper, in the background: words for clips that talk",
                          ByteCount::file(setupBytes)));
    out.push_back(row("Quick mode on this computer", "same folders, shorter names", QString()));
    return out;
}

} // namespace quorrel::SetupScreen
