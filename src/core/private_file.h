#pragma once

#include <QFileDevice>
#include <QString>

// Files the program writes hold personal data (tax ids, social security numbers, birth data,
// mothers' names, bank accounts): a new one is readable by its owner alone; one that replaces
// an earlier file keeps that file's mode, so a mode is never widened.
QFileDevice::Permissions privateFileMode(const QString& target);

// Copies `source` to the new file `target` (which must not exist), created with
// privateFileMode(target) before any byte is in it. "" on success, else the reason; a failed
// copy leaves no target behind.
QString copyFilePrivately(const QString& source, const QString& target);
