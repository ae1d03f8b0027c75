/*
 * Drives the audit XML export screen (TForm40) against the demo database and checks both its
 * messages and the file it writes. AuditFixture fixes the clock, chooses buyer 1 and copies the
 * schema into the fixture folder; open() then sets the 2026 date range and the export path.
 * Collection must come first: it fills the navfej staging table and enables Export, and Export
 * writes the XML from that staging. The tests read what the screen reports through the fixture's
 * recorded messages, the file's bytes and the staging's row count, and validate the file with
 * xmllint.
 */
#include "exchange/audit_xml_screen.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "app/menu_screens.h"
#include "data/clock.h"
#include "exchange/audit_xml.h"
#include "support/app_fixture.h"
#include "support/database_fixture.h"
#include "ui/main_window.h"

namespace {

// A missing file and an empty one both give an empty array, so callers that need a real file check
// for emptiness first.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches the caption exactly and throws when none matches, so a renamed button fails the test
// with its caption instead of dereferencing null.
QPushButton* buttonOf(QWidget& screen, const QString& caption) {
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    throw std::runtime_error(("no button " + caption).toStdString());
}

// The demo database with buyer 1 chosen, the schema installed and a fixed day.
struct AuditFixture {
    // The fixed day 2026-12-31 is what the export writes as export_datuma; the schema is copied
    // into the folder because xmllint and the schema view page both read it from there.
    AuditFixture() {
        setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
        f.chooseBuyer("1");
        f.run().programFile = f.folder() + QStringLiteral("/termaro");
        QFile::copy(repoDbFolder() + "/" + audit::schemaFile, f.folder() + "/" + audit::schemaFile);
    }
    // Clears the fixed clock so tests that follow see the real time again.
    ~AuditFixture() { setClockForTests({}); }

    QString path() const { return f.folder() + QStringLiteral("/szamlak.xml"); }

    // Opens the screen on the year 2026 by issue date, exporting to path().
    std::unique_ptr<TForm40> open() {
        // The dates cover the whole of 2026, which holds all 13 demo documents, 20260001 to
        // 20260013.
        auto screen = std::make_unique<TForm40>(f.app());
        screen->show();
        screen->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 1, 1));
        screen->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 12, 31));
        screen->findChild<QLineEdit*>("exportPath")->setText(path());
        return screen;
    }
    // Export is clicked only when collection enabled it, so a collection that was refused ends
    // with its own message as the last one.
    void collectAndExport(TForm40& screen) {
        screen.collectButton()->click();
        if (screen.exportButton()->isEnabled()) screen.exportButton()->click();
    }

    AppFixture f{true};
};

// QString::count gives a qsizetype; the cast lets it compare with int literals in EXPECT_EQ.
int count(const QString& text, const QString& what) {
    return static_cast<int>(text.count(what));
}

}  // namespace

