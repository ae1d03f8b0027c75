// Hostile input: the entry screens get a stream of hostile inputs through their real widgets —
// typed through the key filters, or set whole as a paste would — and their save is pressed. Every
// input must end either in a save that holds what the fields held, or in a message with nothing
// written; no crash, no exception past the screen's own messages.
//
//   hostile_input [inputs per screen] [seed]     the parent (default: 50 inputs, seed 19)
//   hostile_input --child folder screen count seed
//
// Each screen runs in a child process of its own, so a crash is counted and the other screens
// still run. Prints name=value figures; exits non-zero on a crash, a partial write or an input
// refused without a message.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "data/buyer_choice.h"
#include "data/database.h"
#include "data/tdata.h"
#include "registers/buyer_data.h"
#include "registers/producer_entry.h"
#include "registers/product_entry.h"
#include "support/database_fixture.h"
#include "support/recording_ui.h"
#include "tickets/line_entry.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "tickets/voiding.h"
#include "tickets/year_opening.h"
#include "ui/app.h"

namespace {

// Searches every descendant push button for an exact caption match and returns the first one
// found. If none matches it throws; main turns that into an "error=" line and exit code 2, and the
// parent counts a non-zero child exit as a crash.
QPushButton* button(QWidget& screen, const QString& caption) {
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    throw std::runtime_error(("no button " + caption).toStdString());
}

// ---------------------------------------------------------------- inputs

class HostileTexts {
public:
    // Every draw in the class comes from this one generator. So a given seed, and the same order
    // of calls to next, paste and pick, reproduce the same inputs on every run.
    explicit HostileTexts(unsigned seed) : m_rng(seed) {}

    QString next() {
        // The cases include numbers with wrong separators or out-of-range magnitudes, malformed
        // dates, quotes and SQL fragments, wildcard and parameter-marker characters, blanks,
        // non-Latin and invisible characters.
        static const char* const fixed[] = {
            "abc",
            "-",
            "+-1",
            "1e5",
            "12,34,56",
            ",",
            "--1",
            "1.000.000",
            "1 000",
            "0x1F",
            "99999999999999999999",
            "-99999999999999",
            "0,00001",
            "-0",
            "1,7976931348623157E308",
            "NaN",
            "inf",
            "2026.02.30",
            "0000.00.00",
            "9999.99.99",
            "2026.13.01",
            "2026.2.3",
            "20260230",
            "  .  .  ",
            "2026-02-28",
            "31.12.2026",
            "'",
            "''",
            "\"",
            "O'Brien",
            "'; DROP TABLE fjfej; --",
            "1' OR '1'='1",
            "%",
            "_",
            ":p1",
            "?",
            "\\",
            "",
            " ",
            "        ",
            "Árvíztűrő tükörfúrógép",
            "ŐŰőű",
            "€",
            "日本語",
            "😀",
            "ŵŷ",
            "\u200b",
            "\u00a0",
            "٣٤",
            "½",
        };
        // The generator picks one of six families. Cases 0 and 1 both draw from the fixed list, so
        // that list gets two chances in six and each other family gets one in six.
        switch (m_rng() % 6) {
            case 0:
            case 1:
                // The list is decoded as UTF-8 because several of its entries hold characters
                // beyond ASCII.
                return QString::fromUtf8(fixed[m_rng() % std::size(fixed)]);
            case 2: {  // control characters among digits
                QString s = QString::number(m_rng() % 1000);
                const char16_t controls[] = {0, 1, 7, 8, 9, 10, 13, 27, 127};
                // The position runs from 0 to the string's length, so the control character can
                // land before, between or after the digits; for "42" the positions are 0, 1 and 2.
                // The % 9 matches the nine entries of controls.
                s.insert(qsizetype(m_rng() % (s.size() + 1)), QChar(controls[m_rng() % 9]));
                return s;
            }
            case 3:  // very long
                // The length runs from 100 to 5099. The character is one of the six UTF-16 units
                // of the literal; the % 6 never reaches its terminating zero.
                return QString(qsizetype(100 + m_rng() % 5000), QChar(u"x9,.'Ő"[m_rng() % 6]));
            case 4: {  // random characters from the whole plane
                QString s;
                const int n = 1 + int(m_rng() % 12);
                // Values run from 1 to 0xD7FF, which skips zero and stays below the surrogate
                // range, so each unit is a character on its own.
                for (int i = 0; i < n; ++i) s += QChar(char16_t(1 + m_rng() % 0xD7FF));
                return s;
            }
            default: {  // a near-valid number or date
                const char* const near[] = {"12,5",       "1.5",       "10,",          ",5",
                                            "2026.06.31", "2026.06.1", "100000000000", "7,",
                                            "0",          "-5",        "2026.06.15 "};
                // Each entry is one step away from a valid value: a trailing or leading comma, a
                // day past the month's end, a missing leading zero, or a trailing space.
                return QString::fromLatin1(near[m_rng() % std::size(near)]);
            }
        }
    }

