// Texts the register stores and the files it hands out: no control character gets in through a
// paste or an import, old data holding one is refused by every export with the document named,
// and every file holding personal data is its owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/clock.h"
#include "data/private_file.h"
#include "data/safe_file.h"
#include "data/win1250.h"
#include "declaration/declaration_export.h"
#include "exchange/audit_xml.h"
#include "exchange/audit_xml_screen.h"
#include "exchange/inventory_xml_screen.h"
#include "exchange/producer_import.h"
#include "exchange/text_export.h"
#include "exchange/xml_escape.h"
#include "exchange/xml_schema.h"
#include "exchange_test_support.h"
#include "maintenance/backup.h"
#include "maintenance/table_columns.h"
#include "registers/producer_entry.h"
#include "registers/product_entry.h"
#include "report/report_painter.h"
#include "support/app_fixture.h"
#include "support/database_fixture.h"

namespace {

// Every C0 control character, DEL and a non-character.
QList<QChar> hostileCharacters() {
    QList<QChar> chars;
    // Collects U+0000 through U+001F, then DEL and U+FFFE: 34 characters in all.
    for (char16_t c = 0; c < 0x20; ++c) chars << QChar(c);
    chars << QChar(0x7F) << QChar(0xFFFE);
    return chars;
}

// Returns the lower twelve permission bits (with setuid, setgid and sticky) of the file at path.
// It returns 0 when stat fails, so a missing file fails every mode comparison instead of aborting
// the test.
unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the process's umask for a scope.
class Umask {
public:
    // umask returns the mask it replaces, and that mask is kept so the destructor can restore it.
    // The change is process-wide for the whole scope.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// The count comes back as the query's text, so callers compare it as a string or convert it with
// toInt.
QString producerCount(AppFixture& f) {
    return f.scalar("SELECT COUNT(*) FROM ostermelo");
}

TEST(HostileTexts, AreRefusedWhereverTextsAreStored) {
    AppFixture f;
    f.chooseBuyer();
    for (QChar c : hostileCharacters()) {
        SCOPED_TRACE(win1250::shownChar(c).toStdString());
        const QString text = QStringLiteral("Kovács") + c + QStringLiteral("János");
        // Tab, line feed and carriage return are the only hostile characters a multi-line text may
        // keep. Passed true, firstUnstorable returns nothing for these three and the character
        // itself for the other 31.
        const bool lineBreak = c == u'\t' || c == u'\n' || c == u'\r';
        EXPECT_EQ(win1250::firstUnstorable(text), c);
        EXPECT_EQ(!win1250::firstUnstorable(text, true), lineBreak)
            << "a multi-line text keeps its tabs and line breaks";

        // A paste into an entry field: the key filters never see it, the save refuses it.
        f.run().producerEntryMode = "Új őstermelő";
        TForm5 producer(f.app());
        producer.show();
        // Counted again for each character, so each iteration's comparison stands on its own.
        const QString before = producerCount(f);
        f.ui.messages.clear();
        producer.field("O_NEV")->insert(text);
        buttonOf(&producer, "OK")->click();
        // Exactly one message is shown: the refusal names the character as win1250::shownChar
        // writes it, focus goes back to the name field and no producer is added.
        ASSERT_EQ(f.ui.messages.size(), 1);
        EXPECT_TRUE(f.ui.messages[0].contains(win1250::shownChar(c)) &&
                    f.ui.messages[0].contains("nem tárolható"))
            << f.ui.messages[0].toStdString();
        EXPECT_EQ(f.ui.lastFocus, producer.field("O_NEV"));
        EXPECT_EQ(producerCount(f), before);

        // The raw table editor's cell.
        TableColumn column;
        // A text column of length 45 for O_NEV. The string toColumnValue returns must name the
        // character, which shows the cell was refused.
        column.name = "O_NEV";
        column.kind = TableColumn::Kind::Text;
        column.length = 45;
        Value value;
        EXPECT_TRUE(toColumnValue(column, text, &value).contains(win1250::shownChar(c)));
    }

    // A product's name, pasted.
    f.run().productEntryMode = "Új termék";
    TForm7 product(f.app());
    product.show();
    f.ui.messages.clear();
    // \x0b is the vertical tab, which the refusal names by its code point U+000B.
    product.findChild<QLineEdit*>("T_MEGNEVEZES")->insert(QStringLiteral("Búza\x0b"));
    buttonOf(&product, "OK")->click();
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.ui.messages[0].contains("U+000B")) << f.ui.messages[0].toStdString();
    // STARTING WITH matches a stored name with or without the trailing control character, so any
    // insert at all would be counted.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM termek WHERE t_megnevezes STARTING WITH 'Búza'"), "0");
}

TEST(HostileTexts, TheProducerImportReportsTheRowAndStoresNothingOfIt) {
    AppFixture f;
    f.chooseBuyer();
    const QString before = producerCount(f);
    const QString path = f.folder() + "/termelok.csv";
    // Two semicolon-separated rows with CRLF endings: the first name holds a vertical tab, the
    // second is clean, so only the first may be skipped.
    writeBytes(path, "00101;Kovacs\x0bJanos;6000\r\n00102;Kiss Anna;6000\r\n");
    TForm34 screen(f.app());
    screen.show();
    // Queued before Megnyitás is pressed, so the fixture hands this path to the screen's file
    // choice.
    f.ui.files.push_back(path);
    buttonOf(&screen, "Megnyitás")->click();
    buttonOf(&screen, "Feldolgozás")->click();
    ASSERT_GE(f.ui.messages.size(), 2) << f.ui.messages.join('|').toStdString();
    // The first message names the row by its 1-based number and its code, together with the
    // character's code point.
    EXPECT_TRUE(f.ui.messages[0].contains("1. sor (kód: 00101)") &&
                f.ui.messages[0].contains("U+000B"))
        << f.ui.messages[0].toStdString();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_kod = '00101'"), "0");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_kod = '00102'"), "1");
    // Only row 00102 is added, so the total grows by exactly one.
    EXPECT_EQ(producerCount(f).toInt(), before.toInt() + 1);
}

