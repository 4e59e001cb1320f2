/*
 * Turns one item into a small square picture. Photos and video frames are scaled to cover a white
 * rounded frame, sound gets drawn bars, and documents go onto a pastel card with a page or icon
 * and a badge. `tilePicture` chooses by kind and falls back to the card when a photo or video
 * gives no image, marking that result as not final. Theme icons are collected beforehand by
 * `themeIcons` and merely looked up while a card is drawn.
 */
#include "scene/TilePictures.h"

#include "analysis/ImageTools.h"
#include "catalogue/FileGroup.h"
#include "platform/documents/PdfReader.h"
#include "platform/media/VideoReader.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorrel::TilePictures {

namespace {

QImage fromRgba(const RgbaImage& picture) {
    if (picture.empty())
        return {};
    // This image borrows the pixels of `picture` without copying. The conversion to another format
    // below allocates its own memory, so the returned image may outlive `picture`.
    QImage wrapped(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                   QImage::Format_RGBA8888);
    return wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage canvas(int side) {
    if (side < 1)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage has undefined contents, so it must be cleared before anything is drawn with
    // transparency around it.
    image.fill(Qt::transparent);
    return image;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    // The radius can go below zero on tiny tiles: at side 5 the inner radius is 0.85 - 1 = -0.15,
    // which is taken as 0.
    path.addRoundedRect(rect, std::max(radius, 0.0), std::max(radius, 0.0));
    return path;
}

// The white tile and its inner square, inset by max(3.5 % of the side, 1).
QRectF paintFrame(QPainter& painter, int side, double& innerRadius) {
    const double s = side;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillPath(rounded(QRectF(0, 0, s, s), 0.17 * s), Qt::white);
    // At side 100 the inset is 3.5 and the inner radius 13.5, so outer and inner corners share
    // their centre at 17. Below 29 pixels the inset stays at 1, which keeps the white border
    // visible.
    const double inset = std::max(0.035 * s, 1.0);
    innerRadius = 0.17 * s - inset;
    return QRectF(inset, inset, s - 2 * inset, s - 2 * inset);
}

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The dot stays, so a key looks like ".pdf". `themeIcons` stores and `documentCard` looks up
    // by this same form. The lambda takes an unsigned char because tolower is undefined for
    // negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A plain page with a folded corner and a few lines, for files the theme has no icon for.
QImage drawnPage(int side) {
    QImage image = canvas(side);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QRectF page(0.2 * s, 0.08 * s, 0.6 * s, 0.84 * s);
    const double fold = 0.18 * s;
    QPainterPath outline;
    outline.moveTo(page.left(), page.top());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.right(), page.bottom());
    outline.lineTo(page.left(), page.bottom());
    outline.closeSubpath();
    painter.fillPath(outline, Qt::white);
    painter.setPen(QPen(QColor(0x6E, 0x2A, 0x50, 90), std::max(1.0, 0.015 * s)));
    painter.drawPath(outline);
    for (int line = 0; line < 4; ++line) {
        // At side 100 the page runs from 8 to 92 and the lines lie at 38, 49, 60 and 71. The
        // fourth stops 20 short of the right edge instead of 8, like the end of a paragraph.
        const double y = page.top() + 0.3 * s + line * 0.11 * s;
        painter.drawLine(QPointF(page.left() + 0.08 * s, y),
                         QPointF(page.right() - (line == 3 ? 0.2 : 0.08) * s, y));
    }
    return image;
}

// A soft shadow of the picture's shape: its silhouette in `colour`, blurred by shrinking and
// growing it again.
QImage shadowOf(const QImage& picture, const QColor& colour, double blur) {
    QImage silhouette = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceIn keeps the alpha already in the image and replaces its colour. The inner scope
        // ends the painter before the silhouette is scaled.
        QPainter painter(&silhouette);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(silhouette.rect(), colour);
    }
    // `blur` is in pixels of the picture. A blur of 10 gives factor 5, so a 200 pixel silhouette
    // shrinks to 40 and grows back. A blur of 2 or less leaves the shape sharp, and the cap of 8
    // limits how coarse it gets.
    const double factor = std::clamp(blur / 2, 1.0, 8.0);
    QImage small = silhouette.scaled(std::max(1, int(silhouette.width() / factor)),
                                     std::max(1, int(silhouette.height() / factor)),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(silhouette.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QImage> videoFrame(const std::filesystem::path& file, int maxSide, double at) {
    try {
        VideoReader reader(file);
        const double duration = reader.duration();
        // A fraction of 0.3 in a 20 second video asks for second 6. A length that is infinite or
        // not a number would give a useless time, so the start is taken.
        const double seconds = std::isfinite(duration) ? at * duration : 0;
        auto frame = reader.frame(seconds, 2.0, maxSide);
        if (frame)
            return fromRgba(*frame);
    } catch (...) {
        // An unreadable video gets the provisional card.
    }
    return std::nullopt;
}

} // namespace

std::string badgeText(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    if (extension.empty())
        extension = "file";
    std::string text;
    for (char c : extension) {
        // The limit is checked before each character: ".torrent" becomes "TORRE". Only the last
        // extension counts, so "a.tar.gz" gives "GZ", and a dot file such as ".bashrc" has no
        // extension and gives "FILE".
        if (text.size() == 5)
            break;
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

QColor pastelFor(const std::filesystem::path& file) {
    switch (fileGroupOf(file)) {
    case FileGroup::documents:
        return QColor(0xA9D4F5);
    case FileGroup::spreadsheets:
        return QColor(0xA8E6CF);
    case FileGroup::slides:
        return QColor(0xFFC3A6);
    case FileGroup::archives:
        return QColor(0xFFE29A);
    case FileGroup::installers:
        return QColor(0xC9B6FF);
    case FileGroup::fonts:
        return QColor(0xE8B4A0);
    case FileGroup::design:
        return QColor(0xFF9EC0);
    // These two groups share the neutral colour after the switch.
    case FileGroup::code:
    case FileGroup::other:
        break;
    }
    return QColor(0xCFC6DA);
}

QImage framedTile(const QImage* image, int side, bool audio) {
    QImage tile = canvas(side);
    if (tile.isNull())
        return tile;
    QPainter painter(&tile);
    double radius = 0;
    const QRectF inner = paintFrame(painter, side, radius);
    painter.setClipPath(rounded(inner, radius));
    if (image != nullptr && !image->isNull()) {
        // The larger ratio makes the image cover the frame. At side 100 the frame is 93 wide, so a
        // 200 x 100 image is scaled by 0.93 to 186 x 93 and the clip cuts 46.5 from its left and
        // right.
        const double scale =
            std::max(inner.width() / image->width(), inner.height() / image->height());
        const QSizeF size(image->width() * scale, image->height() * scale);
        const QRectF target(inner.center().x() - size.width() / 2,
                            inner.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, *image);
    } else if (audio) {
        painter.fillRect(inner, QColor::fromRgbF(0.23f, 0.14f, 0.2f));
        // Seven bars and the six gaps between them make 13 equal units over 60 % of the width.
        // Starting at 20 % leaves the same margin on both sides.
        const double bar = 0.6 * inner.width() / 13;
        const double heights[] = {0.2, 0.45, 0.7, 0.35, 0.85, 0.5, 0.3};
        for (int k = 0; k < 7; ++k) {
            const double h = 0.6 * inner.height() * heights[k];
            painter.fillRect(QRectF(inner.left() + 0.2 * inner.width() + 2 * k * bar,
                                    inner.center().y() - h / 2, bar, h),
                             QColor::fromRgbF(1.0f, 0.56f, 0.7f));
        }
    } else {
        painter.fillRect(inner, QColor::fromRgbF(1.0f, 0.96f, 0.98f));
    }
    return tile;
}

Icons themeIcons(const std::vector<MediaItem>& items, int side) {
    Icons icons;
    // Without a GUI application there are no icons, and the cards fall back to the drawn page.
    if (qGuiApp == nullptr)
        return icons;
    const QMimeDatabase mimes;
    std::unordered_map<std::string, bool> seen;
    for (const MediaItem& item : items) {
        const std::string extension = lowerExtension(item.url);
        // The extension is recorded before the lookup, so one without an icon is not searched for
        // again with the next file.
        if (!seen.emplace(extension, true).second)
            continue;
        // Matches by name alone, without opening the file.
        const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(item.url.string()),
                                                     QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull())
            continue;
        // A QPixmap belongs to the GUI thread, while a QImage may be read from the pool threads,
        // hence the conversion here. Twice the side leaves detail for scaling down.
        QImage image = icon.pixmap(QSize(2 * side, 2 * side)).toImage();
        if (!image.isNull())
            icons.emplace(extension, std::move(image));
    }
    return icons;
}

QImage documentCard(const QImage* image, int side, const std::filesystem::path& file,
                    const Icons& icons) {
    QImage card = canvas(side);
    if (card.isNull())
        return card;
    const double s = side;
    QPainter painter(&card);
    double radius = 0;
    const QRectF inner = paintFrame(painter, side, radius);
    painter.save();
    painter.setClipPath(rounded(inner, radius));
    QColor pastel = pastelFor(file);
    // Partly transparent over the white frame, which makes the card paler than the badge and the
    // picture.
    pastel.setAlphaF(0.55f);
    painter.fillRect(inner, pastel);

    QImage picture;
    if (image != nullptr && !image->isNull()) {
        picture = *image;
    } else if (auto icon = icons.find(lowerExtension(file)); icon != icons.end()) {
        picture = icon->second;
    }
    if (picture.isNull())
        picture = drawnPage(2 * side);
    if (!picture.isNull()) {
        // Leaves room for the badge. At side 100 the area is 65 x 63 and ends at y 72.5, while the
        // badge spans 74.5 to 91.5.
        const QRectF area(inner.left() + 0.14 * s, inner.top() + 0.06 * s, inner.width() - 0.28 * s,
                          inner.height() - 0.30 * s);
        // The smaller ratio keeps the whole picture visible, unlike the cropping in `framedTile`.
        const double scale =
            std::min(area.width() / picture.width(), area.height() / picture.height());
        const QSizeF size(picture.width() * scale, picture.height() * scale);
        const QRectF target(area.center().x() - size.width() / 2,
                            area.center().y() - size.height() / 2, size.width(), size.height());
        // The blur is divided by the scale because the shadow is made at the picture's own size.
        // At side 100 a 200 pixel square is scaled by 0.315, so a blur of about 15.9 there shrinks
        // to the intended 5 on the card.
        const QImage shadow = shadowOf(picture, QColor(0x6E, 0x2A, 0x50, 64), 0.05 * s / scale);
        painter.drawImage(target.translated(0, 0.02 * s), shadow);
        painter.drawImage(target, picture);
    }

    if (qGuiApp == nullptr) { // no font database outside a GUI application
        painter.restore();
        return card;
    }
    const QString label = QString::fromStdString(badgeText(file));
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.13 * s))));
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    const double badgeHeight = 0.17 * s;
    // The width follows the measured text plus 0.12 of the side, which is 6 pixels at each end for
    // side 100.
    const double badgeWidth = 0.12 * s + textWidth;
    const double badgeBottom = inner.bottom() - 0.05 * s;
    const QRectF badge(inner.center().x() - badgeWidth / 2, badgeBottom - badgeHeight, badgeWidth,
                       badgeHeight);
    painter.fillPath(rounded(badge, badgeHeight / 2), QColor(0xC2386F));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Drawing at a point puts the text's baseline there, so it is raised by 0.28 of the badge
    // height to sit in the middle rather than on the lower edge.
    painter.drawText(QPointF(badge.center().x() - textWidth / 2, badgeBottom - 0.28 * badgeHeight),
                     label);
    painter.restore();
    return card;
}

