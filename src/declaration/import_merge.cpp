/*
 * Finds the import files two folders share by producer, sums each pair's amount lines into the A
 * file and sets the B file aside, reporting each pair it could not merge. importFiles lists the
 * candidates and pairedFiles picks the B names whose producer key A also holds. mergePairs reads
 * every pair through readImport first, so a bad file throws before any file changes, then writes,
 * renames and undoes per pair through moveWithoutReplacing. folderFigures sums the same amount
 * lines so totals can be shown before and after a merge. holdsMergeLeftovers detects the .old and
 * .im_ files a merge leaves, so a second merge is not stacked on the first.
 */
#include "declaration/import_merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "data/errors.h"
#include "data/safe_file.h"
#include "declaration/line_file.h"

namespace declaration {

QStringList importFiles(const QString& folder) {
    // An empty folder text gives no files rather than listing the process's current directory,
    // which is what QDir takes an empty path to mean.
    if (folder.isEmpty()) return {};
    return QDir(folder).entryList({QStringLiteral("*.imp")}, QDir::Files, QDir::Name);
}

bool holdsMergeLeftovers(const QString& folder) {
    return !QDir(folder)
                .entryList({QStringLiteral("*.old"), QStringLiteral("*.im_")}, QDir::Files)
                .isEmpty();
}

bool sameFolder(const QString& a, const QString& b) {
    // canonicalFilePath resolves links and relative parts but is empty for a path that does not
    // exist; then only the cleaned texts are compared, so "c:/x/" and "c:/x" still match.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (ca.isEmpty() || cb.isEmpty()) return QDir::cleanPath(a) == QDir::cleanPath(b);
    return ca == cb;
}

namespace {
LineFile readImport(const QString& path) {
    LineFile file = readLineFile(path);
    try {
        // Every amount key is read once only to validate it, so a malformed or overlong amount
        // throws here, with the file's path appended, rather than in the middle of a merge.
        for (const QByteArray& key : amountKeys) file.amount(key);
    } catch (const AppError& e) {
        throw AppError(e.text() + QStringLiteral(": ") + QDir::toNativeSeparators(path));
    }
    return file;
}

void addInto(AmountFigures& figures, const LineFile& file) {
    // A missing or empty amount line adds 0.
    figures.paid += file.amount(paidAmountKey).value_or(0);
    figures.animal += file.amount(animalAmountKey).value_or(0);
    figures.plant += file.amount(plantAmountKey).value_or(0);
}

QString renameMessage(const char* target, const char* step, int code) {
    return QStringLiteral(" \"%1\" %2 átnevezési hiba kódja = %3")
        .arg(QLatin1String(target), QLatin1String(step))
        .arg(code);
}

QString withExtension(const QString& path, const QString& extension) {
    // Replaces the last four characters, the ".imp" extension: "2608M202601_8123456789.imp"
    // becomes "2608M202601_8123456789.old".
    return path.left(path.size() - 4) + extension;
}
}  // namespace

AmountFigures folderFigures(const QString& folder) {
    AmountFigures figures;
    for (const QString& name : importFiles(folder))
        addInto(figures, readImport(QDir(folder).filePath(name)));
    return figures;
}

QString producerKey(const QString& fileName) {
    // Lowercased so that letter case alone does not split a producer; "2608M202601_8123456789.imp"
    // gives "_8123456789.imp", the same key as that producer's file for another month.
    return fileName.right(15).toLower();
}

namespace {
// The A file a B file pairs with: the one of the same name, else the first of the same key.
QString pairOf(const QStringList& filesA, const QString& nameB) {
    if (filesA.contains(nameB)) return nameB;
    // filesA comes sorted by name, so the first match is the alphabetically first.
    for (const QString& name : filesA) {
        if (producerKey(name) == producerKey(nameB)) return name;
    }
    return {};
}

// The form a file is for; a file without its "$ny_azon=" line by the start of its name.
QString formOfFile(const QString& path, const LineFile& file) {
    const QString form = file.form();
    // The first five characters of a name such as "2608M202601_..." are its form id, here "2608M".
    return form.isEmpty() ? QFileInfo(path).fileName().left(5) : form;
}
}  // namespace

QStringList pairedFiles(const QStringList& filesA, const QStringList& filesB) {
    QStringList pairs;
    for (const QString& name : filesB) {
        if (!pairOf(filesA, name).isEmpty()) pairs << name;
    }
    return pairs;
}

int moveWithoutReplacing(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (QFileInfo::exists(to)) return 183;  // ERROR_ALREADY_EXISTS
    return QFile::rename(from, to) ? 0 : 5;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the existence test and the move one step, so a target that appears in
    // the meantime is not overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // EINVAL or ENOSYS mean the flag or the call is unsupported; any other error is final and
    // returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace move (some pen drives): test, then move.
    struct stat info;
    // lstat also reports a dangling link as an existing target, so it is not replaced either.
    if (::lstat(target.constData(), &info) == 0) return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
#endif
}

QStringList mergePairs(const QString& folderA, const QString& folderB, const QStringList& pairs) {
    struct Pair {
        QString a, b;
        LineFile fileA, fileB;
    };
    std::vector<Pair> work;
    QStringList messages;
    const QStringList filesA = importFiles(folderA);
    for (const QString& name : pairs) {
        const QString nameA = pairOf(filesA, name);
        // A B name whose A partner is no longer in the folder is skipped without a message.
        if (nameA.isEmpty()) continue;
        Pair p{QDir(folderA).filePath(nameA), QDir(folderB).filePath(name), {}, {}};
        // Every pair is read before anything is written, so a file that throws leaves both folders
        // untouched.
        p.fileA = readImport(p.a);
        p.fileB = readImport(p.b);
        work.push_back(std::move(p));
    }
    for (Pair& p : work) {
        // Only sheets of one form and one month add up into one return.
        const QString nameA = QFileInfo(p.a).fileName();
        const QString nameB = QFileInfo(p.b).fileName();
        const QString formA = formOfFile(p.a, p.fileA);
        const QString formB = formOfFile(p.b, p.fileB);
        if (formA != formB) {
            messages << QStringLiteral(
                            "Nem vonható össze két különböző nyomtatvány: \"A\" %1 (%2), "
                            "\"B\" %3 (%4)")
                            .arg(nameA, formA, nameB, formB);
            continue;
        }
        // With the same form, a partner found only by producer key has another name, so it is
        // another month's file.
        if (nameA != nameB) {
            messages << QStringLiteral(
                            "Nem vonható össze két különböző időszak fájlja: \"A\" %1, \"B\" %2")
                            .arg(nameA, nameB);
            continue;
        }
        // The merged A file: every amount line B carries gets the sum of both.
        bool refused = false;
        LineFile merged = p.fileA;
        // Only keys that B carries are changed: A "24804=1500" and B "24804=250" give
        // "24804=1750", and every other A line stays as it is.
        for (const QByteArray& key : amountKeys) {
            const auto b = p.fileB.amount(key);
            if (!b) continue;
            const int index = merged.lastIndexOf(key);
            if (index < 0) {
                // The partly summed copy of a refused pair is discarded.
                refused = true;
                break;
            }
            // Both values are at most 11 digits, so their sum cannot overflow 64 bits; an empty A
            // line counts as 0.
            const std::int64_t a = p.fileA.amount(key).value_or(0);
            merged.lines[index] = key + '=' + QByteArray::number(qint64(a + *b));
        }
        if (refused) {
            messages << QStringLiteral(
                            "Nem vonható össze, mert a \"B\" fájlban olyan összeg sor "
                            "van, ami az \"A\" fájlban nincs: %1")
                            .arg(QFileInfo(p.b).fileName());
            continue;
        }
        const QString temporary = withExtension(p.a, QStringLiteral(".im_"));
        const QString oldA = withExtension(p.a, QStringLiteral(".old"));
        // A non-empty result is the write's failure message, returned while nothing has been
        // renamed yet.
        const QString error = writeFileSafely(temporary, merged.bytes());
        if (!error.isEmpty()) {
            messages << error;
            continue;
        }
        // From here on, each failed step tries to undo this pair's earlier renames before the loop
        // moves to the next pair.
        if (const int code = moveWithoutReplacing(p.a, oldA)) {
            messages << renameMessage("old", "Rename1", code);
            QFile::remove(temporary);
            continue;
        }
        if (const int code = moveWithoutReplacing(temporary, p.a)) {
            messages << renameMessage("imp", "Rename11", code);
            // If A cannot be restored, the .old and .im_ files both stay, and holdsMergeLeftovers
            // then reports the folder.
            if (moveWithoutReplacing(oldA, p.a) == 0) QFile::remove(temporary);
            continue;
        }
        // B is set aside only after A holds the sum, so B's amounts are never missing from both
        // files at once.
        if (const int code =
                moveWithoutReplacing(p.b, withExtension(p.b, QStringLiteral(".old")))) {
            messages << renameMessage("old", "Rename2", code);
            // B stays in the declaration, so A goes back to its own amounts.
            if (QFile::remove(p.a)) moveWithoutReplacing(oldA, p.a);
        }
    }
    return messages;
}

}  // namespace declaration
