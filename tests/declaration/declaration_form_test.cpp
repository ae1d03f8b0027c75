// The form of the declared year, the month's form XML, and the month's files replaced whole.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "data/errors.h"
#include "declaration/declaration_screen.h"
#include "declaration/form_xml.h"
#include "declaration/import_merge.h"
#include "declaration/line_file.h"
#include "declaration/merge_screen.h"
#include "declaration_helpers.h"

using namespace declaration_test;

namespace {

// The fields of a form XML: per sheet its header values and its fields in order.
struct Sheet {
    // Header values picked out by element path; any that the XML lacks stay empty.
    QString form, buyerName, buyerTaxNumber, buyerTaxId, name, taxId, from, to;
    // (eazon, text) pairs in document order, compared one to one with importFields.
    QList<std::pair<QString, QString>> fields;
};

// Keeps a stack of open element names. Each nyomtatvany starts a new Sheet, and each mezo is read
// whole by readElementText, which also consumes its end tag, so it is never pushed. Any other
// element is pushed and one token is read ahead. Non-blank text is assigned by the suffix of the
// joined path, so adozo/nev and munkavallalo/nev land in different fields.
QList<Sheet> readFormXml(const QByteArray& bytes) {
    QList<Sheet> sheets;
    QXmlStreamReader xml(bytes);
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (name == "nyomtatvany") sheets.append(Sheet());
            if (name == "mezo") {
                const QString code = xml.attributes().value("eazon").toString();
                sheets.last().fields.append(std::make_pair(code, xml.readElementText()));
                continue;
            }
            path << name;
            // This readNext moves past the start tag. When the next token is text, the element's
            // end is met on a later pass and pops the path there.
            if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace()) {
                Sheet& s = sheets.last();
                const QString text = xml.text().toString();
                const QString where = path.join('/');
                if (name == "nyomtatvanyazonosito") s.form = text;
                if (where.endsWith("adozo/nev")) s.buyerName = text;
                if (where.endsWith("adozo/adoszam")) s.buyerTaxNumber = text;
                if (where.endsWith("adozo/adoazonosito")) s.buyerTaxId = text;
                if (where.endsWith("munkavallalo/nev")) s.name = text;
                if (where.endsWith("munkavallalo/adoazonosito")) s.taxId = text;
                if (name == "tol") s.from = text;
                if (name == "ig") s.to = text;
            }
            // For an empty element the token just read is already its end, which the loop will not
            // see again, so the path is popped here.
            if (xml.isEndElement()) path.removeLast();
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    // A parse error fails the calling test, but the sheets read so far are still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sheets;
}

// The data lines of an import file as the XML carries them.
QList<std::pair<QString, QString>> importFields(const QByteArray& bytes) {
    // Lines starting with $ are headers and are skipped. Each data line splits at its first '='
    // into an ASCII code and a Latin-2 value, so the pairs compare directly with the decoded XML
    // text.
    QList<std::pair<QString, QString>> fields;
    QStringDecoder decoder("ISO-8859-2");
    for (const QByteArray& line : declaration::LineFile::parse(bytes).lines) {
        if (line.startsWith('$')) continue;
        const qsizetype eq = line.indexOf('=');
        fields.append(std::make_pair(QString::fromLatin1(line.left(eq)),
                                     QString(decoder.decode(line.mid(eq + 1)))));
    }
    return fields;
}

