/*
 * Makes test databases by copying ones the build made, and runs isql-fb scripts. createDatabase
 * picks a template by kind and copies it into the folder. runSqlScript drives the isql-fb client
 * through runIsql, inside that folder.
 */
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

QString repoDbFolder() {
    return QStringLiteral(TERMARO_SOURCE_DIR "/db");
}

namespace {
void runIsql(const QString& folder, const QStringList& args) {
    QProcess isql;
    isql.setWorkingDirectory(folder);
    isql.start(QStringLiteral("isql-fb"), args);
    // Waits up to 120000 ms (two minutes); a timeout or a nonzero exit code throws with both
    // output streams.
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0) {
        throw std::runtime_error(
            ("isql-fb failed: " + isql.readAllStandardError() + isql.readAllStandardOutput())
                .toStdString());
    }
    const QByteArray err = isql.readAllStandardError();
    // Even with exit code 0, any non-blank error output counts as a failure.
    if (!err.trimmed().isEmpty()) throw std::runtime_error("isql-fb: " + err.toStdString());
}
}  // namespace

void runSqlScript(const QString& folder, const QString& script) {
    // -bail stops at the first failing statement. The database is named relatively, which is why
    // runIsql sets the working directory to the folder.
    runIsql(folder, {"-q", "-bail", "-ch", "UTF8", "termaro.fdb", "-i", script});
}

namespace {
// Building a database with isql takes seconds, so the build makes each kind once
// (scripts/make-test-databases) and every test copies one.
QString templateDatabase(TestDatabase kind) {
    // Any kind other than Demo or Older, that is Empty, maps to the empty folder.
    const char* folder = kind == TestDatabase::Demo    ? "/demo"
                         : kind == TestDatabase::Older ? "/older"
                                                       : "/empty";
    const QString path = QStringLiteral(TERMARO_TEST_DATABASES) + QLatin1String(folder) +
                         QStringLiteral("/termaro.fdb");
    if (!QFile::exists(path)) {
        throw std::runtime_error("test database missing, build the test_databases target: " +
                                 path.toStdString());
    }
    return path;
}
}  // namespace

void createDatabase(const QString& folder, TestDatabase kind) {
    QDir().mkpath(folder);
    const QString target = folder + "/termaro.fdb";
    // QFile::copy does not overwrite an existing file, so a leftover one is removed first.
    QFile::remove(target);
    if (!QFile::copy(templateDatabase(kind), target)) {
        throw std::runtime_error("cannot copy the test database to " + target.toStdString());
    }
    // The copy gets read and write for owner and group, and nothing for others.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::WriteGroup);
}
