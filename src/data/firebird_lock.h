#pragma once

#include <QString>

// The embedded Firebird engine keeps its lock files in /tmp/firebird, which Debian makes
// writable only by the firebird group, so an ordinary user's attach fails there. That shared
// folder is used only when it is a real folder owned by root or the firebird user that no one
// else may write (a folder some local user made first could read and spoil every process's
// locks), and when this user may write it; a missing one only by root, for whom the engine makes
// it. Otherwise, and when FIREBIRD_LOCK is not set, the engine is pointed at a folder the user
// owns: $TMPDIR/firebird-<uid> (or, when someone else holds that name, a folder under the home).
// scripts/firebird-lock makes the same choice, so the program, isql-fb and the tests share it.
// Returns the lock folder set, or "" when the engine's own choice stands.
QString useWritableFirebirdLockFolder(
    const QString& defaultFolder = QStringLiteral("/tmp/firebird"));

// Whether a shared lock folder of this owner and mode may be trusted: owned by root or by the
// firebird user (firebirdUid, -1 when there is none) and not writable by others.
bool trustedSharedLockFolder(unsigned owner, unsigned mode, long firebirdUid);
