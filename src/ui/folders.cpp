#include "ui/folders.h"

#include <QDir>

#include "ui/ui_port.h"

bool folderReady(Ui& ui, const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    if (QDir(folder).exists()) return true;
    if (!ui.ask(QStringLiteral("Nincs ilyen könyvtár: %1\nLétrehozzam?").arg(shown))) return false;
    if (QDir().mkpath(folder)) return true;
    ui.message(QStringLiteral("A könyvtár nem hozható létre: %1").arg(shown));
    return false;
}
