#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace quorrel {

// The status pill's sentence and whether its dot pulses, from a snapshot of the application
// state and the scene's stage.
struct StatusSentence {
    enum class Phase { setup, drop, sorting, done };
    enum class Stage { idle, collecting, sorting, ending, done };

    Phase phase = Phase::drop;
    Stage stage = Stage::idle;
    QString error;
    QString slowNote;
    bool naming = false;
    int namingDone = 0;
    int namingTotal = 0;
    int items = 0;
    int analyzed = 0;
    int fileCount = 0;
    // Files left out over the per-sort limit.
    qint64 overLimit = 0;
    // Seconds since the AI began preparing, when it is preparing.
    std::optional<double> preparingFor;

    QString text(const QLocale& locale = QLocale()) const;
    bool busy() const;
};

} // namespace quorrel
