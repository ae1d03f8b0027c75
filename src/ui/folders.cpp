#include "ui/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ui/ui_port.h"

bool folderReady(Ui& ui, const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    if (QDir(folder).exists()) return true;
    if (!ui.ask(QStringLiteral("Nincs ilyen könyvtár: %1\nLétrehozzam?").arg(shown))) return false;
    if (makePrivateFolder(folder)) return true;
    ui.message(QStringLiteral("A könyvtár nem hozható létre: %1").arg(shown));
    return false;
}

bool makePrivateFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists() || info.isSymLink()) return false;
    const QString parent = info.path();
    if (parent != path && !makePrivateFolder(parent)) return false;
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // One made meanwhile by someone else keeps its mode.
    if (!QDir().mkdir(path, ownerOnly)) return QFileInfo(path).isDir();
    // Created with 0700 less the umask; the owner's own bits back whatever the umask took.
    QFile::setPermissions(path, ownerOnly);
    return true;
}
