/*
 * Tests the producer import screen TForm34 and its two helpers. A semicolon-separated file is
 * written in one of three encodings and queued in f.ui.files for the open dialog. "Megnyitás"
 * loads it and "Feldolgozás" stores it, and then the ostermelo table and the ZQ30 grid are
 * compared with fixed values. The fixture chooses a buyer first, and the table is emptied between
 * encodings.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>

#include "data/win1250.h"
#include "exchange/producer_import.h"
#include "exchange_test_support.h"
#include "support/app_fixture.h"
#include "support/data_fixture.h"

namespace {

// The lines are a header, an empty line and six records. One record is full and padded with
// blanks, one stops after the street, one has a ten-digit TAJ, one has no code and one has a birth
// date that is not a date. Only the first three reach the table.
const QStringList producerLines = {
    "Kód;Név;Irsz;Helység;Utca;Adóazonosító;Igszám;Regszám;Szja;Szülhely;Szülidő;Anyja;Csgazd;"
    "Neme;Szülnév;TAJ;Adószám;Bankszámla",
    "",
    " 20001 ; Szőke Ödön ;6000;Kecskemét;Fő utca 1.;8347708363;1707536;1004556815;15;Szeged;"
    "1962.03.14.;Nagy Éva;18844729;1;Szőke Ödön;123-456-789;71689766103;11735005-99869878",
    "20002;Öt Mező;6600;Szentes;Kossuth",
    "20003;Tíz Számjegy;6000;Kecskemét;Rózsa;;;;;;;;;;;1234567890",
    ";Nincs Kód;6000",
    "20004;Rossz Dátum;6000;Szeged;Tisza;;;;;;tegnapelőtt",
};

class ProducerImport : public ::testing::Test {
protected:
    ProducerImport() { f.chooseBuyer(); }

    void runImport(const QByteArray& bytes) {
        const QString path = f.folder() + QStringLiteral("/termelok.csv");
        writeBytes(path, bytes);
        TForm34 screen(f.app());
        screen.show();
        f.ui.files.push_back(path);
        buttonOf(&screen, "Megnyitás")->click();
        // The list counts every line, the header and the empty line included, so it has eight
        // entries; the final CRLF adds none.
        EXPECT_EQ(screen.findChild<QListWidget*>("CheckListBox1")->count(), producerLines.size());
        buttonOf(&screen, "Feldolgozás")->click();
        // The grid holds every producer and ends on the newest.
        Query& grid = f.data().query("ZQ30");
        // The grid has as many fields as OSTERMELO has columns in the system tables, so it shows
        // every column of the table.
        EXPECT_EQ(QString::number(grid.fieldCount()),
                  f.scalar("SELECT count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                           "'OSTERMELO'"));
        EXPECT_EQ(columnTexts(grid, "O_KOD").size(),
                  f.scalar("SELECT count(*) FROM ostermelo").toInt());
        EXPECT_EQ(grid.recNo(), grid.rowCount() - 1);
        EXPECT_EQ(grid.text("O_KOD"), "20003");
    }

    // The imported producers, one line each, in code order.
    QStringList producers() {
        QStringList rows;
        // Each row is read with FIRST 1 SKIP i in code order. COALESCE turns NULL into '-', so a
        // NULL and an empty text stay apart: empty file fields read as empty, but o_akod reads
        // '-'.
        const int n = f.scalar("SELECT COUNT(*) FROM ostermelo").toInt();
        for (int i = 0; i < n; ++i) {
            rows << f.scalar(
                QStringLiteral("SELECT FIRST 1 SKIP %1 o_kod || '|' || o_nev || '|' || o_irszam "
                               "|| '|' || o_helysegnev || '|' || o_utca || '|' || "
                               "COALESCE(o_adoazon, '-') || '|' || COALESCE(o_szulhely, '-') || "
                               "'|' || o_szido || '|' || COALESCE(o_anyja, '-') || '|' || "
                               "COALESCE(o_taj, '-') || '|' || COALESCE(o_bankszla, '-') || '|' "
                               "|| o_szja || '|' || COALESCE(o_akod, '-') FROM ostermelo "
                               "ORDER BY o_kod")
                    .arg(i));
        }
        return rows;
    }

    AppFixture f;
};

TEST_F(ProducerImport, Utf8AndWindows1250FilesGiveTheSameProducers) {
    // Blanks are trimmed and the dashes of 123-456-789 are dropped. A ten-digit TAJ keeps its
    // first nine digits, a missing birth date becomes 1900-01-01, and o_szja reads 0.
    const QStringList expected = {
        "20001|Szőke Ödön|6000|Kecskemét|Fő utca 1.|8347708363|Szeged|1962-03-14|Nagy Éva|"
        "123456789|11735005-99869878|0|-",
        "20002|Öt Mező|6600|Szentes|Kossuth|||1900-01-01||||0|-",
        "20003|Tíz Számjegy|6000|Kecskemét|Rózsa|||1900-01-01||123456789||0|-",
    };
    const QString text = producerLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    runImport(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    EXPECT_EQ(producers(), expected);
    // Each of the two rejected records gives one Hiba301, and the closing message follows.
    EXPECT_EQ(f.ui.messages,
              (QStringList{"Hiba301: Újban, INSERT az östermelöben ",
                           "Hiba301: Újban, INSERT az östermelöben ", "A lista feldolgozva"}));

    f.exec("DELETE FROM ostermelo");
    runImport(win1250::encode(text));
    EXPECT_EQ(producers(), expected);
    f.exec("DELETE FROM ostermelo");
    runImport(text.toUtf8());  // UTF-8 without a byte-order mark
    EXPECT_EQ(producers(), expected);

    // The same file again adds nothing and says which rows were left out.
    f.ui.messages.clear();
    // With no DELETE before it, all three codes are already stored. Four messages come, and the
    // third gives 3 as the count of rows left out.
    runImport(win1250::encode(text));
    EXPECT_EQ(producers(), expected);
    ASSERT_EQ(f.ui.messages.size(), 4);
    EXPECT_TRUE(f.ui.messages.at(2).startsWith("3 sor kimaradt"))
        << f.ui.messages.at(2).toStdString();
}

// A leading byte-order mark is dropped and valid UTF-8 is read as UTF-8. The lone byte 0xF5, which
// is not valid UTF-8, comes out as ő through Windows-1250. semicolonFields trims each field, keeps
// empty ones and returns at most 25, where thirty semicolons would make 31.
TEST(ProducerFile, DecodingAndFields) {
    EXPECT_EQ(decodeProducerFile("\xEF\xBB\xBF"
                                 "abc"),
              "abc");
    EXPECT_EQ(decodeProducerFile("Sz\xC5\x91ke"), "Szőke");
    EXPECT_EQ(decodeProducerFile("Sz\xF5ke"), "Szőke");
    EXPECT_EQ(decodeProducerFile("plain"), "plain");
    EXPECT_EQ(semicolonFields(" a ; ;b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(semicolonFields(QString(30, u';')).size(), 25);
}

}  // namespace