    bool paste() { return m_rng() % 2 == 0; }
    // When n is 0 it returns 0 rather than taking a modulo by zero.
    unsigned pick(unsigned n) { return n == 0 ? 0 : m_rng() % n; }

private:
    std::mt19937 m_rng;
};

// The inputs a user can type into: visible, enabled, not read-only.
QList<QLineEdit*> inputsOf(QWidget& screen) {
    // Inputs without an object name are left out as well, so every entry that spoil reports names
    // its field.
    QList<QLineEdit*> inputs;
    for (QLineEdit* e : screen.findChildren<QLineEdit*>()) {
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !e->objectName().isEmpty())
            inputs << e;
    }
    return inputs;
}

// Types a text key by key through the input's key filter; characters without a key of their own
// come as a key event carrying the character, as an input method sends them.
void typeText(QLineEdit* e, const QString& text) {
    // The loop walks UTF-16 units, so a character outside the basic plane, such as the emoji among
    // the fixed texts, arrives as two separate key events, one for each surrogate half.
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            // Printable ASCII goes through keyClick as a real key, so the input's key filter sees
            // the same key code a keyboard gives.
            QTest::keyClick(e, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Puts hostile texts into one to three of the screen's inputs; returns what was put where.
QStringList spoil(QWidget& screen, HostileTexts& texts) {
    // The inputs are collected once, before any change. An input that a key filter hides or
    // disables on the way can therefore still be picked later in the same call.
    const QList<QLineEdit*> inputs = inputsOf(screen);
    QStringList done;
    // One to three edits are made. pick may choose the same input twice; the later text then
    // replaces the earlier one, and the report lists that field twice with the last entry winning.
    const unsigned n = 1 + texts.pick(3);
    for (unsigned i = 0; i < n && !inputs.isEmpty(); ++i) {
        QLineEdit* e = inputs.at(qsizetype(texts.pick(unsigned(inputs.size()))));
        const QString text = texts.next();
        if (texts.paste()) {
            // setText puts the whole text in at once without key events, as a paste would, so key
            // filters never see the characters.
            e->setText(text);
        } else {
            e->selectAll();
            // The old content is removed by a Delete key event after selecting everything, so the
            // filter sees the deletion too. The typed text is cut to 300 characters, whereas the
            // long family reaches 5099.
            QTest::keyClick(e, Qt::Key_Delete);
            typeText(e, text.left(300));
        }
        // The report shows the first 40 characters of the text that was offered, not what the
        // field held afterwards.
        done << e->objectName() + QLatin1Char('=') + text.left(40);
    }
    return done;
}

// ---------------------------------------------------------------- child

void say(QString line) {
    // The parent reads the output line by line and sorts each line by its prefix. A message
    // holding a newline would otherwise split into lines with no prefix.
    line.replace(QLatin1Char('\n'), QLatin1String(" / "));
    std::printf("%s\n", qUtf8Printable(line));
    // Flushing after each line lets the parent read progress while the child runs, and keeps lines
    // already printed if the child then crashes.
    std::fflush(stdout);
}

class Child {
public:
    // Every child of one round gets the same seed, so each screen's sequence of inputs is
    // reproducible on its own.
    Child(App& app, RecordingUi& ui, unsigned seed) : m_app(app), m_ui(ui), m_texts(seed) {}

    // Returns the first column of the first row as trimmed text, or an empty string when there is
    // no row. Counts and stored names are compared in this form.
    QString scalar(const QString& sql, const std::vector<Value>& params = {}) {
        auto cursor = m_app.data().database().open(sql, params);
        QByteArray row;
        return cursor->fetch(row) ? Cursor::unpack(row, 0).asText().trimmed() : QString();
    }

    // One input's outcome: saved, refused with a message, or a fault.
    void outcome(bool saved, bool whole, const QStringList& inputs) {
        // A missed write outranks a silent refusal: for example, whole false with saved false and
        // no message is reported as "partial", not "silent".
        ++m_tried;
        const bool told = !m_ui.messages.isEmpty() || !m_ui.errors.isEmpty();
        QString fault;
        if (!whole)
            fault = QStringLiteral("partial");
        else if (!saved && !told)
            fault = QStringLiteral("silent");
        // The general error display shows what escaped a screen's own checks (a clear message
        // too, as for the year opening's number conversion, but listed for review).
        if (!m_ui.errors.isEmpty()) say(QStringLiteral("G|") + inputs.join(QLatin1String(" ; ")));
        for (const QString& e : m_ui.errors) {
            // Errors are kept once each, keyed by their first 120 characters; set::insert reports
            // true only the first time a key is seen.
            if (m_unexpected.insert(e.left(120)).second &&
                qEnvironmentVariableIsSet("HOSTILE_VERBOSE"))
                say(QStringLiteral("V|%1 <- %2").arg(e, inputs.join(QLatin1String(" ; "))));
        }
        if (!fault.isEmpty()) {
            say(QStringLiteral("F|%1|%2 | %3 | told: %4")
                    .arg(fault, inputs.join(QLatin1String(" ; ")),
                         saved ? QStringLiteral("saved") : QStringLiteral("not saved"),
                         m_ui.messages.join(QLatin1String(" / "))));
        }
        if (qEnvironmentVariableIsSet("HOSTILE_VERBOSE")) {
            say(QStringLiteral("M|%1 | %2")
                    .arg(inputs.join(QLatin1String(" ; ")),
                         m_ui.messages.join(QLatin1String(" / "))));
        }
        // Exactly one S or R ends each input's lines. The parent counts tried, saved and refused
        // from these alone.
        say(saved ? QStringLiteral("S") : QStringLiteral("R"));
        // All recorded messages, errors and modal handlers are cleared, so the next input starts
        // with no leftover outcome or handler.
        m_ui.messages.clear();
        m_ui.errors.clear();
        m_ui.onModal.clear();
    }

    // Fills a complete record first so that a refusal can only come from the spoiled fields. It
    // then checks that the row count grew by exactly one on a save and not at all on a refusal;
    // for example, 12 rows before a save must be 13 after.
    void producer() {
        static const std::pair<const char*, const char*> base[] = {
            {"O_NEV", "Kiss Anna"}, {"O_IRSZAM", "6000"},         {"O_HELYSEGNEV", "Kecskemét"},
            {"O_UTCA", "Fő"},       {"O_ADOAZON", "8347708363"},  {"O_ADOSZAM", "71689766103"},
            {"O_SZJA", "15"},       {"O_SZULHELY", "Szeged"},     {"O_SZIDO", "1962.03.14"},
            {"O_NEME", "2"},        {"O_ANYJA", "Nagy Éva"},      {"O_SZULNEV", "Tóth Anna"},
            {"O_FHAT", "8"},        {"O_ERVKELT1", "2021.01.01"}, {"O_FELIR", "KJ7273177"},
        };
        // The mode is set before the screen is built.
        m_app.run().producerEntryMode = QStringLiteral("Új őstermelő");
        const QString before = scalar(QStringLiteral("SELECT count(*) FROM ostermelo"));
        TForm5 entry(m_app);
        entry.show();
        for (const auto& [name, text] : base)
            entry.field(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
        const QStringList inputs = spoil(entry, m_texts);
        // Code and name are read after spoiling and just before OK, so the check compares the
        // database with what the fields held at save time.
        const QString code = entry.field(QStringLiteral("O_KOD"))->text();
        const QString name = entry.field(QStringLiteral("O_NEV"))->text();
        button(entry, QStringLiteral("OK"))->click();
        const bool saved = entry.result() == QDialog::Accepted;
        const QString after = scalar(QStringLiteral("SELECT count(*) FROM ostermelo"));
        bool whole = after.toInt() == before.toInt() + (saved ? 1 : 0);
        if (saved) {
            whole = whole && scalar(QStringLiteral("SELECT o_nev FROM ostermelo WHERE o_kod = ?"),
                                    {Value::text(code)}) == name.trimmed();
        }
        outcome(saved, whole, inputs);
    }

    // Same check as for producers, on a fixed name, price and unit.
    void product() {
        m_app.run().productEntryMode = QStringLiteral("Új termék");
        const QString before = scalar(QStringLiteral("SELECT count(*) FROM termek"));
        TForm7 entry(m_app);
        entry.show();
        entry.field(QStringLiteral("T_MEGNEVEZES"))->setText(QStringLiteral("Zab"));
        entry.field(QStringLiteral("T_EAR"))->setText(QStringLiteral("55,5"));
        entry.field(QStringLiteral("T_MEGY"))->setText(QStringLiteral("kg"));
        const QStringList inputs = spoil(entry, m_texts);
        const QString code = entry.field(QStringLiteral("T_KOD"))->text();
        const QString name = entry.field(QStringLiteral("T_MEGNEVEZES"))->text();
        button(entry, QStringLiteral("OK"))->click();
        const bool saved = entry.result() == QDialog::Accepted;
        const QString after = scalar(QStringLiteral("SELECT count(*) FROM termek"));
        bool whole = after.toInt() == before.toInt() + (saved ? 1 : 0);
        QString stored;
        if (saved) {
            stored = scalar(QStringLiteral("SELECT t_megnevezes FROM termek WHERE t_kod = ?"),
                            {Value::text(code)});
            whole = whole && stored == name.trimmed();
            // On a mismatch, the newest row and every row with the same code, including the code's
            // length, are added to the report.
            if (!whole) {
                stored += QStringLiteral(" / last row: ") +
                          scalar(QStringLiteral("SELECT FIRST 1 '[' || t_kod || '][' || "
                                                "coalesce(t_megnevezes, 'NULL') || ']' FROM termek "
                                                "ORDER BY id_termek DESC")) +
                          QStringLiteral(" / same code: ") +
                          scalar(QStringLiteral("SELECT list('[' || t_kod || '][' || "
                                                "coalesce(t_megnevezes, 'NULL') || ']' || "
                                                "char_length(t_kod)) FROM termek WHERE t_kod = ?"),
                                 {Value::text(code)});
            }
        }
        // The row counts, stored name and code travel with the inputs, so a fault line shows them.
        outcome(saved, whole,
                inputs + QStringList{QStringLiteral("rows %1 -> %2, stored name '%3', code '%4'")
                                         .arg(before, after, stored, code)});
    }

    // The data of a buyer without tickets: a refused save leaves its row as it was.
    void buyer() {
        // coalesce keeps one NULL column from turning the whole concatenation NULL, so the string
        // before and after can be compared column by column.
        const QString rowSql = QStringLiteral(
            "SELECT v_neve || '|' || coalesce(v_irszam, '') || '|' || coalesce(v_helyseg, '') || "
            "'|' "
            "|| coalesce(v_adoszam, '') || '|' || coalesce(v_kozadoszam, '') || '|' || "
            "coalesce(v_bankszla, '') || '|' || coalesce(v_utca, '') FROM atvevo WHERE "
            "v_akod = 'H1'");
        const QString before = scalar(rowSql);
        TForm17 entry(m_app);
        // When fill returns false the dialog is never shown, and the pass counts as not saved with
        // its row untouched.
        if (!entry.fill()) return outcome(false, true, {});
        bool saved = false;
        QStringList inputs;
        // The handler does the user's part while the dialog is modal. If the save left the dialog
        // open, it rejects it so the dialog closes.
        m_ui.onModal[QStringLiteral("TForm17")] = [&](QDialog& d) {
            inputs = spoil(d, m_texts);
            button(d, QStringLiteral("Letárol"))->click();
            saved = d.result() == QDialog::Accepted;
            if (!saved) d.reject();
            return d.result();
        };
        m_ui.showModal(entry);
        // Only a refusal is checked against the row read before; a save counts as whole.
        outcome(saved, saved || scalar(rowSql) == before, inputs);
    }

    // The producer and product lists close on producer 3 and product 1 of the demo data.
    void pickProducerAndProduct() {
        // Instead of a user choosing, locate moves the list query to producer 3 and product 1, and
        // the handler reports acceptance as if chosen.
        m_ui.onModal[QStringLiteral("TForm4")] = [this](QDialog&) {
            m_app.data().query("ZQ30").locate(QStringLiteral("O_KOD"), QStringLiteral("3"), false,
                                              false);
            return int(QDialog::Accepted);
        };
        m_ui.onModal[QStringLiteral("TForm6")] = [this](QDialog&) {
            m_app.data().query("ZQ40").locate(QStringLiteral("T_KOD"), QStringLiteral("1"), false,
                                              false);
            return int(QDialog::Accepted);
        };
    }

    // A new ticket with a line, hostile texts in the header's and the line's inputs.
    void ticket() {
        // Every handler is registered before the list's Új is pressed, because the screens they
        // answer open from within that press.
        pickProducerAndProduct();
        QStringList inputs;
        int linesTaken = 0;
        m_ui.onModal[QStringLiteral("TForm10")] = [&](QDialog& line) {
            button(line, QStringLiteral("Termék"))->click();
            // The gross amount makes the line valid before any spoiling; only every second line,
            // on average, is then spoiled.
            static_cast<TForm10&>(line).field(QStringLiteral("S_BRUTTO"))->setText("120,5");
            if (m_texts.pick(2) == 0) inputs << spoil(line, m_texts);
            button(line, QStringLiteral("OK"))->click();
            if (line.result() == QDialog::Accepted) {
                // Accepted lines are counted so the saved line rows can be compared with them.
                ++linesTaken;
            } else {
                line.reject();
            }
            return line.result();
        };
        bool saved = false;
        QString number;
        m_ui.onModal[QStringLiteral("TForm9")] = [&](QDialog& d) {
            auto& entry = static_cast<TForm9&>(d);
            // The number is read when the entry opens, so the check can look it up after a refusal
            // too.
            number = entry.documentNumber();
            entry.producerButton()->click();
            button(d, QStringLiteral("Új"))->click();
            inputs << spoil(d, m_texts);
            button(d, QStringLiteral("OK"))->click();
            saved = d.result() == QDialog::Accepted;
            // A refused header is cancelled, then rejected if still visible, so the modal ends
            // either way.
            if (!saved) button(d, QStringLiteral("Mégsem"))->click();
            if (d.isVisible()) d.reject();
            return d.result();
        };
        {
            // The block ends the list's life before the database is read.
            TForm8 list(m_app);
            list.show();
            button(list, QStringLiteral("Új"))->click();
        }
        const std::vector<Value> key{Value::text(number)};
        const int headers =
            scalar(QStringLiteral("SELECT count(*) FROM fjfej WHERE f_bszam = ?"), key).toInt();
        const int lines =
            scalar(QStringLiteral("SELECT count(*) FROM fjsor WHERE s_bszam = ?"), key).toInt();
        // For example, a save with one accepted line needs one header and one line. A refusal
        // needs no header; its line rows are not counted.
        const bool whole = saved ? headers == 1 && lines == linesTaken && lines > 0 : headers == 0;
        outcome(
            saved, whole,
            inputs + QStringList{QStringLiteral("number %1: headers %2, lines %3, lines taken %4")
                                     .arg(number)
                                     .arg(headers)
                                     .arg(lines)
                                     .arg(linesTaken)});
    }

    // A ticket saved with one line through the real entry and marked printed; its number.
    QString newPrintedTicket() {
        // Runs the ticket entry with no spoiling. An empty number means the save was refused and
        // nothing was marked.
        pickProducerAndProduct();
        m_ui.onModal[QStringLiteral("TForm10")] = [](QDialog& line) {
            button(line, QStringLiteral("Termék"))->click();
            static_cast<TForm10&>(line).field(QStringLiteral("S_BRUTTO"))->setText("80");
            button(line, QStringLiteral("OK"))->click();
            return line.result();
        };
        QString number;
        m_ui.onModal[QStringLiteral("TForm9")] = [&](QDialog& d) {
            auto& entry = static_cast<TForm9&>(d);
            entry.producerButton()->click();
            button(d, QStringLiteral("Új"))->click();
            button(d, QStringLiteral("OK"))->click();
            if (d.result() == QDialog::Accepted) number = entry.documentNumber();
            return d.result();
        };
        {
            TForm8 list(m_app);
            list.show();
            button(list, QStringLiteral("Új"))->click();
        }
        // Handlers and messages from this setup are cleared so they count toward no input's
        // outcome.
        m_ui.onModal.clear();
        m_ui.messages.clear();
        if (number.isEmpty()) return number;
        Database& db = m_app.data().database();
        // An open transaction is joined rather than a second one started; the mark is committed
        // before the voiding begins.
        if (!db.inTransaction()) db.startTransaction();
        db.execute(QStringLiteral("UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = ?"),
                   {Value::text(number)});
        db.commit();
        return number;
    }

    // A printed ticket voided with hostile texts in the voiding's inputs: the voiding document is
    // whole (header and every line negated) or absent, and the ticket is marked only when it is.
    void voiding() {
        // A refused voiding leaves its ticket voidable: the next input tries the same one.
        if (m_voidable.isEmpty()) m_voidable = newPrintedTicket();
        const QString ticket = m_voidable;
        // With no ticket to void, the pass is reported as a partial write, so the run exits
        // non-zero.
        if (ticket.isEmpty()) return outcome(false, false, {QStringLiteral("no ticket to void")});
        const std::vector<Value> key{Value::text(ticket)};
        // The voiding document must carry as many lines as the ticket it voids.
        const int ticketLines =
            scalar(QStringLiteral("SELECT count(*) FROM fjsor WHERE s_bszam = ?"), key).toInt();
        QStringList inputs;
        QString created;
        bool saved = false;
        // One affirmative answer is queued for the recording UI to hand out.
        m_ui.answers = {true};
        m_ui.onModal[QStringLiteral("TForm39")] = [&](QDialog& d) {
            auto& entry = static_cast<TForm39&>(d);
            // The new number is taken when the voiding opens, so a refusal can be checked for an
            // absent document under it.
            created = entry.newNumber();
            inputs = spoil(d, m_texts);
            button(d, QStringLiteral("OK"))->click();
            saved = d.result() == QDialog::Accepted;
            if (d.isVisible()) d.reject();
            return d.result();
        };
        {
            TForm8 list(m_app);
            list.show();
            // The list's query is moved onto the ticket so that Érvénytelenit acts on it.
            m_app.data().query("ZQ10").locate(QStringLiteral("f_bszam"), ticket, false, false);
            button(list, QStringLiteral("Érvénytelenit"))->click();
        }
        const std::vector<Value> voidKey{Value::text(created)};
        const int headers =
            scalar(QStringLiteral("SELECT count(*) FROM fjfej WHERE f_bszam = ?"), voidKey).toInt();
        const int lines =
            scalar(QStringLiteral("SELECT count(*) FROM fjsor WHERE s_bszam = ?"), voidKey).toInt();
        const QString mark =
            scalar(QStringLiteral("SELECT f_ervenyt FROM fjfej WHERE f_bszam = ?"), key);
        // For example, voiding a two-line ticket as a new number needs one header, two lines and
        // the ticket's f_ervenyt equal to that number. A refusal needs none of them and an empty
        // mark.
        const bool whole = saved ? headers == 1 && lines == ticketLines && mark == created
                                 : headers == 0 && lines == 0 && mark.isEmpty();
        if (saved) m_voidable.clear();
        outcome(saved, whole, inputs);
    }

    // A year opening for a buyer without tickets, with hostile texts in its inputs: the buyer's
    // numbering row is written with the number given, or stays absent.
    void yearOpening() {
        // The counter lives across passes, so each pass gets a buyer code not used before.
        static int buyers = 0;
        // Buyer codes hold five characters: base 36 gives 1.6 million fresh buyers.
        const QString buyer = QStringLiteral("Y%1").arg(++buyers, 4, 36, QLatin1Char('0'));
        Database& db = m_app.data().database();
        // The buyer is committed on its own, so it exists before the opening starts its work.
        db.startTransaction();
        db.execute(QStringLiteral("INSERT INTO atvevo (v_akod, v_neve) VALUES (?, 'Év')"),
                   {Value::text(buyer)});
        db.commit();
        chooseBuyer(buyer);
        const std::vector<Value> key{Value::text(buyer)};
        QStringList inputs;
        bool saved = false;
        {
            TForm38 screen(m_app);
            screen.show();
            screen.newNumberField()->setText(
                QStringLiteral("5%1000").arg(buyers % 10000, 4, 10, QLatin1Char('0')));
            inputs = spoil(screen, m_texts);
            screen.saveButton()->click();
            saved = screen.result() == QDialog::Accepted;
            // Read in the opening's own transaction: a refusal must not have written even there.
            const int rows =
                scalar(QStringLiteral("SELECT count(*) FROM sorszam WHERE a_akod = ?"), key)
                    .toInt();
            const bool whole = saved ? rows == 1 : rows == 0;
            // The opening becomes permanent with the buyer's first ticket; here it ends at once.
            if (db.inTransaction()) saved ? db.commit() : db.rollback();
            outcome(saved, whole, inputs);
        }
        // Choosing buyer 1 again restores the state the other passes start from.
        chooseBuyer(QStringLiteral("1"));
    }

    // Forwards the code together with the application's data and run state.
    void chooseBuyer(const QString& code) { ::chooseBuyer(m_app.data(), m_app.run(), code); }

    // These fields are public because runChild reads m_unexpected once all inputs are done.
    QString m_voidable;  // a printed ticket not voided yet
    int m_tried = 0;
    std::set<QString> m_unexpected;

private:
    App& m_app;
    RecordingUi& m_ui;
    HostileTexts m_texts;
};

int runChild(const QString& folder, const QString& screen, int count, unsigned seed) {
    // Works in the parent's temporary folder, as the parent does before its own start.
    QDir::setCurrent(folder);
    RecordingUi ui;
    auto app = App::start(ui);
    Child child(*app, ui, seed);
    // The buyer screen edits buyer H1, which the parent inserted; every other screen works with
    // buyer 1.
    child.chooseBuyer(screen == QLatin1String("buyer") ? QStringLiteral("H1")
                                                       : QStringLiteral("1"));
    const std::map<QString, std::function<void()>> screens{
        {QStringLiteral("producer"), [&] { child.producer(); }},
        {QStringLiteral("product"), [&] { child.product(); }},
        {QStringLiteral("buyer"), [&] { child.buyer(); }},
        {QStringLiteral("ticket"), [&] { child.ticket(); }},
        {QStringLiteral("voiding"), [&] { child.voiding(); }},
        {QStringLiteral("year_opening"), [&] { child.yearOpening(); }},
    };
    // An unknown screen name makes at() throw. main reports that as an error with code 2, and the
    // parent counts it as a crash.
    const auto run = screens.at(screen);
    for (int i = 0; i < count; ++i) run();
    // Each distinct general error is sent once, after all inputs.
    for (const QString& e : child.m_unexpected) say(QStringLiteral("U|") + e);
    app->shutdown();
    return 0;
}

// ---------------------------------------------------------------- parent

int runParent(int count, unsigned seed, const QString& only) {
    // The folder and its database are removed when the parent returns, after every child has
    // finished.
    QTemporaryDir dir;
    createDatabase(dir.path(), true);
    {
        QDir::setCurrent(dir.path());
        RecordingUi ui;
        auto app = App::start(ui);
        Database& db = app->data().database();
        // Buyer H1 is committed and the application shut down before any child starts.
        db.startTransaction();
        db.execute(QStringLiteral("INSERT INTO atvevo (v_akod, v_neve, v_adoszam) VALUES ('H1', "
                                  "'Próba Kft', '12345676213')"),
                   {});
        db.commit();
        app->shutdown();
    }
    int tried = 0, saved = 0, refused = 0, crashes = 0, partial = 0, silent = 0;
    int general = 0;
    std::set<QString> unexpected;
    for (const char* screen :
         {"producer", "product", "buyer", "ticket", "voiding", "year_opening"}) {
        // A third argument limits the round to the one screen it names.
        if (!only.isEmpty() && only != QLatin1String(screen)) continue;
        QProcess child;
        // Error output is kept apart and read only when the child fails, for the crash report.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), dir.path(), QString::fromLatin1(screen),
                     QString::number(count), QString::number(seed)});
        int screenTried = 0, screenSaved = 0;
        const auto take = [&](const QString& line) {
            if (line == QLatin1String("S")) ++screenSaved;
            // The else-if chain counts each line under one figure only. M, V and F lines are
            // echoed as well.
            if (line == QLatin1String("S") || line == QLatin1String("R")) ++screenTried;
            if (line == QLatin1String("S"))
                ++saved, ++tried;
            else if (line == QLatin1String("R"))
                ++refused, ++tried;
            else if (line.startsWith(QLatin1String("F|partial")))
                ++partial;
            else if (line.startsWith(QLatin1String("F|silent")))
                ++silent;
            else if (line.startsWith(QLatin1String("U|")))
                unexpected.insert(line.mid(2));
            else if (line.startsWith(QLatin1String("G|")))
                ++general;
            if (line.startsWith(QLatin1String("M|"))) std::printf("%s\n", qUtf8Printable(line));
            if (line.startsWith(QLatin1String("V|"))) std::printf("%s\n", qUtf8Printable(line));
            if (line.startsWith(QLatin1String("F|")))
                std::printf("fault %s: %s\n", screen, qUtf8Printable(line.mid(2)));
            // A long round shows where it is, and what it found so far, every thousand inputs.
            if ((line == QLatin1String("S") || line == QLatin1String("R")) &&
                screenTried % 1000 == 0 && screenTried < count) {
                std::printf(
                    "progress %s_tried=%d saved=%d partial_writes=%d "
                    "refused_without_message=%d\n",
                    screen, screenTried, screenSaved, partial, silent);
                std::fflush(stdout);
            }
        };
        const auto takeLines = [&] {
            while (child.canReadLine()) take(QString::fromUtf8(child.readLine()).chopped(1));
        };
        // Output is read every second while the child runs, so progress shows during long rounds.
        while (!child.waitForFinished(1000)) {
            if (child.state() == QProcess::NotRunning) break;
            takeLines();
        }
        takeLines();
        const QString rest = QString::fromUtf8(child.readAllStandardOutput());
        // Output that ends without a newline is taken as one last line.
        if (!rest.isEmpty()) take(rest);
        std::printf("%s_tried=%d\n%s_saved=%d\n", screen, screenTried, screen, screenSaved);
        // An abnormal exit or a non-zero code counts as a crash, with the last 2000 characters of
        // error output shown.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            ++crashes;
            std::printf(
                "crash %s: %s\n", screen,
                qUtf8Printable(QString::fromUtf8(child.readAllStandardError()).right(2000)));
        }
    }
    for (const QString& e : unexpected) std::printf("general_error=%s\n", qUtf8Printable(e));
    std::printf(
        "inputs_tried=%d\nsaved=%d\nrefused_with_message=%d\ncrashes=%d\n"
        "partial_writes=%d\nrefused_without_message=%d\ngeneral_error_display=%d\n",
        tried, saved, refused - silent, crashes, partial, silent, general);
    // Only crashes, partial writes and silent refusals fail the run; general errors are reported
    // but do not count.
    return crashes + partial + silent == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // mid(1) drops the program path.
    const QStringList args = qtApp.arguments().mid(1);
    try {
        // A child needs exactly five arguments starting with --child. Any other arguments start a
        // parent, with 50 inputs and seed 19 by default.
        if (args.size() == 5 && args.at(0) == QLatin1String("--child"))
            return runChild(args.at(1), args.at(2), args.at(3).toInt(), args.at(4).toUInt());
        return runParent(args.value(0, QStringLiteral("50")).toInt(),
                         args.value(1, QStringLiteral("19")).toUInt(), args.value(2));
    } catch (const std::exception& e) {
        // Any escaping standard exception ends the process with code 2, which the parent treats as
        // a crash of that screen.
        std::printf("error=%s\n", e.what());
        return 2;
    }
}