Picture tilePicture(const MediaItem& item, int side, double at, const Icons& icons) {
    switch (item.kind) {
    case MediaKind::photo: {
        auto thumbnail = ImageTools::thumbnail(item.url, 2 * side);
        if (thumbnail) {
            QImage source = fromRgba(*thumbnail);
            QImage tile = framedTile(&source, side, false);
            return {tile, !tile.isNull()};
        }
        // Not final, so that a real thumbnail may still take the card's place.
        return {documentCard(nullptr, side, item.url, icons), false};
    }
    case MediaKind::video: {
        auto frame = videoFrame(item.url, 2 * side, at);
        if (frame) {
            QImage tile = framedTile(&*frame, side, false);
            return {tile, !tile.isNull()};
        }
        return {documentCard(nullptr, side, item.url, icons), false};
    }
    case MediaKind::audio: {
        QImage tile = framedTile(nullptr, side, true);
        return {tile, !tile.isNull()};
    }
    case MediaKind::document:
        break;
    }
    QImage preview;
    // Only PDFs get a page preview. Other files, and PDFs whose first page cannot be read, go on
    // with a null preview and show their icon.
    if (fileGroupOf(item.url) == FileGroup::documents) {
        if (lowerExtension(item.url) == ".pdf")
            if (auto page = PdfReader::firstPage(item.url, 2 * side))
                preview = fromRgba(*page);
    }
    QImage card = documentCard(preview.isNull() ? nullptr : &preview, side, item.url, icons);
    // Final even without a preview, in contrast to the fallback card of a photo or video.
    return {card, !card.isNull()};
}

} // namespace quorrel::TilePictures
