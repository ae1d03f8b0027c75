// Several desks on one database through a private Firebird server, each in a process of its own:
// new tickets, changes, line changes, prints and voidings (also of the same tickets), producer
// deletions, audit collections and exports of two buyers, and one year opening of a third buyer,
// at random for a while. Afterwards the data are checked: every ticket voided at most once, a
// ticket and its voiding adding up to 0, every header's total equal to its lines, every printed
// ticket's producer present, every line change a desk saw saved still there unless a later one
// replaced it, the numbering without a gap, no export holding another buyer's document or one
// outside its range, nothing escaped as an error. Prints name=value lines:
//   mixed_desks_operations      every operation the desks ran
//   mixed_desks_refusals        saves refused with a message (changed meanwhile, row held)
//   mixed_desks_faults          wrong data or escaped errors; must be 0
//   mixed_desks_blocked_ms_max  the longest a desk waited for one operation to come back (a
//                               save or its refusal, a print, an export), lock waits included
//   mixed_desks_line_changes    line changes the desks saw saved (each checked afterwards)
// Without arguments a short round: 4 desks for about a minute. seconds=N and desks=N make it
// longer or wider. Exits 1 on any fault, 77 when no private server can be started; the suite
// runs a 20-second round (desks_mixed_round).
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "../tests/tickets/ticket_test_support.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/value.h"
#include "exchange/audit_xml_screen.h"
#include "registers/producer_list.h"
#include "support/app_fixture.h"
#include "support/database_fixture.h"
#include "support/firebird_server.h"
#include "tickets/line_entry.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "tickets/voiding.h"
#include "tickets/year_opening.h"

using namespace tickets_test;

namespace {

// One desk's counts, printed as "desk_<name>=value" lines for the parent to add up.
struct DeskCounts {
    long operations = 0;
    long refusals = 0;
    long faults = 0;
    long blockedMsMax = 0;
};

class Desk {
public:
    Desk(int number, const QString& buyer) : m_number(number), m_buyer(buyer) {
        m_random.seed(static_cast<quint32>(number) * 7919u);
        for (const QString& name : QDir(repoDbFolder()).entryList({QStringLiteral("*.frf")}))
            QFile::copy(repoDbFolder() + QLatin1Char('/') + name,
                        f.folder() + QLatin1Char('/') + name);
        f.chooseBuyer(buyer);
        writeSettings(f, allVisible);
        pickProducer(f, "3");
    }

    void run(int seconds) {
        if (m_number == 4) timed([this] { openYear(); });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000LL) {
            const int pick = static_cast<int>(m_random.bounded(14));
            if (pick < 3)
                timed([this] { newTicket(); });
            else if (pick < 5)
                timed([this] { changeTicket(); });
            else if (pick < 7)
                timed([this] { changeLine(); });
            else if (pick < 9)
                timed([this] { printTicket(); });
            else if (pick < 11)
                timed([this] { voidTicket(); });
            else if (pick < 12)
                timed([this] { deleteProducer(); });
            else
                timed([this] { auditExport(); });
        }
        counts.faults += f.ui.errors.size();
        for (const QString& error : f.ui.errors) std::printf("desk_error=%s\n", qPrintable(error));
    }

    DeskCounts counts;
    AppFixture f{false, [](const QString&) {}};

private:
    template <class Fn>
    void timed(Fn&& operation) {
        const qsizetype before = f.ui.messages.size();
        QElapsedTimer t;
        t.start();
        operation();
        counts.blockedMsMax = std::max<long>(counts.blockedMsMax, t.elapsed());
        ++counts.operations;
        for (qsizetype i = before; i < f.ui.messages.size(); ++i)
            if (f.ui.messages[i].startsWith(QLatin1String("Hiba"))) ++counts.refusals;
    }

    // A random ticket of this desk's buyer matching `where`, "" when none.
    QString someTicket(const QString& where) {
        Query& q = f.data().query("ZQ91");
        q.close();
        q.setSql(QStringLiteral("SELECT f_bszam FROM fjfej WHERE f_akod = :p1 AND ") + where +
                 QStringLiteral(" ORDER BY f_bszam"));
        q.bindText("p1", m_buyer);
        q.open();
        q.fetchAll();
        if (q.rowCount() == 0) return {};
        // The newest few, so the desks meet on the same tickets.
        const int from = std::max(0, q.rowCount() - 4);
        const QString number =
            q.valueAt(from + static_cast<int>(m_random.bounded(q.rowCount() - from)), 0).asText();
        q.close();
        return number;
    }

