/*
 * Builds a new, empty database from an isql schema script. scriptStatements splits the script into
 * statements. createEmptyDatabase checks that the first statement is a CREATE DATABASE and
 * rewrites it through createStatement for the target name and login. defineSchema then runs the
 * remaining definitions and records the year. A local target is built under a dot-prefixed
 * temporary name in the same folder and renamed only once it is complete. A server target is
 * created under its final name; if filling it fails, it is removed again through dropDatabase
 * before the error propagates.
 */
#include "data/database_creation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/clock.h"
#include "data/database.h"
#include "data/database_location.h"
#include "data/database_year.h"
#include "data/errors.h"
#include "data/tdata.h"

// Scans the script one character at a time, collecting the current statement. Comments and quoted
// texts are consumed as a whole, so a terminator inside them does not split the statement. The
// terminator starts as ";" and is replaced by SET TERM: after "SET TERM ^ ;", a procedure body
// with inner semicolons ends only at "^".
QStringList scriptStatements(const QString& script) {
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    qsizetype i = 0;
    const qsizetype n = script.size();
    // Two terminators in a row, or a terminator followed only by blanks, yield an empty statement,
    // which is dropped here rather than returned.
    const auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty()) return;
        // The whole statement must be SET TERM and one token, so "SET TERM ^" (the text before the
        // old terminator) sets "^"; the new terminator does not include the old one.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch term = setTerm.match(statement);
        if (term.hasMatch()) {
            terminator = term.captured(1);
            return;
        }
        static const QRegularExpression clientOnly(QStringLiteral("^(SET\\s|COMMIT\\b)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // SET needs a following blank and COMMIT a word boundary, so a statement that merely
        // begins with those letters, such as one starting "SETTING", is kept.
        if (!clientOnly.match(statement).hasMatch()) statements << statement;
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        // A line comment is skipped up to its newline, which is then read as an ordinary
        // character. With no newline, the rest of the script is dropped.
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside the text is part of it and does not end it.
            qsizetype end = i + 1;
            while (end < n && script[end] != c) ++end;
            // With no closing quote, end reaches n and mid takes the rest of the script. i then
            // passes n, which ends the loop.
            current += script.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        // Compared at every position outside comments and quotes, so a multi-character terminator
        // such as "!!" works too.
        if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
            continue;
        }
        current += c;
        ++i;
    }
    // A final statement without a terminator is still kept.
    finish();
    return statements;
}

