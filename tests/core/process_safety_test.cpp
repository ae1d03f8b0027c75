// What the program hands to other processes: no server password in the environment of a program
// it starts, and no lock folder another local user could have made first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "data/firebird_lock.h"
#include "data/server_password.h"
#include "support/app_fixture.h"
#include "support/scoped_environment.h"
#include "ui/qt_ui.h"

namespace {

QByteArray waitForFile(const QString& path) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.endsWith("END\n")) return bytes;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(ServerPassword, LeavesTheEnvironmentAtStartAndNeverReachesAStartedProgram) {
    QTemporaryDir bin;
    const QString probe = bin.filePath("termaro-env-probe");
    {
        QFile script(probe);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\nenv > \"$1.part\"\necho END >> \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
    }
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment path("PATH", bin.path() + ":" + qEnvironmentVariable("PATH"));
    const ScopedEnvironment password("ISC_PASSWORD", "titkos-jelszo");
    const ScopedEnvironment user("ISC_USER", "SYSDBA");
    {
        AppFixture f;
        EXPECT_FALSE(qEnvironmentVariableIsSet("ISC_PASSWORD"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("ISC_USER"));
        EXPECT_EQ(takeServerPassword(), "titkos-jelszo") << "held for the login and the backup";

        QtUi ui;
        const QString out = bin.filePath("env.txt");
        ASSERT_TRUE(ui.launch("termaro-env-probe", {out}));
        const QByteArray seen = waitForFile(out);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_FALSE(seen.contains("ISC_PASSWORD")) << seen.constData();
        EXPECT_FALSE(seen.contains("ISC_USER"));
        EXPECT_FALSE(seen.contains("titkos-jelszo"));
        EXPECT_TRUE(seen.contains("PATH="));

        // A program's environment is cleaned even when something put the password back.
        qputenv("ISC_PASSWORD", "visszatett");
        EXPECT_FALSE(environmentForStartedPrograms().contains("ISC_PASSWORD"));
        qunsetenv("ISC_PASSWORD");
    }
    EXPECT_EQ(takeServerPassword(), QString()) << "forgotten when the program ends";
}

TEST(LockFolder, TheSharedFolderIsTrustedOnlyWhenTheSystemOwnsItAndNoOneElseWritesIt) {
    constexpr long firebird = 107;
    struct Case {
        unsigned owner;
        unsigned mode;
        bool trusted;
    };
    const Case cases[] = {
        {0, 040770, true},       // root, group firebird
        {107, 040770, true},     // the firebird user, as Debian makes it
        {107, 040775, true},     // others may read, not write
        {1000, 040770, false},   // a local user made it first
        {0, 040777, false},      // writable by everyone
        {0, 041777, false},      // sticky, still writable by everyone
        {107, 040772, false},    // others may write
        {65534, 040700, false},  // nobody's
    };
    for (const Case& c : cases)
        EXPECT_EQ(trustedSharedLockFolder(c.owner, c.mode, firebird), c.trusted)
            << c.owner << " " << std::oct << c.mode;
    EXPECT_FALSE(trustedSharedLockFolder(107, 040770, -1)) << "no firebird user on the machine";

    // A world-writable folder at the shared name is passed over for the user's own folder.
    QTemporaryDir dir;
    const QString shared = dir.filePath("firebird");
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    const ScopedEnvironment lock("FIREBIRD_LOCK", QString());
    const QString chosen = useWritableFirebirdLockFolder(shared);
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_NE(chosen, shared);
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), chosen);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(chosen).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << "the user's own folder is private";

    // A folder of the user's own at the shared name is trusted only when the user is root.
    ::chmod(QFile::encodeName(shared).constData(), 0770);
    qunsetenv("FIREBIRD_LOCK");
    EXPECT_EQ(useWritableFirebirdLockFolder(shared).isEmpty(), ::getuid() == 0);
}

}  // namespace