TEST(AuditXml, DemoYearIsWrittenAsTheSchemaWantsIt) {
    AuditFixture a;
    // The ampersand and angle brackets must come out as entities in the XML, as checked further
    // down.
    a.f.exec("UPDATE ostermelo SET o_nev = 'Kovács & Fia <Bt>' WHERE o_kod = '1'");
    // Every address part distinct, so no part can stand in another's place.
    a.f.exec(
        "UPDATE atvevo SET v_kerulet = 'IV.', v_epulet = 'A ép.', v_lepcso = '1. lh.', v_szint = "
        "'2. em.', v_ajto = '3.' WHERE v_akod = '1'");
    a.f.exec(
        "UPDATE ostermelo SET o_kerulet = 'XI.', o_epulet = 'B ép.', o_lepcso = '4. lh.', "
        "o_szint = '5. em.', o_ajto = '6.' WHERE o_kod = '1'");
    auto screen = a.open();
    // Before any collection there is nothing staged, so Export starts disabled.
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    screen->collectButton()->click();
    EXPECT_EQ(a.f.ui.messages, QStringList{"1.A FEJ adatok kigyűjtése vége.\n2. Folytatás az "
                                           "\"EXPORT\" gombra."});
    // One staged row for each of the 13 documents in the range.
    EXPECT_EQ(a.f.scalar("SELECT count(*) FROM navfej"), "13");
    ASSERT_TRUE(screen->exportButton()->isEnabled());
    a.f.ui.messages.clear();
    screen->exportButton()->click();
    EXPECT_EQ(a.f.ui.messages,
              (QStringList{"3.Az \"EXPORT\" vége.\nAdatok a \"" + a.path() + "\" fáljban.",
                           "Séma szerinti ellenőrzés: valid"}));

    const QByteArray bytes = readAll(a.path());
    // A UTF-8 byte order mark, then the declaration ended by CRLF.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    // Each line feed counted is also a CRLF, so no line ends in a bare LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.endsWith("</szamlak>\r\n"));

    // Validates the file outside the program, so the program's own "valid" message is not taken on
    // trust; xmllint must be on the PATH.
    QProcess lint;
    lint.start("xmllint",
               {"--noout", "--schema", a.f.folder() + "/" + audit::schemaFile, a.path()});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    const QString xml = QString::fromUtf8(bytes);
    EXPECT_TRUE(
        xml.contains("  <export_datuma>2026-12-31</export_datuma>\r\n"
                     "  <export_szla_db>13</export_szla_db>\r\n"
                     "  <kezdo_ido>2026-01-01</kezdo_ido>\r\n"
                     "  <zaro_ido>2026-12-31</zaro_ido>\r\n"
                     "  <kezdo_szla_szam>20260001</kezdo_szla_szam>\r\n"
                     "  <zaro_szla_szam>20260013</zaro_szla_szam>\r\n"));
    EXPECT_EQ(count(xml, "<szamla>"), 13);
    EXPECT_TRUE(
        xml.contains("      <nev>Tisza-Mező Termény Kft.</nev>\r\n"
                     "      <cim>\r\n"
                     "        <iranyitoszam>6000</iranyitoszam>\r\n"
                     "        <telepules>Kecskemét</telepules>\r\n"
                     "        <kerulet>IV.</kerulet>\r\n"
                     "        <kozterulet_neve>Szolnoki</kozterulet_neve>\r\n"
                     "        <kozterulet_jellege>út</kozterulet_jellege>\r\n"
                     "        <hazszam>48.</hazszam>\r\n"
                     "        <epulet>A ép.</epulet>\r\n"
                     "        <lepcsohaz>1. lh.</lepcsohaz>\r\n"
                     "        <szint>2. em.</szint>\r\n"
                     "        <ajto>3.</ajto>\r\n"
                     "      </cim>\r\n"));
    EXPECT_TRUE(
        xml.contains("      <nev>Kovács &amp; Fia &lt;Bt&gt;</nev>\r\n"
                     "      <cim>\r\n"
                     "        <iranyitoszam>6000</iranyitoszam>\r\n"
                     "        <telepules>Kecskemét</telepules>\r\n"
                     "        <kerulet>XI.</kerulet>\r\n"
                     "        <kozterulet_neve>Petőfi Sándor</kozterulet_neve>\r\n"
                     "        <kozterulet_jellege>utca</kozterulet_jellege>\r\n"
                     "        <hazszam>12.</hazszam>\r\n"
                     "        <epulet>B ép.</epulet>\r\n"
                     "        <lepcsohaz>4. lh.</lepcsohaz>\r\n"
                     "        <szint>5. em.</szint>\r\n"
                     "        <ajto>6.</ajto>\r\n"
                     "      </cim>\r\n"));
    for (int n = 20260001; n <= 20260013; ++n)
        EXPECT_TRUE(xml.contains(QStringLiteral("<szlasorszam>%1</szlasorszam>").arg(n))) << n;
    // Collection writes the first and last document numbers it found back into the number fields.
    EXPECT_EQ(screen->findChild<QLineEdit*>("fromNumber")->text(), "20260001");
    EXPECT_EQ(screen->findChild<QLineEdit*>("toNumber")->text(), "20260013");

    // The voiding document names the ticket it voids; the voided one is an ordinary invoice.
    EXPECT_TRUE(
        xml.contains("<szlasorszam>20260013</szlasorszam>\r\n"
                     "        <szlatipus>4</szlatipus>\r\n"
                     "        <szladatum>2026-10-20</szladatum>\r\n"
                     "        <teljdatum>2026-08-31</teljdatum>\r\n"));
    EXPECT_TRUE(
        xml.contains("    <modosito_szla>\r\n      <eredeti_sorszam>20260011</eredeti_sorszam>"
                     "\r\n    </modosito_szla>\r\n"));
    // Only the voiding document carries a modosito_szla block.
    EXPECT_EQ(count(xml, "<modosito_szla>"), 1);
    // SZJA of 20260002: 15 % of 3 329 200.14; the deduction of 20260004: 1500.
    EXPECT_TRUE(
        xml.contains("    <termek_szolgaltatas_tetelek>\r\n"
                     "      <termeknev>Szja levonás</termeknev>\r\n"
                     "      <menny>1.00</menny>\r\n"
                     "      <mertekegys>db</mertekegys>\r\n"
                     "      <nettoar>-499380.02</nettoar>\r\n"
                     "    </termek_szolgaltatas_tetelek>\r\n"));
    EXPECT_TRUE(
        xml.contains("<termeknev>Levonás</termeknev>\r\n      <menny>1.00</menny>\r\n"
                     "      <mertekegys>db</mertekegys>\r\n      <nettoar>-1500.00</nettoar>"));
    // 20260005 buys at 7 and 12 percent: two rate groups, one total.
    const qsizetype fifth = xml.indexOf("<szlasorszam>20260005<");
    // Cuts the fifth document out from its number to its closing tag, so the counts below cannot
    // pick up other documents.
    const QString invoice = xml.mid(fifth, xml.indexOf("</szamla>", fifth) - fifth);
    EXPECT_EQ(count(invoice, "<afarovat>"), 2);
    // 7 % of 86400.00 is 6048.00, and 86400.00 + 6048.00 = 92448.00.
    EXPECT_TRUE(
        invoice.contains("<nettoar>86400.00</nettoar>\r\n        <adokulcs>7.00</adokulcs>\r\n"
                         "        <adoertek>6048.00</adoertek>\r\n"
                         "        <bruttoar>92448.00</bruttoar>"));
    EXPECT_TRUE(invoice.contains("<adokulcs>12.00</adokulcs>"));
    EXPECT_EQ(count(invoice, "<vegosszeg>"), 1);
    // Quantities are written with two decimals, as 85.50.
    EXPECT_TRUE(invoice.contains("<menny>85.50</menny>"));
    EXPECT_TRUE(xml.contains("<nev>Kovács &amp; Fia &lt;Bt&gt;</nev>"));
    // self-billing comes from the screen's default, true, since no settings file exists yet.
    EXPECT_TRUE(xml.contains("      <onszamla>true</onszamla>\r\n"));
    EXPECT_TRUE(xml.contains("<fiz_mod>átutalás</fiz_mod>"));
    EXPECT_FALSE(xml.contains("<szla_forma>"));  // empty setting: left out
    EXPECT_FALSE(xml.contains("<kisadozo>"));    // the buyer's ' ' is no boolean
}