    void newTicket() {
        f.run().ticketEntryMode = QStringLiteral("Új felvásárlási jegy");
        TForm9 entry(f.app());
        entry.show();
        if (!entry.isVisible()) return;
        entry.producerButton()->click();
        lineWith(f, "1", QString::number(1 + m_random.bounded(50)));
        button(entry, "Új")->click();
        button(entry, "OK")->click();
        if (entry.isVisible()) button(entry, "Mégsem")->click();
    }

    // The list on a random ticket of `where`, as a desk shows it; false when there is none.
    bool listOn(TForm8& list, const QString& where) {
        list.show();
        const QString number = someTicket(where);
        return !number.isEmpty() &&
               f.data().query("ZQ10").locate(QStringLiteral("f_bszam"), number, false, false);
    }

    void changeTicket() {
        TForm8 list(f.app());
        if (!listOn(list, QStringLiteral("f_tipus = '1' AND f_prn IS DISTINCT FROM 'I'"))) return;
        f.ui.onModal["TForm9"] = [this](QDialog& d) {
            static_cast<TForm9&>(d).field("F_MEGJ")->setText(
                QStringLiteral("asztal %1").arg(m_number));
            button(d, "OK")->click();
            if (d.isVisible()) button(d, "Mégsem")->click();
            return d.result();
        };
        button(list, "Módosít")->click();
    }

    // A line of an unprinted ticket gets a new quantity through the entry and the line screen.
    // A save the desk saw succeed is told to the parent with the moment the save was asked for:
    // a later save of the same line must have loaded it after this one was stored.
    void changeLine() {
        TForm8 list(f.app());
        if (!listOn(list, QStringLiteral("f_tipus = '1' AND f_prn IS DISTINCT FROM 'I'"))) return;
        const QString quantity = QString::number(1 + m_random.bounded(90));
        f.ui.onModal["TForm10"] = [this, quantity](QDialog& d) {
            const QString line = edit(d, QStringLiteral("ID_FJSOR"))->text();
            edit(d, QStringLiteral("S_BRUTTO"))->setText(quantity);
            const qsizetype before = f.ui.messages.size();
            const auto asked = std::chrono::system_clock::now().time_since_epoch();
            button(d, "OK")->click();
            bool refused = d.isVisible();
            for (qsizetype i = before; i < f.ui.messages.size(); ++i)
                refused = refused || f.ui.messages[i].startsWith(QLatin1String("Hiba"));
            if (!refused)
                std::printf(
                    "desk_line=%s %s %lld\n", qPrintable(line), qPrintable(quantity),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(asked).count()));
            if (d.isVisible()) button(d, "Mégsem")->click();
            return d.result();
        };
        f.ui.onModal["TForm9"] = [](QDialog& d) {
            // The lines' query stands on the ticket's first line.
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Módosít") && b->isEnabled()) b->click();
            if (d.isVisible()) button(d, "Mégsem")->click();
            return d.result();
        };
        button(list, "Módosít")->click();
        f.ui.onModal.erase(QStringLiteral("TForm9"));
        f.ui.onModal.erase(QStringLiteral("TForm10"));
    }

    // A producer at random is deleted from the list (refused while a ticket names it).
    void deleteProducer() {
        TForm4 list(f.app());
        list.show();
        const QString code = QString::number(1 + m_random.bounded(20));
        if (!f.data().query("ZQ30").locate(QStringLiteral("O_KOD"), code, false, false)) return;
        button(list, "Töröl")->click();
    }

    void printTicket() {
        TForm8 list(f.app());
        if (!listOn(list, QStringLiteral("f_prn IS DISTINCT FROM 'I'"))) return;
        button(list, "Nyomtat")->click();
    }

    void voidTicket() {
        TForm8 list(f.app());
        if (!listOn(list, QStringLiteral("f_tipus = '1' AND f_prn = 'I' AND "
                                         "COALESCE(TRIM(f_ervenyt), '') = ''")))
            return;
        f.ui.answers = {true};
        f.ui.onModal["TForm39"] = [](QDialog& d) {
            static_cast<TForm39&>(d).dateField()->setText(dateText(clockNow().date()));
            button(d, "OK")->click();
            if (d.isVisible()) button(d, "Mégsem")->click();
            return d.result();
        };
        button(list, "Érvénytelenit")->click();
        f.ui.answers.clear();
    }

    void auditExport() {
        const QDate from(2026, 1, 1 + static_cast<int>(m_random.bounded(28)));
        const QDate to = clockNow().date();
        TForm40 screen(f.app());
        screen.show();
        screen.findChild<QDateEdit*>("fromDate")->setDate(from);
        screen.findChild<QDateEdit*>("toDate")->setDate(to);
        const QString path = f.folder() + QStringLiteral("/szamlak.xml");
        QFile::remove(path);
        screen.findChild<QLineEdit*>("exportPath")->setText(path);
        screen.collectButton()->click();
        if (!screen.exportButton()->isEnabled()) return;
        screen.exportButton()->click();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        const QString xml = QString::fromUtf8(file.readAll());
        static const QRegularExpression number(QStringLiteral("<szlasorszam>(\\d+)</szlasorszam>"));
        for (auto it = number.globalMatch(xml); it.hasNext();) {
            const QString document = it.next().captured(1);
            Query& q = f.data().query("ZQ91");
            q.close();
            q.setSql(QStringLiteral("SELECT f_akod, f_kelt FROM fjfej WHERE f_bszam = :p1"));
            q.bindText("p1", document);
            q.open();
            const bool own = q.text("f_akod") == m_buyer;
            const QDate issued = q.value("f_kelt").asDate();
            q.close();
            if (!own || issued < from || issued > to) {
                ++counts.faults;
                std::printf("desk_foreign_export=%s\n", qPrintable(document));
            }
        }
    }

    void openYear() {
        f.chooseBuyer(QStringLiteral("3"));
        TForm38 screen(f.app());
        screen.show();
        if (screen.saveButton()->isVisibleTo(&screen)) {
            screen.newNumberField()->setText(QStringLiteral("50260000"));
            screen.saveButton()->click();
        }
        f.chooseBuyer(m_buyer);
    }

    int m_number;
    QString m_buyer;
    QRandomGenerator m_random;
};