// An empty result means xmllint validated the file against the repository's schema; otherwise the
// result is its stderr. waitForFinished also returns false when the process never starts, so a
// missing xmllint reports "did not finish".
QString xmllintProblem(const QString& xmlPath) {
    QProcess lint;
    lint.start("xmllint", {"--noout", "--schema",
                           repoDbFolder() + "/" + declaration::formSchemaFile, xmlPath});
    if (!lint.waitForFinished(60000)) return "xmllint did not finish";
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

class DeclarationForm : public ::testing::Test {
protected:
    // demo is passed on to AppFixture; only DemoMonth sets it.
    explicit DeclarationForm(bool demo = false) : f(demo) {
        setClockForTests(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
        f.chooseBuyer();
    }
    ~DeclarationForm() override { setClockForTests({}); }

    void addProducer(const QString& code, const QString& name, const QString& taxId) {
        Query& q = f.data().query("ZQ91");
        q.close();
        q.setSql(
            "INSERT INTO ostermelo (o_kod, o_nev, o_adoazon, o_neme, o_szulnev, o_anyja, "
            "o_szulhely, o_szido) VALUES (:p1, :p2, :p3, '2', :p2, 'Szőke Éva', 'Győr', "
            "DATE '1970-05-06')");
        q.bindText("p1", code);
        q.bindText("p2", name);
        q.bindText("p3", taxId);
        q.execSql();
        f.data().commit();
    }
    void addTicket(const QString& code, const QString& paid, const QString& payable) {
        f.exec(QString("INSERT INTO fjfej (f_bszam, f_ostermkod, f_fizkelt, f_akod, f_muvktg, "
                       "f_sumvar, f_tipus) VALUES ('%1', '%2', DATE '%3', '1', %4, 0, '1')")
                   .arg(++number)
                   .arg(code, paid, payable));
    }
    // Collects the month of `from` and writes its files.
    declaration::Collection run(const QString& from, const QString& to,
                                const std::function<void(int, int)>& progress = {}) {
        // Goes round the screen, calling collect with the payable column and then writeCollection.
        // A progress callback that throws stops writing partway, which the rollback tests use.
        auto c = declaration::collect(f.app(), from, to, declaration::AmountColumn::Payable);
        declaration::writeCollection(c, progress);
        return c;
    }
    std::unique_ptr<TForm11> open() {
        auto screen = std::make_unique<TForm11>(f.app());
        screen->show();
        return screen;
    }

    CDrive drive;
    AppFixture f;
    int number = 40000000;
};

// The form id is the from-year's last two digits followed by 08M, so 2009 gives 0908M and 2100
// gives 0008M.
TEST(FormId, IsNamedAfterTheDeclaredYear) {
    struct Case {
        QDate from;
        const char* form;
    };
    for (const Case& c :
         {Case{{2024, 8, 1}, "2408M"}, Case{{2025, 12, 31}, "2508M"}, Case{{2026, 1, 1}, "2608M"},
          Case{{2027, 1, 1}, "2708M"}, Case{{2009, 3, 1}, "0908M"}, Case{{2100, 3, 1}, "0008M"}})
        EXPECT_EQ(declaration::formId(c.from), c.form) << c.from.toString().toStdString();
    // The month each of the export's files declares, from its name; "" for a file of the user's.
    struct Name {
        const char* name;
        const char* month;
    };
    // The month is the six digits after the form, with or without an underscore, or the group
    // list's start date trimmed to year and month. The case of M and of the extension is ignored.
    // A 2308M name still yields its 202408. A missing tax id, the .old extension, a five-digit
    // prefix or no form prefix all give "".
    for (const Name& n :
         {Name{"2408M202408_8123456789.imp", "202408"},
          Name{"2608m202601_8123456789.IMP", "202601"},
          Name{"2308M202408_8123456789.imp", "202408"},
          Name{"2608M_202601_14287532203.xml", "202601"}, Name{"2108M_20260101_0131.txt", "202601"},
          Name{"2108M_jegyzet.txt", ""}, Name{"2608Mjegyzet.imp", ""},
          Name{"2608M_jegyzet.xml", ""}, Name{"2608M202601.txt", ""},
          Name{"2608M202601_8123456789.old", ""}, Name{"sajat.imp", ""}, Name{"12408M.imp", ""}}) {
        EXPECT_EQ(declaration::exportFileMonth(n.name), n.month) << n.name;
        // isExportFile is true exactly when the name's month equals the month asked for.
        EXPECT_EQ(declaration::isExportFile(n.name, "202601"), QString(n.month) == "202601")
            << n.name;
    }
}

// One producer and one ticket per case, each case in its own month folder. The last case runs from
// December 2026 to January 2027 with a January payment. Its form, file names, folder and XML
// from-date all follow 2026.12.01, while the XML's to-date is 20270131.
TEST_F(DeclarationForm, EachYearsMonthGetsItsOwnFormInLineOneTheNamesAndTheXml) {
    addProducer("00001", "Kovács János", "8347708363");
    struct Case {
        const char* from;
        const char* to;
        const char* paid;
        const char* form;
        const char* folder;
        const char* yearMonth;
    };
    // The last case runs from one year into the next: the from-date names everything.
    const Case cases[] = {{"2024.08.01", "2024.08.31", "2024-08-05", "2408M", "08", "202408"},
                          {"2025.03.01", "2025.03.31", "2025-03-05", "2508M", "03", "202503"},
                          {"2026.01.01", "2026.01.31", "2026-01-05", "2608M", "01", "202601"},
                          {"2026.12.01", "2027.01.31", "2027-01-05", "2608M", "12", "202612"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const QString month = makeMonthFolder(f, c.folder);
        addTicket("00001", c.paid, "1000");
        run(c.from, c.to);
        const QString imp = QString("%1/%2%3_8347708363.imp").arg(month, c.form, c.yearMonth);
        const QString xmlName = QString("%1_%2_14287532203.xml").arg(c.form, c.yearMonth);
        EXPECT_TRUE(readBytes(imp).startsWith(QByteArray("$ny_azon=") + c.form + "\r\n"))
            << readBytes(imp).left(40).toStdString();
        // The group list's name is 2108M_, the compact from-date, _, then the to-date's month and
        // day. For the last case that gives 2108M_20261201_0131.txt.
        EXPECT_EQ(readBytes(month + "/2108M_" + declaration::compactDate(c.from) + "_" +
                            QString(c.to).mid(5, 2) + QString(c.to).mid(8, 2) + ".txt"),
                  QDir::toNativeSeparators(imp).toLocal8Bit() + "\r\n")
            << "the group list keeps its name";
        const auto sheets = readFormXml(readBytes(month + "/" + xmlName));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].form, c.form);
        EXPECT_EQ(sheets[0].from, declaration::compactDate(c.from));
        EXPECT_EQ(sheets[0].to, declaration::compactDate(c.to));
        expectImportable(month);
    }
}

// The heading names the form of the pinned clock's year.
TEST_F(DeclarationForm, TheScreenNamesTheFormOfThePeriodAndTheXmlItWrote) {
    addProducer("00001", "Kovács János", "8347708363");
    addTicket("00001", "2026-11-05", "1000");
    const QString month = makeMonthFolder(f, "11");
    auto s = open();
    EXPECT_EQ(s->findChild<QLabel*>("heading")->text(),
              "NAV 2608M nyomtatványhoz  adatok kiexportálása. ");
    s->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 11, 1));
    s->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 11, 30));
    button(*s, "OK")->click();
    // Before a run, the formFiles label shows name patterns with placeholders for tax id and tax
    // number; after a run it shows the native path of the XML written.
    const QString before = s->findChild<QLabel*>("formFiles")->text();
    EXPECT_TRUE(before.contains("2608M202611_<adóazonosító>.imp") &&
                before.contains("2608M_202611_<adószám>.xml"))
        << before.toStdString();
    button(*s, "Kigyüjtés")->click();
    ASSERT_EQ(f.ui.messages, QStringList());
    const QString xml = month + "/2608M_202611_14287532203.xml";
    EXPECT_TRUE(s->findChild<QLabel*>("formFiles")->text().contains(QDir::toNativeSeparators(xml)));
    EXPECT_EQ(QDir(month).entryList(QDir::Files),
              QStringList({"2108M_20261101_1130.txt", "2608M202611_8347708363.imp",
                           "2608M_202611_14287532203.xml"}));
    // Any hidden work folder of the run must be gone once the run succeeds.
    EXPECT_EQ(QDir(month).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "no working folder of the run stays behind";
}

