/*
 * Builds the two sentences for a file count and answers, for a given time, how many characters of
 * both are visible and which caret blinks. Nothing is stored between frames: `at` works everything
 * out from the time and the line lengths, so moments can be asked for in any order.
 */
#include "scene/EndLineTyping.h"

#include "scene/SceneCount.h"

#include <algorithm>
#include <cmath>

namespace quorrel {

EndLineTyping EndLineTyping::lines(qint64 files, bool bubble, const QLocale& locale) {
    const bool fr = locale.language() == QLocale::French;
    const QString number = SceneCount::text(files, locale);
    const QString nbsp(QChar(0x00A0));
    EndLineTyping typing;
    if (bubble) {
        const QString word = fr ? QStringLiteral("Rangés") : QStringLiteral("Sorted");
        typing.line1 = number + (fr ? QStringLiteral(" fichiers.") : QStringLiteral(" files."));
        typing.line2 =
            word + nbsp +
            (fr ? QStringLiteral(" en quelques secondes.") : QStringLiteral(" in seconds."));
        typing.wordLength = int(word.size());
    } else {
        typing.line1 =
            number + (fr ? QStringLiteral(" fichiers triés") : QStringLiteral(" files sorted"));
        typing.line2 =
            fr ? QStringLiteral("originaux intacts ✓") : QStringLiteral("originals untouched ✓");
    }
    return typing;
}

EndLineTyping::Shown EndLineTyping::at(double t) const {
    const int c1 = int(line1.size());
    const int c2 = int(line2.size());
    Shown shown;
    shown.k1 = int(std::clamp(std::floor((t - 0.2) / 0.045), 0.0, double(c1)));
    shown.k2 = int(std::clamp(std::floor((t - 0.2 - 0.045 * c1 - 0.2) / 0.04), 0.0, double(c2)));
    shown.caret1 = t > 0 && shown.k2 == 0;
    shown.caret2 = shown.k2 >= 1;
    shown.caretOpacity = (static_cast<long long>(std::floor(t * 2.2)) % 2 == 0) ? 1.0 : 0.15;
    return shown;
}

} // namespace quorrel
