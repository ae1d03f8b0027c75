/*
 * Holds one main database connection and everything opened on it: a pool of named queries, six
 * table views over fixed tables, and an optional side connection. connect and connectToServer
 * remember the path and credentials, which sideDatabase reuses to attach a second connection
 * lazily. A transaction-end handler closes every pool and table result whenever the main
 * transaction ends, and disconnect does the same before detaching. Queries are found by
 * upper-cased name and table views by number 1 to 6.
 */
#include "core/tdata.h"

#include "core/errors.h"
#include "core/guard.h"

namespace {
// The names are stored as written, already upper case; findQuery upper-cases the name it is asked
// for, so lookups ignore case.
const char* const poolNames[] = {"ZQ10", "ZQ20", "ZQ30", "ZQ40", "ZQ50", "ZQ60", "ZQ11",
                                 "ZQ21", "ZQ22", "ZQ31", "ZQ32", "ZQ33", "ZQ41", "ZQ61",
                                 "ZQ80", "ZQ90", "ZQ70", "ZQ12", "ZQ91"};
// The position in this list gives the table number: FJFEJ is 1 and ATVEVO is 6.
const char* const tableNames[] = {"FJFEJ", "FJSOR", "OSTERMELO", "TERMEK", "SORSZAM", "ATVEVO"};
}  // namespace

TData::TData(RunValues& run, QObject* parent) : QObject(parent), m_run(run) {
    for (const char* name : poolNames) {
        m_pool.emplace(QString::fromLatin1(name),
                       std::make_unique<Query>(m_db, QString::fromLatin1(name), this));
    }
    // The ticket list, the period lists' collections and the producer list can run to tens of
    // thousands of rows: they open on their first rows and reposition over their keys.
    for (const char* name : {"ZQ10", "ZQ20", "ZQ30"}) query(name).setKeyedWhenLarge(true);
    for (int i = 0; i < 6; ++i) {
        m_tables[i].table = QString::fromLatin1(tableNames[i]);
        m_tables[i].query =
            std::make_unique<Query>(m_db, QStringLiteral("IBTable%1").arg(i + 1), this);
        // Only index 5, the ATVEVO view (number 6), is writable.
        m_tables[i].readOnly = i != 5;
        // A year's ticket lines run to six figures: the table editor reaches the last row and
        // finds a row by key without reading every row before it.
        m_tables[i].query->setKeyedWhenLarge(true);
    }
    // Closes all results when a transaction ends. The destructor clears this handler before
    // closing the queries.
    m_db.setTransactionEndHandler([this] { closePoolResults(); });
}

TData::~TData() {
    m_password.fill(QChar(0));  // the server login's, not left in freed memory
    m_db.setTransactionEndHandler({});
    for (auto& [name, q] : m_pool) q->close();
    for (auto& t : m_tables) t.query->close();
}

void TData::connect(const QString& path) {
    // A local file is attached with the built-in credentials, which are remembered along with the
    // path so that sideDatabase can attach the same way.
    m_db.attach(path, userName, password, charset);
    m_path = path;
    m_onServer = false;
    m_user = QString::fromLatin1(userName);
    m_password = QString::fromLatin1(password);
}

void TData::connectToServer(const QString& name, const QString& user, const QString& password) {
    m_db.attach(name, user, password, charset);
    m_path = name;
    m_onServer = true;
    m_user = user;
    m_password = password;
}

bool TData::addMissingTables() {
    try {
        const auto cursor = m_db.open(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE "
                                                     "RDB$RELATION_NAME = 'SORSZAMFOGLALAS'"),
                                      {});
        // Only the first row decides; the loop then reads the cursor to its end.
        const bool present = cursor->next();
        while (cursor->next()) {
        }
        if (!present) {
            m_db.execute(
                QStringLiteral(
                    "CREATE TABLE SORSZAMFOGLALAS (ID_SORSZAMFOGLALAS INTEGER GENERATED "
                    "BY DEFAULT AS IDENTITY PRIMARY KEY, SF_BSZAM VARCHAR(20) NOT NULL, "
                    "SF_AKOD VARCHAR(5), SF_GEP VARCHAR(63), SF_FELHASZNALO VARCHAR(63), "
                    "SF_KAPCSOLAT BIGINT, SF_IDO TIMESTAMP, SF_SZABAD CHAR(1) DEFAULT ' ', "
                    "SF_KIADHATO CHAR(1) DEFAULT ' ')"),
                {});
            // The table's creation is committed before the index statement runs against it.
            m_db.commit();
            m_db.execute(QStringLiteral("CREATE UNIQUE INDEX UX_SORSZAMFOGLALAS_BSZAM ON "
                                        "SORSZAMFOGLALAS (SF_BSZAM)"),
                         {});
        }
        // The commit also runs when the table already exists, ending the transaction the check
        // query used.
        m_db.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("A sorszámfoglalás táblája nem hozható létre: %s", qUtf8Printable(errorText(e)));
        // A failing rollback is swallowed, so the caller still receives false.
        guardQuietly([this] { m_db.rollback(); });
        return false;
    }
}

