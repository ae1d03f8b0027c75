#pragma once

#include <QFileDevice>
#include <QString>

// Files the program writes hold personal data (tax ids, social security numbers, birth data,
// mothers' names, bank accounts): a new one is readable by its owner alone; one that replaces
// an earlier file keeps that file's mode, so a mode is never widened.
QFileDevice::Permissions privateFileMode(const QString& target);