class DemoMonth : public DeclarationForm {
protected:
    DemoMonth() : DeclarationForm(true) {}
};

// The producer name needs &amp;, &lt; and &gt; in the XML and must read back unescaped. Sheets
// follow the order of c.files. Each sheet carries the same fields as its import file, in the same
// order, which is every line but the four $ headers.
TEST_F(DemoMonth, TheXmlMeetsTheSchemaAndCarriesTheImportFilesFieldForField) {
    // Names the XML must escape, and letters outside ASCII.
    f.exec("UPDATE ostermelo SET o_nev = 'Árvíztűrő & <Fia> Ödön' WHERE o_kod = '2'");
    const QString month = makeMonthFolder(f, "02");
    // Runs on demo data; the UPDATE above targets producer code '2' of that data.
    const auto c = run("2026.02.01", "2026.02.28");
    ASSERT_GE(c.files.size(), 2);
    const QString xmlPath = month + "/2608M_202602_14287532203.xml";
    ASSERT_EQ(c.formXml.path, xmlPath);
    const QByteArray bytes = readBytes(xmlPath);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(bytes.contains("Árvíztűrő &amp; &lt;Fia&gt; Ödön")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("<abev>"));
    EXPECT_EQ(xmllintProblem(xmlPath), QString());

    const auto sheets = readFormXml(bytes);
    ASSERT_EQ(sheets.size(), c.files.size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const Sheet& s = sheets[i];
        const QByteArray imp = readBytes(c.files[i].path);
        SCOPED_TRACE(c.files[i].path.toStdString());
        EXPECT_EQ(s.form, "2608M");
        EXPECT_EQ(s.buyerName, "Tisza-Mező Termény Kft.");
        EXPECT_EQ(s.buyerTaxNumber, "14287532203");
        EXPECT_TRUE(c.files[i].path.endsWith("_" + s.taxId + ".imp"));
        EXPECT_EQ(s.from, "20260201");
        EXPECT_EQ(s.to, "20260228");
        EXPECT_EQ(s.fields, importFields(imp)) << "the same fields in the same order";
        EXPECT_EQ(s.fields.size(), declaration::LineFile::parse(imp).lines.size() - 4);
    }
    bool escaped = false;
    for (const Sheet& s : sheets) escaped |= s.name == "Árvíztűrő & <Fia> Ödön";
    EXPECT_TRUE(escaped) << "the name reads back as stored";
}

