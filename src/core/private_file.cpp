/*
 * Handles the file modes and copying for files that hold personal data. privateFileMode picks the
 * mode a written file gets. copyFilePrivately creates the target fresh with owner-only access and
 * streams the source into it, then deletes the target on any read, write or flush failure.
 */
#include "core/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QFileDevice::Permissions privateFileMode(const QString& target) {
    const QFileInfo existing(target);
    // An existing regular file keeps its own mode. A missing path or a directory gets owner read
    // and write only.
    if (existing.exists() && existing.isFile()) return existing.permissions();
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString copyFilePrivately(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), in.errorString());
    QFile out(target);
    // NewOnly makes the open fail when the target already exists, so an existing file is never
    // overwritten. The mode is set at creation, before any byte is written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString());
    // The buffer is 4 << 20 = 4 194 304 bytes and is left uninitialised, because read() fills each
    // chunk before it is written.
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    QString error;
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), in.errorString());
            break;
        }
        if (read == 0) break;
        // A short write counts as a failure, just like an error.
        if (out.write(buffer.constData(), read) != read) {
            error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString());
            break;
        }
    }
    if (error.isEmpty() && !out.flush())
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString());
    out.close();
    // Only a target this call created can be removed here, because the earlier returns happen
    // before the target is opened, so a file that existed beforehand is never deleted.
    if (!error.isEmpty()) QFile::remove(target);
    return error;
}
