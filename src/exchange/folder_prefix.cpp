/*
 * Joins a prefix and a file name into a work path, adding a slash only when the prefix is an
 * existing folder that lacks one, so a prefix such as "exp_" stays part of the file name.
 */
#include "exchange/folder_prefix.h"

#include <QFileInfo>

#include "data/paths.h"
#include "ui/app.h"

QString prefixedPath(App& app, const QString& prefix, const QString& fileName) {
    QString folder = prefix;
    if (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/') &&
        QFileInfo(app.workPath(windowsDefaultPath(folder))).isDir()) {
        folder += u'/';
    }
    return app.workPath(windowsDefaultPath(folder + fileName));
}
