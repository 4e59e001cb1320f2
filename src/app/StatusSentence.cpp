/*
 * Picks one sentence from the snapshot by a chain of tests in which the first match returns, so
 * their order is the priority. An error hides everything else; then come late naming, the phases
 * before a sort, and the steps within one. `busy` is worked out separately and takes no notice of
 * the error.
 */
#include "app/StatusSentence.h"

#include "catalogue/MediaScanner.h"
#include "scene/SceneCount.h"

#include <cmath>

namespace quorrel {

bool StatusSentence::busy() const {
    // Naming can outlast the sort: with 7 of 9 names made the dot still pulses in Phase::done, and
    // at 9 of 9 it stops.
    return phase == Phase::sorting || (naming && namingDone < namingTotal);
}

QString StatusSentence::text(const QLocale& locale) const {
    auto n = [&](qint64 value) {
        return SceneCount::text(value, locale);
    };
    const QString leftOut = overLimit <= 0
                                ? QString()
                                : QStringLiteral(" · ") + n(overLimit) +
                                      QStringLiteral(" files over the limit of ") +
                                      n(MediaScanner::maxFiles) + QStringLiteral(" left out");
    // The closing "Done" sentence takes `leftOut` alone, so the slow note goes away once the sort
    // is over.
    const QString suffix =
        (slowNote.isEmpty() ? QString() : QStringLiteral(" · ") + slowNote) + leftOut;
    if (!error.isEmpty())
        return error;
    // When the last name is made this no longer matches, and a finished sort falls through to
    // "Done".
    if (naming && namingDone < namingTotal && (phase == Phase::done || stage == Stage::ending))
        return QStringLiteral("Naming ") + n(namingDone) + QStringLiteral(" / ") + n(namingTotal) +
               QStringLiteral(" · names get sharper");
    if (phase == Phase::setup || phase == Phase::drop)
        return QStringLiteral("Ready · everything stays on this computer");
    if (phase == Phase::sorting) {
        // Within the sorting phase the scene's stage decides: these stages count sorted or named
        // files, while idle and collecting go on to the texts below.
        if (stage == Stage::sorting || stage == Stage::ending || stage == Stage::done) {
            if (naming)
                return QStringLiteral("Naming ") + n(namingDone) + QStringLiteral(" / ") +
                       n(namingTotal);
            return QStringLiteral("Sorting ") + n(analyzed) + QStringLiteral(" / ") + n(fileCount) +
                   QStringLiteral("…") + suffix;
        }
        if (items == 0)
            return QStringLiteral("Collecting photos & videos from my computer…");
        if (preparingFor) {
            // Whole seconds, cut and not rounded: 2.9 becomes 2 and shows no number, so the count
            // first appears as "3 s".
            const auto s = static_cast<long long>(std::trunc(*preparingFor));
            if (s > 2)
                return QStringLiteral("Preparing the AI for this computer (first time only)… ") +
                       n(s) + QStringLiteral(" s");
            return QStringLiteral("Preparing the AI for this computer…");
        }
        return QStringLiteral("Looking at ") + n(analyzed) + QStringLiteral(" / ") + n(fileCount) +
               QStringLiteral(" files…") + suffix;
    }
    return QStringLiteral("Done ✓ · ") + n(fileCount) +
           QStringLiteral(" files · originals untouched") + leftOut;
}

} // namespace quorrel