void TData::disconnect() {
    closePoolResults();
    // The side connection is rolled back and detached under separate guards, so a failure in
    // either still lets the main connection detach.
    if (m_side) {
        guardQuietly([this] { m_side->rollback(); });
        guardQuietly([this] { m_side->detach(); });
        m_side.reset();
    }
    // Reset to -1 so the next connection asks for its own id again.
    m_connectionId = -1;
    m_db.detach();
}

Database& TData::sideDatabase() {
    if (!m_side) {
        auto side = std::make_unique<Database>();
        // Made on the first call with the remembered path and credentials, then reused until
        // disconnect.
        side->attach(m_path, m_user, m_password, charset);
        m_side = std::move(side);
    }
    return *m_side;
}

std::int64_t TData::connectionId() {
    // The id is cached after the first query, with -1 meaning unknown. If the query yields no row
    // it stays -1 and is asked again on the next call.
    if (m_connectionId < 0) {
        const auto cursor =
            m_db.open(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), {});
        if (cursor->next()) m_connectionId = cursor->current(0).asInteger();
        while (cursor->next()) {
        }
    }
    return m_connectionId;
}

void TData::openTableViews() {
    for (int number = 1; number <= 6; ++number) openTableView(number);
}

void TData::openTableView(int number) {
    TableView& t = table(number);
    // The view is closed before its SQL is replaced and opened again, so each call starts it
    // afresh on the whole table.
    t.query->close();
    t.query->setSql(QStringLiteral("SELECT * FROM ") + t.table);
    t.query->open();
}

void TData::startTransaction() {
    m_db.startTransaction();
}
void TData::commit() {
    m_db.commit();
}
void TData::commitRetaining() {
    m_db.commitRetaining();
}
void TData::rollback() {
    m_db.rollback();
}

void TData::closePoolResults() {
    for (auto& [name, q] : m_pool) q->closeForTransactionEnd();
    for (auto& t : m_tables) t.query->closeForTransactionEnd();
}

Query* TData::findQuery(const QString& name) {
    // A name given as "zq10" finds "ZQ10". An unknown name gives nullptr here, while query()
    // throws AppError instead.
    const auto it = m_pool.find(name.toUpper());
    return it == m_pool.end() ? nullptr : it->second.get();
}

Query& TData::query(const QString& name) {
    if (Query* q = findQuery(name)) return *q;
    throw AppError(QStringLiteral("Ismeretlen lekérdezés: %1").arg(name));
}

TableView& TData::table(int number) {
    // Numbers outside 1 to 6 throw. The message uses the same IBTable%1 naming the constructor
    // gives the views.
    if (number < 1 || number > 6)
        throw AppError(QStringLiteral("Ismeretlen tábla: IBTable%1").arg(number));
    return m_tables[number - 1];
}

QString TData::streetLine(Query& q, const char* const columns[8]) {
    QStringList parts;
    // The eight columns are trimmed and joined with single spaces, empty ones included. Values "",
    // "Fő", "utca", "1" and four empty ones give " Fő utca 1" with one leading and four trailing
    // spaces.
    for (int i = 0; i < 8; ++i) parts << q.text(QString::fromLatin1(columns[i])).trimmed();
    return parts.join(' ');
}

QString TData::atv_utca() {
    static const char* const columns[8] = {"V_KERULET", "V_UTCA",   "V_JELLEG", "V_HAZSZAM",
                                           "V_EPULET",  "V_LEPCSO", "V_SZINT",  "V_AJTO"};
    // ZQ61 is closed and rebound on each call. The result is also stored in the run values.
    Query& q = query("ZQ61");
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM atvevo WHERE v_akod = :p1"));
    q.bindText("p1", m_run.buyerCode);
    q.open();
    m_run.buyerStreetLine = streetLine(q, columns);
    return m_run.buyerStreetLine;
}

QString TData::ost_utca() {
    static const char* const columns[8] = {"O_KERULET", "O_UTCA",   "O_JELLEG", "O_HAZSZAM",
                                           "O_EPULET",  "O_LEPCSO", "O_SZINT",  "O_AJTO"};
    // The producer code is read from ZQ10's current row, so the result depends on where ZQ10
    // stands when this is called.
    const QString producer = query("ZQ10").text("F_OSTERMKOD");
    Query& q = query("ZQ33");
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM ostermelo WHERE o_kod = :p1"));
    q.bindText("p1", producer);
    q.open();
    m_run.producerStreetLine = streetLine(q, columns);
    return m_run.producerStreetLine;
}
