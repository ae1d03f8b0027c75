#include "tickets/ticket_output.h"

#include "tickets/amount_in_words.h"
#include "tickets/ticket_amounts.h"
#include "tickets/ticket_recheck.h"
#include "ui/app.h"
#include "ui/guard.h"
#include "ui/report_request.h"

#include "data/errors.h"
#include "data/tdata.h"
#include "registers/register_rows.h"
#include "report/report_template.h"

namespace {
const QString signatureDots(77, QLatin1Char('.'));
const QString producerSignature = QStringLiteral(" a mezögazd. tevék. folytató adóalany aláirása");
const QString printedMark = QStringLiteral("I");

// Reads what the paper states, in the open transaction: the list again, positioned on the
// ticket (its header fields and the producer's street line), the header (ZQ11), its lines
// (ZQ20), their sums (ZQ21) and its producer (ZQ30). Every row is fetched here, so the paper
// holds this read even when the transaction goes on. False when the ticket is gone.
bool readPaper(TData& data, const QString& number) {
    Query& list = data.query("ZQ10");
    list.close();
    list.open();  // the statement and parameters it had
    if (!list.locate(QStringLiteral("f_bszam"), number, false, false)) return false;
    Query& header = data.query("ZQ11");
    header.reopen(QStringLiteral("SELECT * FROM Fjfej WHERE f_Bszam= :p1"),
                  {{"p1", Value::text(number)}});
    if (header.isEmpty()) return false;
    Query& lines = data.query("ZQ20");
    lines.reopen(QStringLiteral("SELECT * FROM fjsor WHERE s_bszam = :p0"),
                 {{"p0", Value::text(number)}});
    lines.fetchAll();
    Query& producer = data.query("ZQ30");
    producer.reopen(QStringLiteral("SELECT * FROM ostermelo WHERE o_kod = :p0"),
                    {{"p0", Value::text(header.text("f_ostermkod"))}});
    producer.fetchAll();
    data.query("ZQ21").reopen(
        {QStringLiteral("SELECT s_bszam, SUM(s_Felvar) AS far, SUM(s_Kompfelar) AS kar, "
                        "SUM(s_Vetelar) AS var"),
         QStringLiteral("FROM Fjsor LEFT JOIN Fjfej ON FjFej.f_bszam = Fjsor.s_bszam"),
         QStringLiteral("WHERE s_Bszam= :p1 GROUP BY s_Bszam")},
        {{"p1", Value::text(number)}});
    data.reportVariables()["v_ostermeloutca"] = data.ost_utca();
    return true;
}

// Brings the list back onto the ticket after a rollback closed it.
void reopenListOn(TData& data, const QString& number) {
    guardQuietly([&] {
        Query& list = data.query("ZQ10");
        if (!list.active()) list.open();  // the statement and parameters it had
        list.locate(QStringLiteral("f_bszam"), number, false, false);
    });
}

// An original: the header is locked and compared with what the list showed (`loaded`), the
// producer's row is locked against a deletion, the mark is written and the paper read, all in one
// transaction, which is committed before the paper is made (the producer has it: a crash or a
// backup must keep the mark), so no lock outlives the action. When the mark cannot be written,
// the transaction is rolled back, the reason told, and false says print nothing.
bool markPrinted(App& app, qint64 id, const QString& number, const QStringList& loaded,
                 const QString& producer, const QString& templateFile) {
    TData& data = app.data();
    const QString failed = QStringLiteral("Hiba81: prn UPDATE Fjfej-be ");
    QString refusal;
    try {
        if (!data.inTransaction()) data.startTransaction();
        TicketChange change = TicketChange::None;
        try {
            change = recheckTicket(data, id, loaded);
        } catch (const DbError& e) {
            if (!heldByAnotherDesk(e)) throw;
            refusal = QStringLiteral(
                          "Hiba84: A(z) %1 felvásárlási jegyen most egy másik gépen dolgoznak, "
                          "ezért nem nyomtatható. Próbálja újra később!")
                          .arg(number.trimmed());
        }
        if (refusal.isEmpty() && change != TicketChange::None)
            refusal = QStringLiteral("Hiba83: ") + ticketChangeText(change, number);
        if (refusal.isEmpty()) {
            bool producerHere = false;
            try {
                producerHere = lockProducer(data, producer);
            } catch (const DbError& e) {
                if (!heldByAnotherDesk(e)) throw;
                refusal = QStringLiteral(
                              "Hiba86: A(z) %1 felvásárlási jegy őstermelőjét (%2) most egy "
                              "másik gépen törlik, ezért a jegy nem nyomtatható!")
                              .arg(number.trimmed(), producer.trimmed());
            }
            if (refusal.isEmpty() && !producerHere)
                refusal = QStringLiteral(
                              "Hiba85: A(z) %1 felvásárlási jegy őstermelőjét (%2) időközben "
                              "törölték, ezért a jegy nem nyomtatható!")
                              .arg(number.trimmed(), producer.trimmed());
        }
        if (refusal.isEmpty()) {
            // A missing template stops before the mark: an original is marked only with its paper.
            loadReportTemplate(app.shippedFilePath(templateFile));
            const int marked = data.query("ZQ11").reexecute(
                QStringLiteral("UPDATE Fjfej SET f_prn = :p2 WHERE ID_FJFEJ = :p1"),
                {{"p1", Value::integer(id)}, {"p2", Value::text(printedMark)}});
            if (marked != 1 || !readPaper(data, number))
                throw AppError(QStringLiteral("A jegy nem olvasható a jelölés után."));
            data.commitRetaining();
            return true;
        }
    } catch (const ReportError& e) {
        guardQuietly([&data] { data.rollback(); });
        reopenListOn(data, number);
        throw AppError(e.text());
    } catch (const std::exception& e) {
        qWarning("%s: %s", qUtf8Printable(failed), qUtf8Printable(errorText(e)));
        refusal = failed;
    }
    guardQuietly([&data] { data.rollback(); });
    reopenListOn(data, number);
    app.ui().message(refusal);
    return false;
}
}  // namespace

