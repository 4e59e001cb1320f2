/*
 * Answers calls from QML by converting their arguments to the types of the plain helper functions
 * and passing the results straight back. Folder and file URLs go through `pathOf`, which makes an
 * empty text of anything but a local file URL, so the helpers see one form of "no path". Nothing
 * is kept between calls.
 */
#include "app/Screens.h"

#include "app/ByteCount.h"
#include "app/DisplayPath.h"
#include "app/FileRow.h"
#include "app/SetupScreen.h"
#include "app/StartCard.h"
#include "catalogue/Diag.h"
#include "platform/files/UserFolders.h"

#include <chrono>

namespace quorrel {

namespace {

QString pathOf(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

QFont Screens::spaced(const QFont& font, double spacing) const {
    QFont out = font;
    // Absolute spacing is in pixels and replaces whatever letter spacing the font carried; the
    // caller's font is untouched.
    out.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return out;
}

QString Screens::localPath(const QUrl& url) const {
    return pathOf(url);
}

QString Screens::bytes(qint64 count) const {
    return ByteCount::file(count);
}

QString Screens::displayPath(const QUrl& folder) const {
    return DisplayPath::tilde(pathOf(folder), QString::fromStdString(UserFolders::home().string()));
}

QString Screens::folderName(const QUrl& folder) const {
    return DisplayPath::folderName(pathOf(folder));
}

double Screens::setupFill(qint64 done, qint64 total) const {
    return SetupScreen::fill(done, total);
}

QString Screens::setupCaption(qint64 done, qint64 total) const {
    return SetupScreen::caption(done, total);
}

QString Screens::setupButtonTitle(qint64 startBytes) const {
    return SetupScreen::buttonTitle(startBytes);
}

QVariantList Screens::setupRows(qint64 startBytes, qint64 setupBytes) const {
    return SetupScreen::rows(startBytes, setupBytes);
}

bool Screens::copiesFiles(const QUrl& source, const QUrl& outputFolder) const {
    const QString sourcePath = pathOf(source);
    // Without a local source there is nothing to compare, so the answer is no.
    if (sourcePath.isEmpty())
        return false;
    // Left empty, rather than set to an empty path, when no local output folder is given.
    std::optional<std::filesystem::path> output;
    if (!pathOf(outputFolder).isEmpty())
        output = pathOf(outputFolder).toStdString();
    // Home and clock are read at each call, so the answer holds for that moment.
    return StartCard::copiesFiles(sourcePath.toStdString(), output, UserFolders::home(),
                                  std::chrono::system_clock::now());
}

QString Screens::sortLabel(const QUrl& source) const {
    return StartCard::sortLabel(pathOf(source));
}

QString Screens::version() const {
    return QString::fromStdString(Diag::version());
}

QString Screens::nameMarkup(const QString& name, qint64 markStart, qint64 markLength,
                            const QString& elided, const QString& color) const {
    // The two numbers from QML become one range, start first and length second.
    return FileRow::markup(name, {qsizetype(markStart), qsizetype(markLength)}, elided, color);
}

} // namespace quorrel