// The buyer's tax number names the XML. An 11-digit or 8-digit number is used as it stands. An
// empty number falls back to the tax id, which the XML then carries under adozo. A 7-digit number,
// a dashed number or an empty pair throws AppError mentioning átvevő, and the folder's bytes stay
// unchanged.
TEST_F(DeclarationForm, TheBuyersTaxNumberNamesTheFileOrTheRunIsRefused) {
    addProducer("00001", "Kovács János", "8347708363");
    addTicket("00001", "2026-11-05", "1000");
    const QString month = makeMonthFolder(f, "11");
    writeBytes(month + "/2608M202611_8347708363.imp", "earlier run");
    struct Case {
        const char* taxNumber;
        const char* taxId;
        const char* file;     // "" when refused
        const char* element;  // what the XML carries
    };
    const Case cases[] = {
        {"12345678213", " ", "2608M_202611_12345678213.xml", "<adoszam>12345678213</adoszam>"},
        {"12345678", " ", "2608M_202611_12345678.xml", "<adoszam>12345678</adoszam>"},
        {"", "8377502941", "2608M_202611_8377502941.xml",
         "<adoazonosito>8377502941</adoazonosito>\r\n      </adozo>"},
        {"1234567", "8377502941", "", ""},
        {"12345678-2", "8377502941", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taxNumber);
        // Only buyer 1 is changed, so each case starts from the previous case's values.
        f.exec(QString("UPDATE atvevo SET v_adoszam = '%1', v_adoazon = '%2' WHERE v_akod = '1'")
                   .arg(c.taxNumber, c.taxId));
        const auto before = snapshot(month);
        if (QString(c.file).isEmpty()) {
            try {
                run("2026.11.01", "2026.11.30");
                // Reached only if the run did not throw.
                ADD_FAILURE() << "not refused";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.text().contains("átvevő")) << e.text().toStdString();
            }
            EXPECT_EQ(snapshot(month), before);
            continue;
        }
        run("2026.11.01", "2026.11.30");
        const QByteArray xml = readBytes(month + "/" + c.file);
        EXPECT_TRUE(xml.contains(c.element)) << xml.left(600).toStdString();
        EXPECT_EQ(xmllintProblem(month + "/" + c.file), QString());
        // Each accepted run leaves only its own XML, whatever the previous case named.
        EXPECT_EQ(QDir(month).entryList({"*.xml"}), QStringList{c.file}) << "the last run only";
    }
}