PrintedAmounts printedAmounts(double far, double kar, double ticketTotal, double szjaPercent,
                              double contributionPercent, double deduction, bool transfer,
                              const QString& printVariant) {
    PrintedAmounts a;
    a.far = far;
    a.kar = kar;
    a.ticketTotal = ticketTotal;
    a.szjaPercent = szjaPercent;
    a.szjaWithheld = szjaWithheld(szjaPercent, ticketTotal);
    a.contributionPercent = contributionPercent;
    double base = ticketTotal - a.szjaWithheld;
    if (printVariant == QLatin1String("L")) base = far;
    if (printVariant == QLatin1String("O")) base = ticketTotal;
    a.memberContribution = memberContribution(contributionPercent, base);
    a.deduction = deduction;
    a.payable =
        payableAmount(ticketTotal, a.szjaWithheld, a.memberContribution, deduction, transfer);
    return a;
}

void setTicketVariables(QVariantMap& v, const PrintedAmounts& a, const TicketTexts& t) {
    v["v_far"] = a.far;
    v["v_kar"] = a.kar;
    v["v_var"] = a.ticketTotal;
    v["v_szja"] = a.szjaPercent;
    v["v_szja2"] = a.szjaWithheld;
    v["v_jszaz"] = a.contributionPercent;
    v["v_jarul"] = a.memberContribution;
    v["v_levon"] = a.deduction;

    const QString payable = QString::number(a.payable);
    const QString inWords = amountInWords(static_cast<int>(a.payable));
    v["v_kif"] = payable;
    v["v_azaz"] = inWords + QStringLiteral(" 00/100 Forint");

    if (t.transfer) {
        v["v_fizmod"] = QStringLiteral("Fizetés módja: Átutalás");
        v["v_utal"] = QStringLiteral("Átutalás határideje:  ") + t.paymentDate;
        for (const char* name : {"v_kp1", "v_kp2", "v_kp3", "v_kp4", "v_kp5"})
            v[QString::fromLatin1(name)] = QString();
    } else {
        v["v_fizmod"] = QStringLiteral("Fizetés módja: Kp.");
        v["v_utal"] = QStringLiteral(" ");
        v["v_kp1"] =
            (a.szjaWithheld > 0 ? QStringLiteral("Az adóelöleggel csökkentett vételár összegét ")
                                : QStringLiteral("A vételár összegét ")) +
            payable + QStringLiteral(" Ft -ot, azaz");
        v["v_kp2"] = inWords + QStringLiteral(" 00/100 Forint -ot a mai napon átvettem.");
        v["v_kp3"] = QStringLiteral("Az összeg átvételének idöpontja:") + t.paymentDate;
        v["v_kp4"] = signatureDots;
        v["v_kp5"] = producerSignature;
    }

    // A statement shorter than six characters is a leftover blank, not a statement.
    const bool statement = t.statement.size() >= 6;
    v["v_nyilatk1"] =
        statement ? QStringLiteral("Nyilatkozat: ") + t.statement.trimmed() : QStringLiteral(" ");
    v["v_nyilatk2"] = statement ? signatureDots : QStringLiteral(" ");
    v["v_nyilatk3"] = statement ? producerSignature : QStringLiteral("  ");
}

