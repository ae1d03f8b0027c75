/*
 * Holds the shared steps of text-file imports: reading a file and splitting it into lines, loading
 * the codes already stored, and inserting keyed rows one by one in a single write transaction.
 * Codes lose their trailing blanks both when loaded and when read from a row. importKeyedRows
 * grows its own copy of the code set, so duplicates within one file are caught as well.
 */
#include "exchange/import_rows.h"

#include <QDir>
#include <QFile>

#include "data/errors.h"
#include "data/win1250.h"
#include "exchange/row_stream.h"
#include "ui/app.h"
#include "ui/write_transaction.h"

namespace {
// Codes named in the message about skipped rows; the rest are counted only.
constexpr int listedCodes = 20;

// The database compares texts without their trailing blanks, and so do the imports.
QString codeKey(const QString& code) {
    // Only spaces are cut, not tabs: "AB  " gives "AB", and a code of blanks only gives "", which
    // importKeyedRows never treats as stored.
    qsizetype end = code.size();
    while (end > 0 && code.at(end - 1) == u' ') --end;
    return code.left(end);
}
}  // namespace

QStringList textLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    // Text "a CR LF b CR LF" becomes "a", "b", "" after the chops. Only the one empty entry left
    // by the final line end is removed, so "a LF LF" keeps one empty line, and empty text gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray readInputFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("A fájl nem nyitható meg: %1 (%2)")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll can return short data on a device error, so the error state is checked after it
    // rather than trusting the bytes.
    if (file.error() != QFileDevice::NoError) {
        throw AppError(QStringLiteral("A fájl nem olvasható: %1 (%2)")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return bytes;
}

QStringList readImportLines(const QString& path,
                            const std::function<QString(const QByteArray&)>& decode) {
    const QStringList lines = textLines(decode(readInputFile(path)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).size() > longestImportLine) {
            throw AppError(
                QStringLiteral("A fájl nem import fájl: %1 (a %2. sora hosszabb %3 karakternél)")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(i + 1)
                    .arg(longestImportLine));
        }
    }
    return lines;
}

QSet<QString> storedCodes(Database& db, const QString& sql) {
    QSet<QString> codes;
    RowStream rows(db, sql);
    while (rows.next()) codes.insert(codeKey(rows.value(0).asText()));
    return codes;
}

void requireStorable(const QString& text) {
    if (const auto bad = win1250::firstUnstorable(text)) {
        throw UnstorableText(QStringLiteral("A(z) \"%1\" karakter nem tárolható: %2")
                                 .arg(win1250::shownChar(*bad), win1250::shownText(text)));
    }
}

ImportOutcome importKeyedRows(App& app, const QStringList& rows, QSet<QString> codes,
                              const std::function<QString(const QString&)>& codeOf,
                              const std::function<void(const QString&)>& insert,
                              const QString& startFailure, const QString& rowFailure,
                              const std::function<void()>& afterRow) {
    ImportOutcome outcome;
    outcome.finished = runWrite(app, startFailure, rowFailure, [&] {
        int number = 0;
        for (const QString& row : rows) {
            // number also counts skipped rows, so it is the row's position in rows, as the message
            // shows it.
            ++number;
            const QString code = codeKey(codeOf(row));
            if (!code.isEmpty() && codes.contains(code)) {
                outcome.skippedCodes << code;
            } else {
                // A character the register does not store is the user's to mend in the file:
                // the message names the row and the character.
                QString refusal;
                const bool done = runRowStep(
                    app,
                    [&] {
                        try {
                            insert(row);
                        } catch (const UnstorableText& e) {
                            refusal = e.text();
                            throw;
                        }
                    },
                    [&](const QString& reason) {
                        qWarning("%s: %s", qUtf8Printable(rowFailure), qUtf8Printable(reason));
                        app.ui().message(refusal.isEmpty()
                                             ? rowFailure
                                             : rowFailure +
                                                   QStringLiteral("\n%1. sor (kód: %2): %3")
                                                       .arg(number)
                                                       .arg(win1250::shownText(code), refusal));
                    });
                if (done) {
                    // Adding the code makes a later row with the same code in this file skip. The
                    // caller's set is untouched because it was passed by value.
                    codes.insert(code);
                    ++outcome.inserted;
                } else {
                    ++outcome.failed;
                }
            }
            // Runs for skipped and failed rows as well, once per row.
            if (afterRow) afterRow();
        }
    });
    return outcome;
}

void reportSkippedCodes(App& app, const QStringList& codes) {
    if (codes.isEmpty()) return;
    QString listed = codes.mid(0, listedCodes).join(QStringLiteral(", "));
    // With 25 codes, the first 20 are named, then an ellipsis follows, and the count says 25.
    if (codes.size() > listedCodes) listed += QStringLiteral(", …");
    app.ui().message(
        QStringLiteral("%1 sor kimaradt, mert a kódja már szerepel az adatbázisban: %2")
            .arg(codes.size())
            .arg(listed));
}
