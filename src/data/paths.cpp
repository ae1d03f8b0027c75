/*
 * Maps the program's paths onto this machine: Windows default paths are rebased onto a local root,
 * relative names are resolved against a folder, and files are sought in the working folder, then
 * the installed share folder, then the source tree's db folder. sharedFilePath builds on
 * workOrInstalledFile, which uses resolveIn and installedShareFolder.
 */
#include "data/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString windowsDefaultPath(const QString& windowsPath) {
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:(/|$)"));
    const QRegularExpressionMatch m = drive.match(path);
    if (!m.hasMatch()) return path;
    QString root = qEnvironmentVariable("TERMARO_C_DRIVE");
    if (root.isEmpty()) root = QDir::homePath();
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    const QString rest = path.mid(2);  // "/TERMARO/08/" or ""
    // A bare drive such as "C:" leaves nothing after it and maps to the root folder with a slash.
    return rest.isEmpty() ? root + QLatin1Char('/') : root + rest;
}

QString resolveIn(const QString& folder, const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    return QDir(folder).filePath(name);
}

QString installedShareFolder() {
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../share/termaro"));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString programWorkFolder() {
    const QString asked = qEnvironmentVariable("TERMARO_WORK");
    if (!asked.isEmpty()) return QDir(asked).absolutePath();
    if (!installedShareFolder().isEmpty()) return QDir::home().filePath(QStringLiteral("TERMARO"));
    return QDir::currentPath();
}

QString workOrInstalledFile(const QString& workFolder, const QString& name) {
    const QString inWork = resolveIn(workFolder, name);
    // An absolute name is returned even when missing, so it is never looked for in the share
    // folder.
    if (QFileInfo::exists(inWork) || QDir::isAbsolutePath(name)) return inWork;
    const QString share = installedShareFolder();
    if (!share.isEmpty() && QFileInfo::exists(QDir(share).filePath(name)))
        return QDir(share).filePath(name);
    return inWork;
}

QString sharedFilePath(const QString& workFolder, const QString& name) {
    const QString found = workOrInstalledFile(workFolder, name);
    if (QFileInfo::exists(found)) return found;
    // This last fallback is returned without checking that the file exists.
    return QStringLiteral(TERMARO_SOURCE_DB "/") + name;
}