// The demo data with a producer's name holding a vertical tab, as an older version let it in.
class OldDataWithAControlCharacter : public ::testing::Test {
protected:
    OldDataWithAControlCharacter() : f(true) {
        // The clock is fixed so everything the app dates sees the same moment on each run. The
        // destructor clears it again for later tests.
        setClockForTests(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
        f.chooseBuyer("1");
        // ASCII_CHAR(11) writes the vertical tab straight into the table, past every input check,
        // the way older data could hold it.
        f.exec(
            "UPDATE ostermelo SET o_nev = 'Kovács' || ASCII_CHAR(11) || 'János' "
            "WHERE o_kod = '1'");
        QFile::copy(repoDbFolder() + "/" + audit::schemaFile, f.folder() + "/" + audit::schemaFile);
    }
    ~OldDataWithAControlCharacter() override { setClockForTests({}); }
    AppFixture f;
};

TEST_F(OldDataWithAControlCharacter, EveryExportRefusesItNamingWhereAndKeepsTheEarlierFile) {
    // The audit XML names the document.
    const QString audit = f.folder() + "/szamlak.xml";
    // Each target is seeded with "earlier", so a refused export that touched the file would show
    // in its bytes.
    writeBytes(audit, "earlier");
    TForm40 auditScreen(f.app());
    auditScreen.show();
    auditScreen.findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 1, 1));
    auditScreen.findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 12, 31));
    auditScreen.findChild<QLineEdit*>("exportPath")->setText(audit);
    auditScreen.collectButton()->click();
    // Cleared after collecting, so only what the export itself reports is checked.
    f.ui.messages.clear();
    auditScreen.exportButton()->click();
    ASSERT_FALSE(f.ui.messages.isEmpty());
    EXPECT_TRUE(f.ui.messages.join('|').contains("(U+000B) a(z) 20260001 bizonylat nev adatában"))
        << f.ui.messages.join('|').toStdString();
    EXPECT_EQ(fileBytes(audit), "earlier");

    // The inventory XML names the document and field.
    const QString inventory = f.folder() + "/fjegy_keszlethez.xml";
    writeBytes(inventory, "earlier");
    TForm41 inventoryScreen(f.app());
    inventoryScreen.show();
    inventoryScreen.findChild<QDateEdit*>("DateTimePicker1")->setDate(QDate(2026, 1, 1));
    inventoryScreen.findChild<QDateEdit*>("DateTimePicker2")->setDate(QDate(2026, 1, 31));
    f.ui.messages.clear();
    // Button4 collects. A refused collection leaves Button2, the transfer, disabled and the
    // earlier file untouched.
    inventoryScreen.findChild<QPushButton*>("Button4")->click();
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.ui.messages[0].contains("20260001") && f.ui.messages[0].contains("O_NEV"))
        << f.ui.messages[0].toStdString();
    EXPECT_EQ(fileBytes(inventory), "earlier");
    EXPECT_FALSE(inventoryScreen.findChild<QPushButton*>("Button2")->isEnabled());

    // The colon file names the row and field.
    const QString colon = f.folder() + "/ostermelo.txt";
    writeBytes(colon, "earlier");
    // writeColonFile returns an empty string on success and the refusal text otherwise. The query
    // selects o_nev, so the damaged name is reached.
    const QString refusal = writeColonFile(
        f.data().database(), "SELECT id_ostermelo, o_kod, o_nev FROM ostermelo", colon);
    EXPECT_TRUE(refusal.contains("O_NEV") && refusal.contains("U+000B")) << refusal.toStdString();
    EXPECT_EQ(fileBytes(colon), "earlier");

    // The monthly declaration names the producer and field.
    QDir().mkpath(f.app().workFolder() + "/01");
    try {
        declaration::collect(f.app(), "2026.01.01", "2026.01.31",
                             declaration::AmountColumn::Payable);
        // Reached only if collect returns normally. The refusal arrives as an AppError whose text
        // names the producer's code, the field and the character.
        ADD_FAILURE() << "not refused";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("A(z) 1 kódú") && e.text().contains("O_NEV") &&
                    e.text().contains("U+000B"))
            << e.text().toStdString();
    }
}