TEST(AuditXml, NumberRangeTakesItsPeriodFromTheDocuments) {
    AuditFixture a;
    auto screen = a.open();
    // Unchecks whichever radio button is found first, then checks the one captioned Sorszám, so
    // the choice does not rest on child order.
    screen->findChild<QRadioButton*>()->setChecked(false);
    for (QRadioButton* r : screen->findChildren<QRadioButton*>())
        if (r->text() == "Sorszám") r->setChecked(true);
    screen->findChild<QLineEdit*>("fromNumber")->setText("20260011");
    screen->findChild<QLineEdit*>("toNumber")->setText("20260013");
    a.collectAndExport(*screen);
    EXPECT_EQ(a.f.ui.messages.last(), "Séma szerinti ellenőrzés: valid");
    const QString xml = QString::fromUtf8(readAll(a.path()));
    // Three documents, 20260011 to 20260013; the start and end days come from their dates
    // (2026-08-31 and 2026-10-20), not from the whole-year date fields.
    EXPECT_TRUE(
        xml.contains("<export_szla_db>3</export_szla_db>\r\n"
                     "  <kezdo_ido>2026-08-31</kezdo_ido>\r\n"
                     "  <zaro_ido>2026-10-20</zaro_ido>\r\n"));
}

// Each fault the schema or the staging would not survive is refused with the document named,
// and the earlier export stays as it was.
TEST(AuditXml, RefusalsLeaveTheEarlierExportUntouched) {
    // A null sql leaves the database as it is; selfBilling and form fill the matching fields
    // instead, and message is the one expected last.
    struct Case {
        const char* sql;
        const char* selfBilling;
        const char* form;
        const char* message;
    };
    // 101 characters, one over the 100 the refusal names.
    const QString longForm(101, QLatin1Char('x'));
    const Case cases[] = {
        {"UPDATE fjfej SET f_tipus = '7' WHERE f_bszam = '20260001'", nullptr, nullptr,
         "Javitandó! Hibás (1-6 lehet) a(z) 20260001bizonylatban a bizonylat tipusa!"},
        {"UPDATE atvevo SET v_adoszam = '1428753' WHERE v_akod = '1'", nullptr, nullptr,
         "Javitandó! Nem 8-20 karakteres a(z) 20260001bizonylatban az átvevő adószáma!"},
        {"UPDATE atvevo SET v_neve = ' ' WHERE v_akod = '1'", nullptr, nullptr,
         "Javitandó! Nincs megadva a(z) 20260001bizonylatban az átvevő neve!"},
        {"UPDATE atvevo SET v_irszam = '600' WHERE v_akod = '1'", nullptr, nullptr,
         "Javitandó! Négy karekternél kevesebb a(z) 20260001bizonylatban az átvevő "
         "irányitószáma!"},
        {"UPDATE ostermelo SET o_adoszam = '7168976' WHERE o_kod = '3'", nullptr, nullptr,
         "Javitandó! Kevesebb mint 8 karakter a(z) 20260002bizonylatban az őstermelő adószáma!"},
        {"UPDATE ostermelo SET o_nev = '' WHERE o_kod = '3'", nullptr, nullptr,
         "Javitandó! Nincs megadva a(z) 20260002bizonylatban az őstermelő neve!"},
        {"UPDATE ostermelo SET o_irszam = '27' WHERE o_kod = '3'", nullptr, nullptr,
         "Javitandó! Négy karekternél kevesebb a(z) 20260002bizonylatban az őstermelő "
         "irányitószáma!"},
        {"DELETE FROM fjsor WHERE s_bszam = '20260003'", nullptr, nullptr,
         "Javitandó! Nincs tétele a(z) 20260003 bizonylatnak!"},
        {"UPDATE fjsor SET s_megnevezes = '  ' WHERE s_bszam = '20260004'", nullptr, nullptr,
         "Javitandó! Nincs megadva a(z) 20260004bizonylatban a termék neve!"},
        {"UPDATE fjsor SET s_megy = NULL WHERE s_bszam = '20260004'", nullptr, nullptr,
         "Javitandó! Nincs megadva a(z) 20260004bizonylatban a termék mértékegysége!"},
        {"UPDATE fjfej SET f_ervenyt = '' WHERE f_bszam = '20260013'", nullptr, nullptr,
         "Javitandó! Nincs megadva a(z) 20260013bizonylatban az érvénytelenített bizonylat "
         "száma!"},
        {"UPDATE fjsor SET s_brutto = 200000 WHERE s_bszam = '20260001'", nullptr, nullptr,
         "Javitandó! Túl nagy összeg (legfeljebb 10 egész jegy) a(z) 20260001bizonylatban!"},
        {nullptr, "igen", nullptr,
         "Javitandó! Csak true, false, 1 vagy 0 lehet a(z) 20260001bizonylatban az önszámla "
         "értéke!"},
        {nullptr, nullptr, "long",
         "Javitandó! 100 karakternél hosszabb a(z) 20260001bizonylatban a számla forma!"},
        // Refused by the collection: lost, doubled or undated tickets.
        {"UPDATE fjfej SET f_ostermkod = '999' WHERE f_bszam IN ('20260003', '20260005')", nullptr,
         nullptr,
         "Javitandó! Nincs meg az őstermelő vagy az átvevő adata a(z) 20260003, 20260005 "
         "bizonylatnál!"},
        {"INSERT INTO ostermelo (o_kod, o_nev) VALUES ('2', 'Másik')", nullptr, nullptr,
         "Javitandó! Többször szerepel a(z) 20260003 bizonylatszám (ismétlődő őstermelő vagy "
         "átvevő kód)!"},
        {"UPDATE fjfej SET f_fizkelt = NULL WHERE f_bszam = '20260006'", nullptr, nullptr,
         "Hiba401: NAV INSERT -ben\nHiányzik a kiállítás, a felvásárlás vagy a fizetés dátuma: "
         "20260006"},
        {"UPDATE atvevo SET v_kozadoszam = 'HU1' WHERE v_akod = '1'", nullptr, nullptr,
         "Javitandó! Közösségi adószám legalább 8 karakter!"},
    };
    // A fresh fixture per case, so each fault is the only one present.
    for (const Case& c : cases) {
        AuditFixture a;
        auto screen = a.open();
        a.collectAndExport(*screen);
        // The bytes of a good export, which the refused run must leave as they are.
        const QByteArray earlier = readAll(a.path());
        ASSERT_FALSE(earlier.isEmpty());
        if (c.sql) a.f.exec(QString::fromUtf8(c.sql));
        if (c.selfBilling)
            screen->findChild<QLineEdit*>("selfBilling")->setText(QString::fromUtf8(c.selfBilling));
        if (c.form) screen->findChild<QLineEdit*>("invoiceForm")->setText(longForm);
        a.f.ui.messages.clear();
        a.collectAndExport(*screen);
        // value() gives an empty string when no message came, where last() would fail on an empty
        // list.
        EXPECT_EQ(a.f.ui.messages.value(a.f.ui.messages.size() - 1), QString::fromUtf8(c.message))
            << c.message;
        EXPECT_EQ(readAll(a.path()), earlier) << c.message;
        // Refusals arrive as messages; nothing may land among the errors.
        EXPECT_TRUE(a.f.ui.errors.isEmpty()) << a.f.ui.errors.join("|").toStdString();
    }
}

