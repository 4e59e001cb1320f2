#pragma once

#include <QLocale>
#include <QString>

namespace quorrel {

// The two-line sentence typed over a finished sort and how much of it shows at a moment of the
// line's own clock (seconds after its delay).
struct EndLineTyping {
    QString line1;
    QString line2;
    // The coloured first word of line 2 in the bubble style (0 in the close-up style).
    int wordLength = 0;

    static EndLineTyping lines(qint64 files, bool bubble, const QLocale& locale = QLocale());

    struct Shown {
        int k1 = 0;          // characters of line 1
        int k2 = 0;          // characters of line 2
        bool caret1 = false; // the caret after line 1
        bool caret2 = false; // the caret after line 2
        double caretOpacity = 1;
    };
    Shown at(double t) const;
};

} // namespace quorrel