// 1234-5 is caught through the screen. The single error quotes the number, and the folder stays
// empty with no hidden entries either.
TEST_F(DeclarationForm, ARefusedXmlNamesWhoseDataAndWritesNothing) {
    addProducer("00001", "Kovács János", "8347708363");
    addTicket("00001", "2026-11-05", "1000");
    f.exec("UPDATE atvevo SET v_adoszam = '1234-5' WHERE v_akod = '1'");
    const QString month = makeMonthFolder(f, "11");
    auto s = open();
    s->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 11, 1));
    s->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 11, 30));
    button(*s, "OK")->click();
    button(*s, "Kigyüjtés")->click();
    ASSERT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(f.ui.errors[0].contains("átvevő adószáma (1234-5)"))
        << f.ui.errors[0].toStdString();
    EXPECT_TRUE(QDir(month)
                    .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());

    // Past the buyer's checks, the schema's refusal names the producer of the sheet it is in.
    const declaration::FormFiler filer{"Vevő Kft.", "14287532203", ""};
    declaration::FormSheet good{"00007", "Tóth Ilona", "8123456789", {}};
    good.file.add("24804", "12");
    declaration::FormSheet bad{"00008", "Kis Béla", "81234", {}};
    bad.file.add("24804", "13");
    const QList<declaration::FormSheet> sheets = {good, bad, good};
    auto xml = declaration::formXml("2608M", filer, sheets, "20261101", "20261130");
    const QString problem = declaration::formXmlProblem(
        filer, sheets, xml, repoDbFolder() + "/" + declaration::formSchemaFile);
    EXPECT_TRUE(problem.contains("00008") && !problem.contains("00007") &&
                problem.contains("81234"))
        << problem.toStdString();
    // A single valid sheet gives an empty result, so an empty string means no problem.
    EXPECT_EQ(
        declaration::formXmlProblem(
            filer, {good}, declaration::formXml("2608M", filer, {good}, "20261101", "20261130"),
            repoDbFolder() + "/" + declaration::formSchemaFile),
        QString());
}

