/*
 * New files get owner-only read and write; an existing file keeps its mode.
 */
#include "data/private_file.h"

#include <QFileInfo>

QFileDevice::Permissions privateFileMode(const QString& target) {
    const QFileInfo existing(target);
    if (existing.exists() && existing.isFile()) return existing.permissions();
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}
