/*
 * Owns one Database attachment, a pool of named queries and six numbered table views over fixed
 * tables, all built on that attachment in the constructor. connect or connectToServer attaches it
 * and stores the path and login, which sideDatabase reuses later to attach a second connection on
 * demand. A transaction-end handler set on the database closes the results of every pooled and
 * table query. addMissingTables adjusts the schema of an attached database, and disconnect closes
 * results and the side connection before detaching.
 */
#include "data/tdata.h"

#include "data/database_year.h"
#include "data/errors.h"

namespace {
// findQuery upper-cases the name it is given, so these keys must be written in upper case to be
// found.
const char* const poolNames[] = {"ZQ10", "ZQ20", "ZQ30", "ZQ40", "ZQ50", "ZQ60", "ZQ11",
                                 "ZQ21", "ZQ22", "ZQ31", "ZQ32", "ZQ33", "ZQ41", "ZQ61",
                                 "ZQ80", "ZQ90", "ZQ70", "ZQ12", "ZQ91"};
// Listed by view number: view 1 is FJFEJ and view 6 is ATVEVO, the only view not marked read-only.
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
        m_tables[i].readOnly = i != 5;
        // A year's ticket lines run to six figures: the table editor reaches the last row and
        // finds a row by key without reading every row before it.
        m_tables[i].query->setKeyedWhenLarge(true);
    }
    // The handler captures this; the destructor removes it again before it closes the queries.
    m_db.setTransactionEndHandler([this] { closePoolResults(); });
}

TData::~TData() {
    m_password.fill(QChar(0));  // the server login's, not left in freed memory
    m_db.setTransactionEndHandler({});
    for (auto& [name, q] : m_pool) q->close();
    for (auto& t : m_tables) t.query->close();
}