// An empty collection after a good one disables Export again, and Export refuses a staging
// without the buyer's documents whatever led to it.
TEST(AuditXml, EmptyCollectionsNeverWriteAFile) {
    AuditFixture a;
    auto screen = a.open();
    screen->collectButton()->click();
    ASSERT_TRUE(screen->exportButton()->isEnabled());

    // A 2025 range finds none of the buyer's documents.
    screen->findChild<QDateEdit*>("fromDate")->setDate(QDate(2025, 1, 1));
    screen->findChild<QDateEdit*>("toDate")->setDate(QDate(2025, 12, 31));
    a.f.ui.messages.clear();
    screen->collectButton()->click();
    EXPECT_EQ(a.f.ui.messages, QStringList{audit::nothingFound});
    // The empty collection disables Export again even though the previous one had enabled it.
    EXPECT_FALSE(screen->exportButton()->isEnabled());

    screen->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 1, 1));
    screen->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 12, 31));
    screen->collectButton()->click();
    ASSERT_TRUE(screen->exportButton()->isEnabled());
    // Empties the staging behind the screen's back, so Export itself must notice it has nothing to
    // write.
    a.f.exec("DELETE FROM navfej");
    a.f.ui.messages.clear();
    screen->exportButton()->click();
    EXPECT_EQ(a.f.ui.messages, QStringList{audit::nothingFound});
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    // No export ran earlier in this test, so any file here would be Export's.
    EXPECT_FALSE(QFile::exists(a.path()));

    // The from-date after the to-date: nothing happens, NAVFEJ keeps what it had.
    a.f.exec("INSERT INTO navfej (fe_szlasorszam) VALUES ('1')");
    screen->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 2, 1));
    screen->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 1, 1));
    a.f.ui.messages.clear();
    screen->collectButton()->click();
    // Reversed dates are refused before the staging is touched, so the single row stays.
    EXPECT_EQ(a.f.ui.messages, QStringList{"Dátum tól-ig hiba."});
    EXPECT_EQ(a.f.scalar("SELECT count(*) FROM navfej"), "1");
}