TEST(XmlText, ForbiddenCharactersAreFoundAndWellFormednessIsChecked) {
    // DEL may stand in XML 1.0; the register refuses it at the input.
    for (QChar c : hostileCharacters()) {
        // Tab, line feed, carriage return and DEL are the four of the 34 that XML 1.0 allows. The
        // rest, U+FFFE included, must be reported.
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x7F);
        EXPECT_EQ(!firstXmlForbidden(QStringLiteral("a") + c), allowed) << int(c.unicode());
    }
    EXPECT_FALSE(firstXmlForbidden(QStringLiteral("Árvíztűrő 😀 € &<>")));
    // A lone high surrogate is reported as the forbidden character, while the proper surrogate
    // pair of the emoji above passes.
    EXPECT_EQ(firstXmlForbidden(QString(QChar(0xD800)) + "x"), QChar(0xD800));
    EXPECT_EQ(wellFormedProblem("<a>b</a>"), QString());
    // wellFormedProblem gives an empty string for well-formed text, and a description for both a
    // vertical tab and a mismatched end tag.
    EXPECT_FALSE(wellFormedProblem("<a>b\x0b</a>").isEmpty());
    EXPECT_FALSE(wellFormedProblem("<a><b></a>").isEmpty());
}

TEST(PrivateFiles, EveryOutputIsTheOwnersAloneOrKeepsTheModeOfTheFileItReplaces) {
    AppFixture f(true);
    f.chooseBuyer("1");
    setClockForTests(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    QFile::copy(repoDbFolder() + "/" + audit::schemaFile, f.folder() + "/" + audit::schemaFile);
    const QString month = f.app().workFolder() + "/02";
    QDir().mkpath(month);
    const QString out = f.folder() + "/out";
    QDir().mkpath(out);

    // Each output written into `out`; returns the paths it wrote.
    const std::pair<const char*, std::function<QStringList()>> outputs[] = {
        {"safe file (text exports, inventory XML, settings)",
         [&] {
             EXPECT_EQ(writeFileSafely(out + "/safe.txt", "x"), QString());
             return QStringList{out + "/safe.txt"};
         }},
        {"colon file",
         [&] {
             EXPECT_EQ(writeColonFile(f.data().database(), "SELECT o_kod, o_nev FROM ostermelo",
                                      out + "/ostermelo.txt"),
                       QString());
             return QStringList{out + "/ostermelo.txt"};
         }},
        {"audit XML",
         [&] {
             TForm40 screen(f.app());
             screen.show();
             screen.findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 1, 1));
             screen.findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 12, 31));
             screen.findChild<QLineEdit*>("exportPath")->setText(out + "/szamlak.xml");
             screen.collectButton()->click();
             screen.exportButton()->click();
             return QStringList{out + "/szamlak.xml"};
         }},
        {"monthly declaration",
         [&] {
             // February's declaration. Its collected group list, form XML and files are all
             // checked.
             const auto c = declaration::collect(f.app(), "2026.02.01", "2026.02.28",
                                                 declaration::AmountColumn::Payable);
             declaration::writeCollection(c);
             QStringList paths{c.groupList.path, c.formXml.path};
             for (const auto& file : c.files) paths << file.path;
             return paths;
         }},
        {"PDF",
         [&] {
             // A model with one empty page is enough for writePdf to create the file.
             PageModel model;
             model.pages.append(Page());
             writePdf(model, out + "/lista.pdf");
             return QStringList{out + "/lista.pdf"};
         }},
        {"database copy",
         [&] {
             const BackupOutcome outcome =
                 backupDatabase(f.folder() + "/termaro.fdb", out + "/mentes.fdb");
             EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
             return QStringList{out + "/mentes.fdb"};
         }},
    };
    // Under 022 a plain file would come out 0644, so expecting 0600 under both masks shows the
    // writers drop the group and other bits themselves.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const Umask umask(mask);
        for (const auto& [what, write] : outputs) {
            SCOPED_TRACE(std::string(what) + (mask == 022 ? " under 022" : " under 077"));
            // Both folders are emptied before every writer, so each file is created fresh rather
            // than replacing one left by the previous writer, which keeps its own mode.
            for (const QString& name : QDir(out).entryList(QDir::Files))
                QFile::remove(out + "/" + name);
            for (const QString& name : QDir(month).entryList(QDir::Files))
                QFile::remove(month + "/" + name);
            const QStringList paths = write();
            ASSERT_FALSE(paths.isEmpty());
            for (const QString& path : paths)
                EXPECT_EQ(modeOf(path), 0600u)
                    << path.toStdString() << " " << f.ui.messages.join('|').toStdString();
        }
    }

    // A file the user opened to the group keeps that mode when it is replaced, never wider.
    writeBytes(out + "/safe.txt", "earlier");
    // Owner read and write plus group read is 0640. The replacement must keep exactly that mode,
    // neither widening it nor narrowing it to 0600.
    QFile::setPermissions(out + "/safe.txt",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(writeFileSafely(out + "/safe.txt", "new"), QString());
    EXPECT_EQ(modeOf(out + "/safe.txt"), 0640u);
    EXPECT_EQ(fileBytes(out + "/safe.txt"), "new");
    // Cleared by hand because this test has no fixture destructor to do it.
    setClockForTests({});
}

}  // namespace