// code + 3 skips three characters, so the tax ids run from 8123456701 to 8123456704. Only three
// producers have tickets. The first run therefore leaves three import files, a group list and an
// XML beside sajat.txt, six files in all.
TEST_F(DeclarationForm, AFailedRunLeavesThePreviousRunsFilesByteForByte) {
    for (const char* code : {"00001", "00002", "00003", "00004"})
        addProducer(code, QString("Termelő %1").arg(code), QString("81234567") + (code + 3));
    for (const char* code : {"00001", "00002", "00003"}) addTicket(code, "2026-11-05", "1000");
    const QString month = makeMonthFolder(f, "11");
    writeBytes(month + "/sajat.txt", "the user's own");
    run("2026.11.01", "2026.11.30");
    const auto previous = snapshot(month);
    ASSERT_EQ(previous.size(), 6u);

    // The next run has other amounts and one more producer.
    addTicket("00001", "2026-11-20", "5");
    // 00004's new ticket gives the next run a fourth file, 2608M202611_8123456704.imp, the same
    // name the blocker case occupies.
    addTicket("00004", "2026-11-20", "7");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void(int, int)> progress;
    };
    const QString blocker = month + "/2608M202611_8123456704.imp";
    const Case cases[] = {
        {"stopped after the third file written", [] {},
         [](int written, int) {
             // Throwing once three files are written stops the run partway.
             if (written == 3) throw AppError("stopped");
         }},
        {"a new file that cannot take its name",
         [&] { QDir(month).mkdir(QFileInfo(blocker).fileName()); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After either failure the previous six files must match byte for byte. Only the blocker
        // folder, when it was made, may remain among the folders.
        c.arrange();
        EXPECT_THROW(run("2026.11.01", "2026.11.30", c.progress), AppError);
        EXPECT_EQ(snapshot(month), previous);
        EXPECT_EQ(QDir(month).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  QFileInfo(blocker).exists() ? QStringList{QFileInfo(blocker).fileName()}
                                              : QStringList());
    }
    // The blocker is removed so that the following runs can write that name.
    QDir(month).rmdir(QFileInfo(blocker).fileName());

    // A run cut off while the previous set was aside: the next run brings it back first.
    QDir(month).mkdir(".bevallas-elozo-202611");
    for (const auto& [name, bytes] : previous) {
        if (name != "sajat.txt")
            QFile::rename(month + "/" + name, month + "/.bevallas-elozo-202611/" + name);
    }
    writeBytes(month + "/2608M202611_8123456704.imp", "half of the new set");
    EXPECT_THROW(run("2026.11.01", "2026.11.30", [](int, int) { throw AppError("stopped"); }),
                 AppError);
    EXPECT_EQ(snapshot(month), previous);

    // A clean run then writes all four import files and keeps the user's file.
    run("2026.11.01", "2026.11.30");
    EXPECT_EQ(QDir(month).entryList({"*.imp"}, QDir::Files).size(), 4);
    EXPECT_EQ(readBytes(month + "/sajat.txt"), "the user's own");
}

// December of two years: both go to the one month folder "12".
class TwoDecembers : public DeclarationForm {
protected:
    // Two producers are paid in December 2026 and in December 2027. Both Decembers share month
    // folder "12", beside a file of the user's.
    TwoDecembers() {
        addProducer("00001", "Kovács János", "8347708363");
        addProducer("00002", "Tóth Ilona", "8123456789");
        addTicket("00001", "2026-12-05", "1000");
        addTicket("00002", "2026-12-06", "2000");
        addTicket("00001", "2027-12-05", "3000");
        addTicket("00002", "2027-12-06", "4000");
        month = makeMonthFolder(f, "12");
        writeBytes(month + "/sajat.txt", "the user's own");
    }
    // For example, december(2026, 1) gives "2026.12.01", with the day padded to two digits.
    static QString december(int year, int day) {
        return QString("%1.12.%2").arg(year).arg(day, 2, 10, QChar('0'));
    }
    QString month;
};

// Runs each December through the screen in turn: 2026, 2027 twice, then 2026 again. Each run's own
// files must be exactly its group list, its XML and one import per listed tax id. Everything else
// must equal the user's file plus the other year's set as last filed.
TEST_F(TwoDecembers, BothYearsStayAndEachRunReplacesOnlyItsOwnSet) {
    auto s = open();
    struct Run {
        const char* what;
        int year;
        std::function<void()> arrange;
        QStringList taxIds;  // the import files, in producer-code order
        const char* paid;    // the first producer's amount
    };
    const Run runs[] = {
        {"the first December", 2026, [] {}, {"8347708363", "8123456789"}, "1000"},
        {"the next year's December beside it", 2027, [] {}, {"8347708363", "8123456789"}, "3000"},
        {"the next year again, a producer's payment taken back",
         2027,
         [&] {
             // Removes 00002's 2027 ticket, so the repeated 2027 run drops that producer's file.
             f.exec(
                 "DELETE FROM fjfej WHERE f_ostermkod = '00002' AND f_fizkelt > DATE '2027-01-01'");
         },
         {"8347708363"},
         "3000"},
        {"the earlier year again, with a late payment",
         2026,
         [&] { addTicket("00001", "2026-12-30", "5"); },
         {"8347708363", "8123456789"},
         "1005"},
    };
    std::map<int, std::map<QString, QByteArray>> filed;  // each year's set after its last run
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        r.arrange();
        s->findChild<QDateEdit*>("fromDate")->setDate(QDate(r.year, 12, 1));
        s->findChild<QDateEdit*>("toDate")->setDate(QDate(r.year, 12, 31));
        button(*s, "OK")->click();
        button(*s, "Kigyüjtés")->click();
        ASSERT_EQ(f.ui.errors + f.ui.messages, QStringList());

        const QString yearMonth = QString::number(r.year) + "12";
        // Form of the year: 2026 gives 2608M.
        const QString form = QString::number(r.year % 100) + "08M";
        std::map<QString, QByteArray> own, others;
        for (const auto& [name, bytes] : snapshot(month))
            (name.contains(yearMonth) ? own : others)[name] = bytes;
        const QString list =
            QString("2108M_%1_1231.txt").arg(declaration::compactDate(december(r.year, 1)));
        // Only the group list's bytes are compared. The empty values here stand for names whose
        // contents are not checked.
        std::map<QString, QByteArray> expected = {
            {list, {}}, {form + "_" + yearMonth + "_14287532203.xml", {}}};
        for (const QString& taxId : r.taxIds) {
            const QString name = form + yearMonth + "_" + taxId + ".imp";
            expected[name] = {};
            expected[list] += QDir::toNativeSeparators(month + "/" + name).toLocal8Bit() + "\r\n";
        }
        QStringList ownNames, expectedNames;
        for (const auto& [name, bytes] : own) ownNames << name;
        for (const auto& [name, bytes] : expected) expectedNames << name;
        EXPECT_EQ(ownNames, expectedNames);
        EXPECT_EQ(own[list], expected[list]) << "the group list names this run's files only";
        const QByteArray first = own[form + yearMonth + "_" + r.taxIds[0] + ".imp"];
        // The first producer's amount per run: 1000, 3000, 3000, then 1000 + 5 = 1005 after the
        // late payment.
        EXPECT_TRUE(first.contains(QByteArray("\r\n24804=") + r.paid + "\r\n"))
            << first.toStdString();

        std::map<QString, QByteArray> kept = {{"sajat.txt", "the user's own"}};
        for (const auto& [year, files] : filed) {
            if (year != r.year) kept.insert(files.begin(), files.end());
        }
        EXPECT_EQ(others, kept) << "the other year's set and the user's file byte for byte";
        // Kept so that later runs of the other year can check this set byte for byte.
        filed[r.year] = own;
    }
}