QString ticketTemplateFile(const QString& printVariant) {
    return QStringLiteral("FjLista7") + printVariant + QStringLiteral(".frf");
}

bool outputTicket(App& app) {
    TData& data = app.data();
    RunValues& run = app.run();
    Query& list = data.query("ZQ10");
    if (!list.active() || list.isEmpty()) return false;
    const QString number = list.text("f_bszam");
    const QString templateFile = ticketTemplateFile(run.printVariant);
    const bool view = run.printMode == QLatin1String("Megtekint");
    const bool original =
        run.printMode == QLatin1String("Nyomtat") && list.text("f_prn") != printedMark;

    if (original) {
        if (!markPrinted(app, list.integer("ID_FjFej"), number, ticketHeaderValues(list),
                         list.text("f_ostermkod"), templateFile))
            return false;
    } else {
        // A view or a copy: the stored ticket as it stands, which a copy says is printed.
        QString refusal;
        if (!readPaper(data, number)) {
            refusal = ticketChangeText(TicketChange::Gone, number);
        } else if (!view && data.query("ZQ11").text("f_prn") != printedMark) {
            refusal = ticketChangeText(TicketChange::Changed, number);
        }
        if (!refusal.isEmpty()) {
            reopenListOn(data, number);
            app.ui().message(QStringLiteral("Hiba83: ") + refusal);
            return false;
        }
    }

    QVariantMap& variables = data.reportVariables();
    openCurrentBuyer(app);
    variables["v_atvevoutca"] = data.atv_utca();

    const Query& header = data.query("ZQ11");
    const Query& sums = data.query("ZQ21");
    const bool transfer = header.text("f_utal") == QLatin1String("x");
    const PrintedAmounts amounts = printedAmounts(
        sums.number("far"), sums.number("kar"), sums.number("var"), header.number("f_szja"),
        header.number("f_jarulszaz"), header.number("f_levonas"), transfer, run.printVariant);
    setTicketVariables(variables, amounts,
                       {transfer, header.text("f_fizkelt"), header.text("f_nyilatk")});

    variables["v_masolat"] = !original && header.text("f_prn") == printedMark
                                 ? QStringLiteral("MÁSOLATI PÉLDÁNY")
                                 : QStringLiteral(" ");

    const bool voiding = header.text("f_tipus") != QLatin1String("1");
    variables["v_ervenyteleniti"] = voiding ? QStringLiteral("Érvényteleníti a ") +
                                                  header.text("f_ervenyt") +
                                                  QStringLiteral(" számú bizonylatot.")
                                            : QString();

    const QString documentName =
        (voiding ? QStringLiteral("ervenytelenito_") : QStringLiteral("felvasarlasi_jegy_")) +
        number;
    reportRequest(app, view ? ReportComponent::frMegtekint : ReportComponent::frNyomtat,
                  templateFile, false, documentName);
    return true;
}
