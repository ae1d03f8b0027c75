#include "data/firebird_lock.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace {
bool writableFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    return ::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(p.constData(), W_OK | X_OK) == 0;
}

long firebirdUid() {
    const passwd* user = ::getpwnam("firebird");
    return user ? long(user->pw_uid) : -1;
}

// The engine makes the default folder itself when it is missing and its parent allows it; only
// root's would be root's own.
bool usableDefault(const QString& folder) {
    const QByteArray p = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return ::getuid() == 0 && writableFolder(QFileInfo(folder).absolutePath());
    return S_ISDIR(st.st_mode) && trustedSharedLockFolder(st.st_uid, st.st_mode, firebirdUid()) &&
           writableFolder(folder);
}

// A folder of ours only: another user's folder of the same name could share or spoil our locks.
bool ownFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    ::mkdir(p.constData(), 0700);
    struct stat st {};
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           writableFolder(path);
}
}  // namespace

bool trustedSharedLockFolder(unsigned owner, unsigned mode, long firebirdUid) {
    const bool system = owner == 0 || (firebirdUid >= 0 && long(owner) == firebirdUid);
    return system && (mode & S_IWOTH) == 0;
}

QString useWritableFirebirdLockFolder(const QString& defaultFolder) {
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return qEnvironmentVariable("FIREBIRD_LOCK");
    if (usableDefault(defaultFolder)) return {};
    QString folder = QDir::tempPath() + QStringLiteral("/firebird-") + QString::number(::getuid());
    if (!ownFolder(folder)) {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.cache"));
        folder = QDir::homePath() + QStringLiteral("/.cache/termaro-firebird-lock");
        if (!ownFolder(folder)) return {};  // the attach then says why it fails
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    return folder;
}