int runDesk(int number, int seconds) {
    Desk desk(number, number % 2 == 1 ? QStringLiteral("1") : QStringLiteral("2"));
    desk.run(seconds);
    std::printf("desk_operations=%ld\ndesk_refusals=%ld\ndesk_faults=%ld\ndesk_blocked_ms=%ld\n",
                desk.counts.operations, desk.counts.refusals, desk.counts.faults,
                desk.counts.blockedMsMax);
    std::fflush(stdout);
    return 0;
}

// The first value of a SELECT through `db`, as text.
QStringList column(Database& db, const QString& sql) {
    QStringList values;
    {
        auto cursor = db.open(sql, {});
        while (cursor->next()) values << cursor->current(0).asText().trimmed();
    }
    db.rollback();
    return values;
}

// What must hold afterwards; each violation is a fault, told on its own line.
long checkData(Database& db) {
    long faults = 0;
    const auto fault = [&faults](const QString& what) {
        ++faults;
        std::printf("fault=%s\n", qPrintable(what));
    };
    for (const QString& twice :
         column(db, QStringLiteral("SELECT f_ervenyt FROM fjfej WHERE f_tipus = '4' GROUP BY "
                                   "f_ervenyt HAVING count(*) > 1")))
        fault(QStringLiteral("voided twice: ") + twice);
    for (const QString& uneven : column(
             db, QStringLiteral("SELECT t.f_bszam FROM fjfej t WHERE t.f_tipus = '1' AND "
                                "COALESCE(TRIM(t.f_ervenyt), '') <> '' AND ABS(t.f_sumvar + "
                                "COALESCE((SELECT SUM(v.f_sumvar) FROM fjfej v WHERE v.f_tipus = "
                                "'4' AND v.f_ervenyt = t.f_bszam), 0)) > 0.5")))
        fault(QStringLiteral("ticket and voiding do not add up to 0: ") + uneven);
    for (const QString& buyer : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QStringList numbers = column(
            db, QStringLiteral("SELECT f_bszam FROM fjfej WHERE f_akod = '%1' ORDER BY f_bszam")
                    .arg(buyer));
        for (qsizetype i = 1; i < numbers.size(); ++i) {
            if (numbers[i].toLongLong() != numbers[i - 1].toLongLong() + 1)
                fault(QStringLiteral("gap or double before ") + numbers[i]);
        }
        const QStringList last = column(
            db, QStringLiteral("SELECT a_fjbszam FROM sorszam WHERE a_akod = '%1'").arg(buyer));
        if (numbers.isEmpty() || last.value(0) != numbers.last())
            fault(QStringLiteral("numbering row of buyer %1 is %2").arg(buyer, last.value(0)));
    }
    if (column(db, QStringLiteral("SELECT count(*) FROM sorszamfoglalas")).value(0) != "0")
        fault(QStringLiteral("numbers still held"));
    for (const QString& header : column(
             db, QStringLiteral("SELECT h.f_bszam FROM fjfej h WHERE ABS(COALESCE(h.f_sumvar, 0) - "
                                "COALESCE((SELECT SUM(l.s_vetelar) FROM fjsor l WHERE l.s_bszam = "
                                "h.f_bszam), 0)) > 0.5")))
        fault(QStringLiteral("header total differs from its lines: ") + header);
    for (const QString& printed :
         column(db, QStringLiteral("SELECT h.f_bszam FROM fjfej h WHERE h.f_prn = 'I' AND NOT "
                                   "EXISTS (SELECT 1 FROM ostermelo o WHERE o.o_kod = "
                                   "h.f_ostermkod)")))
        fault(QStringLiteral("printed ticket without its producer: ") + printed);
    return faults;
}