namespace {
// Makes the text a single SQL string literal by doubling embedded quotes: O'Neil becomes
// 'O''Neil'.
QString quotedSqlText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Matches the head of a CREATE DATABASE or CREATE SCHEMA up to its quoted file name, which may not
// contain a quote. It both validates the script's first statement and marks the span
// createStatement replaces.
const QRegularExpression& createDatabaseClause() {
    static const QRegularExpression clause(
        QStringLiteral("^CREATE\\s+(DATABASE|SCHEMA)\\s+'[^']*'"),
        QRegularExpression::CaseInsensitiveOption);
    return clause;
}

// The script's CREATE DATABASE made to create `name` with `login`: the script's own name and
// login give way. The name is put in as it is (a server path may hold backslashes).
QString createStatement(const QString& scriptStatement, const QString& name,
                        const DatabaseLogin& login) {
    // Each USER, PASSWORD or ROLE clause, preceded by a blank and with its value (doubled quotes
    // allowed), is replaced by a blank. This keeps the neighbouring words apart and leaves the new
    // login as the only one.
    static const QRegularExpression loginClause(
        QStringLiteral("\\s(USER|PASSWORD|ROLE)\\s+'(?:[^']|'')*'"),
        QRegularExpression::CaseInsensitiveOption);
    QString create = scriptStatement;
    create.replace(loginClause, QStringLiteral(" "));
    // Callers pass a first statement already checked against this clause. Clauses after the name
    // stay: "CREATE DATABASE 'x.fdb' PAGE_SIZE 8192" becomes "CREATE DATABASE '<name>' USER
    // '<user>' PASSWORD '<password>'  PAGE_SIZE 8192".
    const QRegularExpressionMatch head = createDatabaseClause().match(create);
    create.replace(
        head.capturedStart(), head.capturedLength(),
        QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3")
            .arg(quotedSqlText(name), quotedSqlText(login.user), quotedSqlText(login.password)));
    return create;
}

// Runs the script's definitions in the new database and records its year.
void defineSchema(Database& db, const QStringList& statements, int year) {
    static const QRegularExpression addsRows(QStringLiteral("^(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Starts at 1 because statement 0 is the CREATE DATABASE, which the caller has already run.
    for (qsizetype i = 1; i < statements.size(); ++i) {
        if (addsRows.match(statements[i]).hasMatch()) continue;
        db.execute(statements[i], {});
        // A definition is used by the next statements only once committed, as isql does.
        db.commit();
    }
    // A year of 0 or below takes the current year from clockNow. recordDatabaseYear leaves its
    // transaction open, hence the commit after it.
    recordDatabaseYear(db, year > 0 ? year : clockNow().date().year());
    db.commit();
}

// Creates the database on the server, attaches with UTF8 and fills it. Any failure after creation
// removes the database again.
void createOnServer(const QString& name, const QStringList& statements, int year,
                    const DatabaseLogin& login) {
    // The server refuses a name that is taken: an existing database is never reached.
    Database::createByStatement(createStatement(statements.first(), name, login));
    Database db;
    try {
        db.attach(name, login.user, login.password, QStringLiteral("UTF8"));
        defineSchema(db, statements, year);
        db.detach();
    } catch (const std::exception& e) {
        guardQuietly([&] { db.detach(); });
        const QString dropProblem = dropDatabase(name, login);
        if (dropProblem.isEmpty()) throw;
        throw AppError(errorText(e) + QLatin1Char('\r') +
                       QStringLiteral("A félkész adatbázis nem törölhető a szerverről: %1\r%2")
                           .arg(name, dropProblem));
    }
}
}  // namespace

void createEmptyDatabase(const QString& path, const QString& scriptPath, int year,
                         const DatabaseLogin& login) {
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Az adatbázis leírása nem olvasható: %1")
                           .arg(QDir::toNativeSeparators(scriptPath)));
    // The script is read as UTF-8.
    const QStringList statements = scriptStatements(QString::fromUtf8(scriptFile.readAll()));
    // An empty script, or one whose first statement is not a CREATE DATABASE/SCHEMA, is refused
    // before anything is created.
    if (statements.isEmpty() || !createDatabaseClause().match(statements.first()).hasMatch())
        throw AppError(QStringLiteral("Az adatbázis leírása hibás: %1")
                           .arg(QDir::toNativeSeparators(scriptPath)));
    // A server path is not checked for existence here: the server itself refuses a taken name.
    if (namesServer(path)) {
        createOnServer(path, statements, year, login);
        return;
    }
    if (QFileInfo::exists(path))
        throw AppError(
            QStringLiteral("Az adatbázis már létezik: %1").arg(QDir::toNativeSeparators(path)));

    // A run cut off half-way leaves only the temporary file, which the next one replaces.
    const QFileInfo target(path);
    // One leading dot only: the engine reads a name starting with ".." as the parent folder.
    QString base = target.completeBaseName();
    while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
    // For /data/termaro.fdb this gives /data/.termaro-uj.fdb. For "..x.fdb", completeBaseName
    // "..x" is stripped to "x", giving ".x-uj.fdb".
    const QString partial =
        target.absoluteDir().filePath(QStringLiteral(".") + base + QStringLiteral("-uj.fdb"));
    QFile::remove(partial);
    try {
        Database::createByStatement(createStatement(statements.first(), partial, login));
        // Owner-only permissions are set right after creation, before any definition is written.
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Database db;
        db.attach(partial, login.user, login.password, QStringLiteral("UTF8"));
        defineSchema(db, statements, year);
        db.detach();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so a database that appeared at path
    // meanwhile makes this fail and stays untouched.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw AppError(QStringLiteral("Az adatbázis nem menthető ezen a néven: %1")
                           .arg(QDir::toNativeSeparators(path)));
    }
}

// Attaches with the character set from TData and drops the database. Any std::exception from the
// attach or the drop becomes its text, so the caller decides how to report it.
QString dropDatabase(const QString& name, const DatabaseLogin& login) {
    try {
        Database db;
        db.attach(name, login.user, login.password, QString::fromLatin1(TData::charset));
        db.dropDatabase();
        return {};
    } catch (const std::exception& e) {
        return errorText(e);
    }
}
