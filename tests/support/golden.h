#pragma once

#include <QString>

// Golden files: expected outputs kept under tests/ in the source tree, looked at once and then
// compared on every run. With TERMARO_WRITE_GOLDEN=1 in the environment expectGolden writes
// the new output instead, for a change whose output was looked at and found right.

// The text of the golden file tests/<path> (UTF-8); a failure, and "", when it is missing.
QString goldenText(const QString& path);

// Compares `actual` with the golden file tests/<path>, or writes it (see above).
void expectGolden(const QString& actual, const QString& path);