TEST(AuditXml, SettingsComeFromXmlIniAndLiveForTheRun) {
    AuditFixture a;
    {
        auto screen = a.open();
        auto* selfBilling = screen->findChild<QLineEdit*>("selfBilling");
        // With no settings file the self-billing field starts as true.
        EXPECT_EQ(selfBilling->text(), "true");  // no XML.ini yet
        auto* box = screen->findChild<QCheckBox*>();
        EXPECT_TRUE(box->isChecked());
        // Unticking the box sets the field to false.
        box->click();
        EXPECT_EQ(selfBilling->text(), "false");
        screen->findChild<QLineEdit*>("invoiceForm")
            ->setText("Papir alapon számítógéppel kiállított");
        buttonOf(*screen, "Mentés")->click();
    }
    // Section, export path, self-billing and form, each line ended by CRLF; the form text is
    // written one byte per accented letter rather than as UTF-8.
    EXPECT_EQ(readAll(a.f.folder() + "/termaroXML.ini"),
              QByteArray("[XML]\r\nhova=" + a.path().toUtf8() +
                         "\r\nonszla=false\r\npapir=Papir alapon sz\xE1m\xEDt\xF3g\xE9ppel "
                         "ki\xE1ll\xEDtott\r\n"));
    // With the file gone, the second screen can only show values kept in memory from the first
    // one.
    QFile::remove(a.f.folder() + "/termaroXML.ini");
    {
        // Missing keys keep the run's values; "Tallóz" deletes nothing.
        QFile old(a.path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        TForm40 screen(a.f.app());
        screen.show();
        EXPECT_EQ(screen.findChild<QLineEdit*>("selfBilling")->text(), "false");
        EXPECT_EQ(screen.findChild<QLineEdit*>("exportPath")->text(), a.path());
        // Queues the answer the file dialog gives when Tallóz opens it.
        a.f.ui.files.push_back(a.f.folder() + "/masik.xml");
        buttonOf(screen, "Tallóz")->click();
        EXPECT_EQ(screen.findChild<QLineEdit*>("exportPath")->text(), a.f.folder() + "/masik.xml");
        // Choosing a new path leaves the earlier file's bytes as they were.
        EXPECT_EQ(readAll(a.path()), "earlier");
    }
}

TEST(AuditXml, ViewPagesShowTheFileAndTheSchema) {
    AuditFixture a;
    auto screen = a.open();
    // The view's parent is the page that also holds its Betöltés and clipboard buttons.
    const auto page = [&](const char* view) {
        return screen->findChild<QWidget*>(view)->parentWidget();
    };
    buttonOf(*page("xmlText"), "Betöltés")->click();
    // Loading before any export finds no file and says so.
    EXPECT_EQ(a.f.ui.messages, QStringList{"Nincs \"szamlak.XML\" fálj!"});
    a.collectAndExport(*screen);
    buttonOf(*page("xmlText"), "Betöltés")->click();
    buttonOf(*page("xmlText"), "Vágólapra másol")->click();
    // The clipboard gets the text without the byte order mark and with plain LF line ends.
    EXPECT_TRUE(a.f.ui.clipboard.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    buttonOf(*page("xsdText"), "Betöltés")->click();
    EXPECT_TRUE(screen->findChild<QPlainTextEdit*>("xsdText")->toPlainText().contains(
        "http://schemas.nav.gov.hu/2013/szamla"));
    // With the schema removed, loading its page reports the missing file by name.
    QFile::remove(a.f.folder() + "/" + audit::schemaFile);
    a.f.ui.messages.clear();
    buttonOf(*page("xsdText"), "Betöltés")->click();
    EXPECT_EQ(a.f.ui.messages, QStringList{"Nincs \"23_2014_szamlasema.xsd\" fálj!"});
}

// The audit XML entry is shown as delivered, the inventory transfer hidden; both open their
// screens once shown.
TEST(AuditXml, HiddenMenuEntriesOpenTheirScreens) {
    AppFixture f;
    f.chooseBuyer();
    MainWindow window{f.app()};
    wireScreens(window, f.app());
    window.buyerChosen();
    QStringList opened;
    for (const char* name : {"TForm40", "TForm41"}) {
        // Each modal screen is caught by object name, recorded as name and title, and rejected at
        // once so no dialog blocks the test.
        f.ui.onModal[QString::fromLatin1(name)] = [&opened](QDialog& screen) {
            opened << screen.objectName() + ":" + screen.windowTitle();
            return int(QDialog::Rejected);
        };
    }
    const std::pair<const char*, const char*> entries[] = {
        {"Bevallás", "Adóhatóági ellenőrzési adatszolgáltatás"},
        {"Segédlet", "Adatátadás készlethez"}};
    for (const auto& [menu, item] : entries) {
        QAction* action = window.menuAction(QString::fromUtf8(menu), QString::fromUtf8(item));
        ASSERT_TRUE(action);
        // The Bevallás entry is visible as delivered; the Segédlet one is hidden.
        EXPECT_EQ(action->isVisible(), QString::fromUtf8(menu) == "Bevallás") << item;
        // Made visible and enabled first, so triggering works for the hidden entry too.
        action->setVisible(true);
        action->setEnabled(true);
        action->trigger();
    }
    // The window titles differ from the menu captions, so each screen's own title is checked.
    EXPECT_EQ(opened, (QStringList{"TForm40:Adóhatósági ellenőrzési adatszolgáltatás",
                                   "TForm41:Adatátadás a készlethez"}));
    // Opening either screen must not raise any message.
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('|').toStdString();
}