void TData::connect(const QString& path) {
    // The path and login are stored only after attach returns. sideDatabase attaches its second
    // connection with them.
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

namespace {
// The column's type in SQL, from its RDB$FIELDS row; "" for a kind the staging tables never had.
QString columnType(qint64 type, qint64 scale, qint64 precision, qint64 length) {
    // The switch turns the type code into SQL. Scale is stored as a negative number, so code 8
    // with scale -2 becomes NUMERIC(9,2), and code 16 with precision 18 and scale -4 becomes
    // NUMERIC(18,4). Any other code gives "", and stagePerAttachment then throws.
    switch (type) {
        case 7:
            return QStringLiteral("SMALLINT");
        case 8:
            return scale == 0 ? QStringLiteral("INTEGER")
                              : QStringLiteral("NUMERIC(9,%1)").arg(-scale);
        case 16:
            return scale == 0 ? QStringLiteral("BIGINT")
                              : QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(-scale);
        case 27:
            return QStringLiteral("DOUBLE PRECISION");
        case 12:
            return QStringLiteral("DATE");
        case 35:
            return QStringLiteral("TIMESTAMP");
        case 14:
            return QStringLiteral("CHAR(%1)").arg(length);
        case 37:
            return QStringLiteral("VARCHAR(%1)").arg(length);
        default:
            return {};
    }
}

// Every row of a statement, each as its columns' texts.
QList<QStringList> allRows(Database& db, const QString& sql, const std::vector<Value>& params) {
    QList<QStringList> rows;
    const auto cursor = db.open(sql, params);
    while (cursor->next()) {
        QStringList row;
        // Texts are trimmed, so CHAR padding is gone and the comparison with "0" below works.
        for (int c = 0; c < cursor->fieldNames().size(); ++c)
            row << cursor->current(c).asText().trimmed();
        rows << row;
    }
    return rows;
}

// An audit staging table that every desk shared (an older database) becomes temporary to each
// attachment, its columns and indices kept: one desk's collection can no longer empty or fill
// another's. Its rows are staging only and go with it. Throws when it cannot be done now (another
// attachment still uses the table).
void stagePerAttachment(Database& db, const QString& table) {
    // A NULL relation type is read as 0. Only a table that exists and has type 0 goes on to be
    // rebuilt.
    const QList<QStringList> kind =
        allRows(db,
                QStringLiteral("SELECT COALESCE(RDB$RELATION_TYPE, 0) FROM RDB$RELATIONS WHERE "
                               "RDB$RELATION_NAME = ?"),
                {Value::text(table)});
    if (kind.isEmpty() || kind[0][0] != QLatin1String("0")) return;  // none, or done already
    // Columns are read in their field positions, so the temporary table keeps the same column
    // order.
    const QList<QStringList> columns = allRows(
        db,
        QStringLiteral(
            "SELECT rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0), "
            "COALESCE(f.RDB$FIELD_PRECISION, 0), COALESCE(f.RDB$CHARACTER_LENGTH, 0) FROM "
            "RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
        {Value::text(table)});
    QStringList definitions;
    for (const QStringList& c : columns) {
        const QString type =
            columnType(c[1].toLongLong(), c[2].toLongLong(), c[3].toLongLong(), c[4].toLongLong());
        if (type.isEmpty()) throw AppError(QStringLiteral("%1: ismeretlen oszloptípus").arg(c[0]));
        definitions << c[0] + QLatin1Char(' ') + type;
    }
    const QList<QStringList> segments = allRows(
        db,
        QStringLiteral("SELECT i.RDB$INDEX_NAME, s.RDB$FIELD_NAME FROM RDB$INDICES i JOIN "
                       "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE "
                       "i.RDB$RELATION_NAME = ? AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY "
                       "i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"),
        {Value::text(table)});
    // The ORDER BY keeps each index's segments next to each other and in column order, so a new
    // group begins whenever the index name changes.
    QList<std::pair<QString, QStringList>> indices;
    for (const QStringList& segment : segments) {
        if (indices.isEmpty() || indices.last().first != segment[0])
            indices.append({segment[0], {}});
        indices.last().second << segment[1];
    }
    // Dropped and made again in one transaction: a failure leaves the old table as it was.
    db.execute(QStringLiteral("DROP TABLE %1").arg(table), {});
    // ON COMMIT PRESERVE ROWS keeps an attachment's rows across its commits until the attachment
    // ends.
    db.execute(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 (%2) ON COMMIT PRESERVE ROWS")
                   .arg(table, definitions.join(QStringLiteral(", "))),
               {});
    for (const auto& [name, fields] : indices) {
        db.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(name, table, fields.join(QStringLiteral(", "))),
                   {});
    }
    db.commit();
}
}  // namespace

// A staging table that cannot be converted is logged quietly and rolled back, and the loop goes
// on; it does not change the result. The result is false only when creating SORSZAMFOGLALAS, its
// commits or addYearTable throws.
bool TData::addMissingTables() {
    for (const char* name : {"NAVFEJ", "NAVSOR"}) {
        const QString table = QString::fromLatin1(name);
        const bool staged = guardQuietly(
            QStringLiteral("A(z) %1 tábla nem tehető gépenkénti kigyűjtéssé").arg(table),
            [&] { stagePerAttachment(m_db, table); });
        // The rollback undoes a DROP that already ran when a later step of the rebuild failed.
        if (!staged) guardQuietly([this] { m_db.rollback(); });
    }
    try {
        const auto cursor = m_db.open(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE "
                                                     "RDB$RELATION_NAME = 'SORSZAMFOGLALAS'"),
                                      {});
        // Only the first row matters; the loop below reads the cursor to its end.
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
            // The new table is committed before its unique index on SF_BSZAM is made. The commit
            // after the if covers the index, or nothing when the table already existed.
            m_db.commit();
            m_db.execute(QStringLiteral("CREATE UNIQUE INDEX UX_SORSZAMFOGLALAS_BSZAM ON "
                                        "SORSZAMFOGLALAS (SF_BSZAM)"),
                         {});
        }
        m_db.commit();
        addYearTable(m_db);
        return true;
    } catch (const std::exception& e) {
        qWarning("A sorszámfoglalás táblája nem hozható létre: %s", qUtf8Printable(errorText(e)));
        guardQuietly([this] { m_db.rollback(); });
        return false;
    }
}

