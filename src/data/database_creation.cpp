#include "data/database_creation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/database.h"
#include "data/errors.h"
#include "data/tdata.h"

QStringList scriptStatements(const QString& script) {
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    qsizetype i = 0;
    const qsizetype n = script.size();
    const auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty()) return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch term = setTerm.match(statement);
        if (term.hasMatch()) {
            terminator = term.captured(1);
            return;
        }
        static const QRegularExpression clientOnly(QStringLiteral("^(SET\\s|COMMIT\\b)"),
                                                   QRegularExpression::CaseInsensitiveOption);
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
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside the text is part of it and does not end it.
            qsizetype end = i + 1;
            while (end < n && script[end] != c) ++end;
            current += script.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
            continue;
        }
        current += c;
        ++i;
    }
    finish();
    return statements;
}

namespace {
QString quotedSqlText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
}  // namespace

void createEmptyDatabase(const QString& path, const QString& scriptPath) {
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Az adatbázis leírása nem olvasható: %1")
                           .arg(QDir::toNativeSeparators(scriptPath)));
    const QStringList statements = scriptStatements(QString::fromUtf8(scriptFile.readAll()));
    static const QRegularExpression createDatabase(
        QStringLiteral("^CREATE\\s+(DATABASE|SCHEMA)\\s+'[^']*'"),
        QRegularExpression::CaseInsensitiveOption);
    if (statements.isEmpty() || !createDatabase.match(statements.first()).hasMatch())
        throw AppError(QStringLiteral("Az adatbázis leírása hibás: %1")
                           .arg(QDir::toNativeSeparators(scriptPath)));
    if (QFileInfo::exists(path))
        throw AppError(
            QStringLiteral("Az adatbázis már létezik: %1").arg(QDir::toNativeSeparators(path)));

    // A run cut off half-way leaves only the temporary file, which the next one replaces.
    const QFileInfo target(path);
    const QString partial = target.absoluteDir().filePath(
        QStringLiteral(".") + target.completeBaseName() + QStringLiteral("-uj.fdb"));
    QFile::remove(partial);
    QString create = statements.first();
    create.replace(createDatabase, QStringLiteral("CREATE DATABASE ") + quotedSqlText(partial));
    try {
        Database::createByStatement(create);
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Database db;
        db.attach(partial, QString::fromLatin1(TData::userName),
                  QString::fromLatin1(TData::password), QStringLiteral("UTF8"));
        static const QRegularExpression addsRows(QStringLiteral("^(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = 1; i < statements.size(); ++i) {
            if (addsRows.match(statements[i]).hasMatch()) continue;
            db.execute(statements[i], {});
            // A definition is used by the next statements only once committed, as isql does.
            db.commit();
        }
        db.detach();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw AppError(QStringLiteral("Az adatbázis nem menthető ezen a néven: %1")
                           .arg(QDir::toNativeSeparators(path)));
    }
}