// Both Decembers are filed first: two sets of group list, XML and two imports, plus sajat.txt,
// nine files. Each case leaves what a cut-off December 2027 run would leave. A run of either year
// must restore exactly that filed state and leave no hidden folders, even though it throws at its
// first progress call.
TEST_F(TwoDecembers, ARunCutOffHalfwayIsRolledBackWithinItsMonth) {
    run(december(2026, 1), december(2026, 31));
    run(december(2027, 1), december(2027, 31));
    const auto filed = snapshot(month);
    ASSERT_EQ(filed.size(), 9u);
    // Moves files of the month `yearMonth` ("" for every export file) into a run's hidden folder,
    // as the run does; `count` < 0 moves them all.
    const auto setAside = [&](const QString& folder, const QString& yearMonth, int count) {
        // With count -1, moved never equals count, so every match moves. An empty yearMonth
        // matches every name.
        QDir(month).mkdir(folder);
        int moved = 0;
        for (const auto& [name, bytes] : filed) {
            if (name == "sajat.txt" || !name.contains(yearMonth) || moved == count) continue;
            QFile::rename(month + "/" + name, month + "/" + folder + "/" + name);
            ++moved;
        }
    };
    const QString newFile = "2708M202712_8347708363.imp";
    struct Case {
        const char* what;
        std::function<void()> cutOff;  // leaves what a December 2027 run cut off there leaves
    };
    const Case cases[] = {
        {"while the new set was written",
         [&] {
             // The new set's folder already holds a file, but no old file has been moved yet.
             QDir(month).mkdir(".bevallas-uj-202712");
             writeBytes(month + "/.bevallas-uj-202712/" + newFile, "new");
         }},
        {"while the old set was set aside",
         [&] { setAside(".bevallas-mentes-202712", "202712", 2); }},
        {"while the new set was moved in",
         [&] {
             // All 2027 files are set aside and a new file has already arrived.
             setAside(".bevallas-elozo-202712", "202712", -1);
             writeBytes(month + "/" + newFile, "new");
         }},
        {"by the earlier version of the program, which set aside every year's files",
         [&] {
             // A hidden folder with no year-month, holding both years' files.
             setAside(".bevallas-elozo", "", -1);
             writeBytes(month + "/" + newFile, "new");
         }},
    };
    for (const Case& c : cases) {
        // cutOff runs before each year, so a December 2026 run must also roll back a cut-off 2027
        // run.
        for (const int next : {2027, 2026}) {
            SCOPED_TRACE(std::string(c.what) + ", then December " + std::to_string(next));
            c.cutOff();
            // The next run rolls back first; stopped at its first file, it shows what that left.
            EXPECT_THROW(run(december(next, 1), december(next, 31),
                             [](int, int) { throw AppError("stopped"); }),
                         AppError);
            EXPECT_EQ(snapshot(month), filed);
            EXPECT_EQ(QDir(month).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList());
        }
    }
}