void TData::disconnect() {
    // Each step on the side connection is guarded, so a failed rollback still lets it detach and
    // be dropped. The cached connection id is cleared, so connectionId() asks the next attachment
    // again.
    closePoolResults();
    if (m_side) {
        guardQuietly([this] { m_side->rollback(); });
        guardQuietly([this] { m_side->detach(); });
        m_side.reset();
    }
    m_connectionId = -1;
    m_db.detach();
}

Database& TData::sideDatabase() {
    // The side connection is attached on first use with the stored path and login and is dropped
    // only by disconnect. Being a second attachment, it runs its own transactions apart from
    // m_db's.
    if (!m_side) {
        auto side = std::make_unique<Database>();
        side->attach(m_path, m_user, m_password, charset);
        m_side = std::move(side);
    }
    return *m_side;
}

std::int64_t TData::connectionId() {
    // -1 means not yet known; the id is asked once per attachment and then cached.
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
    // table() throws for a number outside 1..6, so openTableViews reaches each view exactly once.
    TableView& t = table(number);
    t.query->reopen(QStringLiteral("SELECT * FROM ") + t.table);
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
    // Reaches every pooled query and all six table queries.
    for (auto& [name, q] : m_pool) q->closeForTransactionEnd();
    for (auto& t : m_tables) t.query->closeForTransactionEnd();
}

Query* TData::findQuery(const QString& name) {
    // Names match in any case because of the upper-casing. An unknown name gives nullptr here,
    // while query() throws instead.
    const auto it = m_pool.find(name.toUpper());
    return it == m_pool.end() ? nullptr : it->second.get();
}

Query& TData::query(const QString& name) {
    if (Query* q = findQuery(name)) return *q;
    throw AppError(QStringLiteral("Ismeretlen lekérdezés: %1").arg(name));
}

TableView& TData::table(int number) {
    if (number < 1 || number > 6)
        throw AppError(QStringLiteral("Ismeretlen tábla: IBTable%1").arg(number));
    return m_tables[number - 1];
}

QString TData::streetLine(Query& q, const char* const columns[8]) {
    QStringList parts;
    // Empty parts still get their separating space. Parts "XI", "Fő", "utca", "3" followed by four
    // empty ones give "XI Fő utca 3" plus four trailing spaces.
    for (int i = 0; i < 8; ++i) parts << q.text(QString::fromLatin1(columns[i])).trimmed();
    return parts.join(' ');
}

QString TData::atv_utca() {
    static const char* const columns[8] = {"V_KERULET", "V_UTCA",   "V_JELLEG", "V_HAZSZAM",
                                           "V_EPULET",  "V_LEPCSO", "V_SZINT",  "V_AJTO"};
    // The line is built from the reopened ZQ61 for the run's buyer code, then kept in the run
    // values and returned.
    Query& q = query("ZQ61");
    q.reopen(QStringLiteral("SELECT * FROM atvevo WHERE v_akod = :p1"),
             {{"p1", Value::text(m_run.buyerCode)}});
    m_run.buyerStreetLine = streetLine(q, columns);
    return m_run.buyerStreetLine;
}

QString TData::ost_utca() {
    static const char* const columns[8] = {"O_KERULET", "O_UTCA",   "O_JELLEG", "O_HAZSZAM",
                                           "O_EPULET",  "O_LEPCSO", "O_SZINT",  "O_AJTO"};
    // The producer code is read from ZQ10's current row before ZQ33 is reopened.
    const QString producer = query("ZQ10").text("F_OSTERMKOD");
    Query& q = query("ZQ33");
    q.reopen(QStringLiteral("SELECT * FROM ostermelo WHERE o_kod = :p1"),
             {{"p1", Value::text(producer)}});
    m_run.producerStreetLine = streetLine(q, columns);
    return m_run.producerStreetLine;
}
