/*
 * Maps paths for this machine in three ways. Windows-style default paths become local paths under
 * a configurable drive root. Relative names are resolved against a folder. Shipped read-only files
 * are looked for in the working folder, then in the installation's share folder, then in the
 * source tree.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString windowsDefaultPath(const QString& windowsPath) {
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Matches a drive letter followed by a slash or by the end. "C:/X" and "C:" match; "C:X" does
    // not and only has its slashes changed.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:(/|$)"));
    const QRegularExpressionMatch m = drive.match(path);
    if (!m.hasMatch()) return path;
    QString root = qEnvironmentVariable("TERMARO_C_DRIVE");
    if (root.isEmpty()) root = QDir::homePath();
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    const QString rest = path.mid(2);  // "/TERMARO/08/" or ""
    return rest.isEmpty() ? root + QLatin1Char('/') : root + rest;
}

QString resolveIn(const QString& folder, const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    return QDir(folder).filePath(name);
}

QString sharedFilePath(const QString& workFolder, const QString& name) {
    const QString inWork = QDir(workFolder).filePath(name);
    if (QFileInfo::exists(inWork)) return inWork;
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/termaro/") + name;
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    // The last choice comes from a compile-time path and is returned without checking that the
    // file exists there.
    return QStringLiteral(TERMARO_SOURCE_DB "/") + name;
}