// Two folders of import files, for the merge.
class MergeForms : public DeclarationForm {
protected:
    MergeForms() {
        // Folder A receives the merge and folder B supplies it.
        a = drive.makeFolder("Termaro16");
        b = drive.makeFolder("pendrive");
    }
    // A minimal import file: the form line, the line-count header in Latin-2, a tax id and the
    // 24804 amount.
    static QByteArray file(const char* form, const char* amount) {
        return QByteArray("$ny_azon=") + form +
               "\r\n$sorok_sz\xE1ma=26\r\n13844=8347708363\r\n"
               "24804=" +
               amount + "\r\n";
    }
    QString a, b;
};

// B's file is merged into A's only when both name and content agree on form and year-month. A
// merge gives 24804=123 from 100 + 23 and renames B's file to .old. A form mismatch, by name or by
// the $ny_azon line, or a month mismatch shows the quoted message and leaves both folders byte for
// byte.
TEST_F(MergeForms, PairsOnlyFilesOfOneFormAndMonth) {
    struct Case {
        const char* what;
        const char* nameA;
        const char* formA;
        const char* nameB;
        const char* formB;
        const char* message;  // "" when merged
    };
    const Case cases[] = {
        {"two years' forms", "2508M202512_8347708363.imp", "2508M", "2608M202601_8347708363.imp",
         "2608M",
         "Nem vonható össze két különböző nyomtatvány: \"A\" 2508M202512_8347708363.imp (2508M), "
         "\"B\" 2608M202601_8347708363.imp (2608M)"},
        {"a file named for one form holding another", "2608M202601_8347708363.imp", "2608M",
         "2608M202601_8347708363.imp", "2408M",
         "Nem vonható össze két különböző nyomtatvány: \"A\" 2608M202601_8347708363.imp (2608M), "
         "\"B\" 2608M202601_8347708363.imp (2408M)"},
        {"two months of one form", "2608M202601_8347708363.imp", "2608M",
         "2608M202602_8347708363.imp", "2608M",
         "Nem vonható össze két különböző időszak fájlja: \"A\" 2608M202601_8347708363.imp, "
         "\"B\" 2608M202602_8347708363.imp"},
        {"one form and month", "2608M202601_8347708363.imp", "2608M", "2608M202601_8347708363.imp",
         "2608M", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied so that each case sees only its own pair.
        for (const QString& folder : {a, b}) {
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                QFile::remove(folder + "/" + name);
        }
        writeBytes(a + "/" + c.nameA, file(c.formA, "100"));
        writeBytes(b + "/" + c.nameB, file(c.formB, "23"));
        const auto aBefore = snapshot(a);
        const auto bBefore = snapshot(b);
        f.ui.messages.clear();
        TForm24 s(f.app());
        s.show();
        s.findChild<QLineEdit*>("folderA")->setText(a);
        s.findChild<QLineEdit*>("folderB")->setText(b);
        button(s, "Összevonás")->click();
        if (QString(c.message).isEmpty()) {
            EXPECT_EQ(f.ui.messages, QStringList());
            EXPECT_EQ(readBytes(a + "/" + c.nameA), file(c.formA, "123"));
            EXPECT_TRUE(QFile::exists(b + "/" + QString(c.nameB).replace(".imp", ".old")));
        } else {
            EXPECT_EQ(f.ui.messages, QStringList{c.message});
            EXPECT_EQ(snapshot(a), aBefore);
            EXPECT_EQ(snapshot(b), bBefore);
        }
    }
}

}  // namespace
