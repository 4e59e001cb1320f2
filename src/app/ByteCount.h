#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace quorrel {

// Byte counts as a file manager shows file sizes: decimal units (a kilobyte is 1,000 bytes),
// "Zero KB" for nothing, "1 byte", whole bytes and kilobytes, one decimal for megabytes, two
// from gigabytes on, trailing zeros dropped, in the locale's digits. A value that rounds up to
// 1,000 of a unit is shown in the next one ("1 MB", never "1,000 KB"). Pure.
namespace ByteCount {

QString file(qint64 bytes, const QLocale& locale = QLocale());

} // namespace ByteCount
} // namespace quorrel
