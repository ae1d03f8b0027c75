/*
 * Writes database tables as colon-enclosed Windows-1250 text files and provides the screen that
 * picks which tables to write and where. The screen lists the tables of textExportTables as check
 * boxes. exportTables() builds each checked table's path and statement and hands them to
 * writeColonFile(), which streams the rows through RowStream into a SafeFile. A file is kept only
 * after SafeFile::commit() succeeds.
 */
#include "exchange/text_export.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/safe_file.h"
#include "data/win1250.h"
#include "exchange/folder_prefix.h"
#include "exchange/row_stream.h"

// Captions hold accented letters and are read as UTF-8; file names and statement parts are read as
// Latin-1 by exportTables().
const QList<TextExportTable> textExportTables = {
    {"Átvevö", "atvevo.txt",
     "SELECT ID_Atvevo, v_Neve, v_Helyseg, v_Utca, v_Irszam, v_Adoszam, v_szeria, v_verzio",
     "FROM atvevo"},
    {"Östermelö", "ostermelo.txt",
     "SELECT ID_ostermelo, o_kod, o_Nev, o_Irszam, o_Helysegnev, o_Utca, o_Adoazon, o_Igszam, "
     "o_Regszam, o_Szja, o_Szulhely, o_Szido, o_Anyja, o_Muvktg, o_Csgazd, o_Neme, o_Szulnev, "
     "o_TAJ, o_Adoszam, o_Bankszla, o_Igszam1, o_Csgazd1",
     "FROM ostermelo"},
    {"Sorszám", "sorszam.txt", "SELECT ID_Sorszam,  a_FjBszam, a_szeria, a_verzio", "FROM sorszam"},
    {"Termék", "termek.txt",
     "SELECT ID_Termek, t_kod, t_megnevezes, t_VTSZ, t_megy, t_Ear, t_Kompmerteke", "FROM termek"},
    {"FjFej", "FjFej.txt",
     "SELECT ID_fjfej, f_bszam, f_akod, f_ostermkod, f_kelt, f_muvktg, f_szja, f_prn, f_megj",
     "FROM FjFej"},
    {"FjSor", "FjSor.txt",
     "SELECT ID_fjsor, s_bszam, s_termekkod, s_megnevezes, s_VTSZ, s_brutto, s_megy, s_ear, "
     "s_kompmerteke",
     "FROM FjSor"},
};

namespace {
// Bytes gathered before each write to the file.
constexpr qsizetype writeChunk = 1 << 20;

// Shows the wait cursor while a long step runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is ruled out so that each override is restored exactly once.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

// Each value is placed between colons, values are joined by commas, and the line ends in "*\r\n".
// For example, the values 7 and "Kiss" become ":7:,:Kiss:*\r\n".
QString writeColonFile(Database& db, const QString& sql, const QString& path) {
    SafeFile file(path);
    // Opening fails before any query runs, and the reason is returned as it is.
    if (!file.open()) return file.errorText();
    RowStream rows(db, sql);
    const int columns = rows.fieldCount();
    QByteArray bytes;
    QString line;
    while (rows.next()) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c > 0) line += u',';
            line += u':';
            // The first column's text names the row in the message below.
            const QString value = rows.value(c).asText();
            // A control character (a line break splits the row) leaves the earlier file as it was.
            if (const auto bad = win1250::firstUnstorable(value))
                return QStringLiteral(
                           "A(z) %1 fájl nem készült el: a(z) %2 azonosítójú sor %3 mezője olyan "
                           "karaktert tartalmaz (%4), amely nem írható a fájlba. Kérem javítsa!")
                    .arg(QDir::toNativeSeparators(path), rows.value(0).asText(),
                         rows.fieldNames().at(c).toUpper(), win1250::shownChar(*bad));
            line += value;
            line += u':';
        }
        line += QStringLiteral("*\r\n");
        // Each finished line is encoded on its own, and the encoded lines are added to a buffer
        // instead of being written one by one.
        bytes += win1250::encode(line);
        // Writes about once per MiB: a buffer of 1048576 bytes or more goes to the file and then
        // starts empty again.
        if (bytes.size() >= writeChunk) {
            file.write(bytes);
            bytes.clear();
        }
    }
    // Writes the remainder smaller than a chunk, which is everything when the table is small.
    file.write(bytes);
    // Only a successful commit puts the new file in place of an earlier one.
    if (!file.commit()) return file.errorText();
    return {};
}

TForm29::TForm29(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm29"), QStringLiteral("Adat export"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Exportálásra kerülö adatok:")));
    // The boxes are appended in table order, so index i of m_tables matches index i of
    // textExportTables in exportTables().
    for (int i = 0; i < textExportTables.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(textExportTables.at(i).caption));
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        box->setChecked(true);
        m_tables << box;
        layout->addWidget(box);
    }
    layout->addWidget(new QLabel(QStringLiteral("Hová:")));
    // A Windows drive root is offered as the default target folder.
    m_folder = new QLineEdit(QStringLiteral("c:\\"));
    m_folder->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(m_folder);

    auto* exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("Button1"));
    auto* closeButton = new QPushButton(QStringLiteral("Bezárás"));
    closeButton->setObjectName(QStringLiteral("Button2"));
    onClick(exportButton, [this] { exportTables(); });
    onClick(closeButton, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
}

void TForm29::exportTables() {
    {
        // The cursor is scoped to this block, so it is restored before the notice appears, and
        // also when AppError leaves the block.
        const WaitCursor wait;
        for (int i = 0; i < textExportTables.size(); ++i) {
            if (!m_tables.at(i)->isChecked()) continue;
            const TextExportTable& table = textExportTables.at(i);
            const QString path =
                prefixedPath(app(), m_folder->text(), QString::fromLatin1(table.fileName));
            // The SELECT and FROM parts are joined with a line break between them.
            const QString sql =
                QString::fromLatin1(table.select) + u'\n' + QString::fromLatin1(table.from);
            // The tables are written in list order, and the first failure stops the loop, so later
            // checked tables are not written.
            const QString failure = writeColonFile(data().database(), sql, path);
            // Files already written stay; the one that failed keeps its earlier version.
            if (!failure.isEmpty()) throw AppError(failure);
        }
    }
    ui().notice(QStringLiteral("Exportálás vége. "));
    accept();
}
