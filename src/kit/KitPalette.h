#pragma once

#include "kit/Palette.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The palette for QML, as the singleton `KitPalette` of Quorrel.Kit (QtQuick already has a
// type named Palette, which would shadow it): the named colours, the two
// stops of the ink gradient, and a category's colour pair by its key.
class KitPalette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitPalette)
    QML_SINGLETON
    Q_PROPERTY(QColor ink MEMBER m_ink CONSTANT)
    Q_PROPERTY(QColor paper MEMBER m_paper CONSTANT)
    Q_PROPERTY(QColor inkSoft MEMBER m_inkSoft CONSTANT)
    Q_PROPERTY(QColor inkFaint MEMBER m_inkFaint CONSTANT)
    Q_PROPERTY(QColor line MEMBER m_line CONSTANT)
    Q_PROPERTY(QColor pink MEMBER m_pink CONSTANT)
    Q_PROPERTY(QColor pinkLight MEMBER m_pinkLight CONSTANT)
    Q_PROPERTY(QColor blush MEMBER m_blush CONSTANT)
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT)
    Q_PROPERTY(QColor paperPink MEMBER m_paperPink CONSTANT)
    Q_PROPERTY(QColor lilac MEMBER m_lilac CONSTANT)
    Q_PROPERTY(QColor card MEMBER m_card CONSTANT)
    Q_PROPERTY(QColor shadow MEMBER m_shadow CONSTANT)
    Q_PROPERTY(QColor inkGradientStart MEMBER m_inkGradientStart CONSTANT)
    Q_PROPERTY(QColor inkGradientEnd MEMBER m_inkGradientEnd CONSTANT)

public:
    explicit KitPalette(QObject* parent = nullptr) : QObject(parent) {}

    // A category's strong and light colours by its key ("theme:Food & cafés"); the grey pair
    // for a key that names no category.
    Q_INVOKABLE QColor strongColor(const QString& categoryKey) const {
        return Palette::fromHex(pair(categoryKey).strong);
    }
    Q_INVOKABLE QColor lightColor(const QString& categoryKey) const {
        return Palette::fromHex(pair(categoryKey).light);
    }

private:
    static ColorHexPair pair(const QString& key) {
        const auto category = Category::fromKey(key.toStdString());
        return colorHex(category ? *category : Category::duplicates());
    }

    QColor m_ink = Palette::ink;
    QColor m_paper = Palette::paper;
    QColor m_inkSoft = Palette::inkSoft;
    QColor m_inkFaint = Palette::inkFaint;
    QColor m_line = Palette::line;
    QColor m_pink = Palette::pink;
    QColor m_pinkLight = Palette::pinkLight;
    QColor m_blush = Palette::blush;
    QColor m_accent = Palette::accent;
    QColor m_paperPink = Palette::paperPink;
    QColor m_lilac = Palette::lilac;
    QColor m_card = Palette::card;
    QColor m_shadow = Palette::shadow;
    QColor m_inkGradientStart = Palette::inkGradientStart;
    QColor m_inkGradientEnd = Palette::inkGradientEnd;
};

} // namespace quorrel