// Every line change a desk saw saved: the latest asked for each line must be what is stored.
long checkLineChanges(Database& db, const std::map<QString, std::pair<long long, QString>>& last) {
    long faults = 0;
    for (const auto& [line, change] : last) {
        const QString stored =
            column(db, QStringLiteral("SELECT CAST(s_brutto AS INTEGER) FROM fjsor WHERE id_fjsor "
                                      "= %1")
                           .arg(line.toLongLong()))
                .value(0);
        if (stored != change.second) {
            ++faults;
            std::printf("fault=line change lost: line %s holds %s, saved %s\n", qPrintable(line),
                        qPrintable(stored), qPrintable(change.second));
        }
    }
    return faults;
}

int runAll(int desks, int seconds) {
    FirebirdServer server;
    if (!server.running()) {
        std::printf("skipped=%s\n", qPrintable(server.error()));
        return 77;  // no server binary on this machine: the round cannot run
    }
    QTemporaryDir dir;
    createDatabase(dir.path(), true);
    const QString name = server.databaseName(dir.filePath(QStringLiteral("termaro.fdb")));
    Database db;
    db.attach(name, FirebirdServer::user, FirebirdServer::password, TData::charset);
    db.execute(QStringLiteral("INSERT INTO atvevo (v_akod, v_neve, v_utca) VALUES ('3', "
                              "'Harmadik', 'Fő')"),
               {});
    db.execute(QStringLiteral("INSERT INTO sorszam (a_fjbszam, a_akod) VALUES ('40260000', '3')"),
               {});
    db.commit();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERMARO_DATABASE"), name);
    environment.insert(QStringLiteral("ISC_PASSWORD"),
                       QString::fromLatin1(FirebirdServer::password));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int d = 1; d <= desks; ++d) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--desk"), QString::number(d), QString::number(seconds)});
        processes.push_back(std::move(process));
    }
    DeskCounts total;
    std::map<QString, std::pair<long long, QString>> lastLineChange;  // line: moment, quantity
    long lineChanges = 0;
    for (auto& process : processes) {
        if (!process->waitForFinished(seconds * 1000 + 300000) || process->exitCode() != 0) {
            ++total.faults;
            std::printf("fault=desk ended badly: %s\n",
                        process->readAllStandardError().right(400).constData());
        }
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            const long value = line.mid(line.indexOf('=') + 1).toLong();
            if (line.startsWith("desk_operations="))
                total.operations += value;
            else if (line.startsWith("desk_refusals="))
                total.refusals += value;
            else if (line.startsWith("desk_faults="))
                total.faults += value;
            else if (line.startsWith("desk_blocked_ms="))
                total.blockedMsMax = std::max(total.blockedMsMax, value);
            else if (line.startsWith("desk_line=")) {
                const QStringList parts = QString::fromUtf8(line.mid(10)).split(QLatin1Char(' '));
                if (parts.size() == 3) {
                    ++lineChanges;
                    auto& last = lastLineChange[parts[0]];
                    if (parts[2].toLongLong() > last.first)
                        last = {parts[2].toLongLong(), parts[1]};
                }
            } else if (line.startsWith("desk_error=") || line.startsWith("desk_foreign_export="))
                std::printf("fault=%s\n", line.constData());
        }
    }
    total.faults += checkData(db);
    total.faults += checkLineChanges(db, lastLineChange);
    db.detach();
    std::printf(
        "mixed_desks_operations=%ld\nmixed_desks_refusals=%ld\nmixed_desks_faults=%ld\n"
        "mixed_desks_blocked_ms_max=%ld\nmixed_desks_line_changes=%ld\n",
        total.operations, total.refusals, total.faults, total.blockedMsMax, lineChanges);
    return total.faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    const QStringList args = qtApp.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("--desk"))
            return runDesk(args[1].toInt(), args[2].toInt());
        int desks = 4;
        int seconds = 60;
        for (const QString& arg : args) {
            if (arg.startsWith(QLatin1String("desks="))) desks = arg.section('=', 1).toInt();
            if (arg.startsWith(QLatin1String("seconds="))) seconds = arg.section('=', 1).toInt();
        }
        return runAll(desks, seconds);
    } catch (const std::exception& e) {
        std::printf("error=%s\n", e.what());
        return 1;
    }
}
