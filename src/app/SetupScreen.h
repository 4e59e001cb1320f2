#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>

namespace quorrel {

// The texts and figures of the setup screen, the whole window while the models a sort needs
// are missing. Pure; the view binds the application state and calls these.
namespace SetupScreen {

// The share of the download done, for the progress fill: done / total with a total below 1
// counted as 1, clamped to [0, 1] so a report past its total never overdraws the bar.
double fill(qint64 done, qint64 total);
// "12 MB of 150 MB · checked with sha256".
QString caption(qint64 done, qint64 total);
// "Download 150 MB and start".
QString buttonTitle(qint64 startBytes);
// The rows of the model card, each a map of "title", "detail" and "size" (empty for none): the
// sorting model, the speech model when its background download has a size, and quick mode.
QVariantList rows(qint64 startBytes, qint64 setupBytes);

} // namespace SetupScreen
} // namespace quorrel
