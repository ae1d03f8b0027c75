/*
 * Shared database steps for tests. The statement helpers all reuse the data module's query named
 * ZQ91, so each call replaces the SQL the previous one left there. tableRows reads through an
 * attachment of its own. DataFixture attaches TData to a fresh copy without starting App.
 */
#include "support/data_fixture.h"

#include <QDir>
#include <stdexcept>

#include "data/buyer_choice.h"

void execAndCommit(TData& data, const QString& sql) {
    Query& q = data.query("ZQ91");
    q.setSql(sql);
    q.execSql();
    // The commit comes with every call, so a later read through another attachment sees the
    // change.
    data.commit();
}

QString scalarOf(TData& data, const QString& sql) {
    Query& q = data.query("ZQ91");
    q.setSql(sql);
    q.open();
    // Only row 0, column 0 is read; any further rows and columns are ignored.
    const QString value = q.valueAt(0, 0).asText();
    q.close();
    return value;
}

QStringList columnTexts(Query& q, const QString& column) {
    // Fetches every row first so that rowCount covers them all.
    q.fetchAll();
    const int index = q.fieldIndex(column);
    QStringList texts;
    for (int row = 0; row < q.rowCount(); ++row) texts << q.valueAt(row, index).asText();
    return texts;
}

QStringList firstColumnOf(TData& data, const QString& sql) {
    Query& q = data.query("ZQ91");
    q.setSql(sql);
    q.open();
    // Passes the first field's own name, so columnTexts reads column 0 whatever the SELECT calls
    // it.
    QStringList texts = columnTexts(q, q.fieldName(0));
    q.close();
    return texts;
}

void chooseExistingBuyer(TData& data, RunValues& run, const QString& code) {
    // chooseBuyer returns false for an unknown code; the exception stops the test during its
    // setup.
    if (!chooseBuyer(data, run, code)) throw std::runtime_error("no buyer " + code.toStdString());
}

DataFixture::DataFixture(bool withDemo)
    : DataFixture(withDemo ? TestDatabase::Demo : TestDatabase::Empty) {}

DataFixture::DataFixture(TestDatabase kind)
    : m_previous(QDir::currentPath()), m_data(std::make_unique<TData>(m_run)) {
    createDatabase(m_dir.path(), kind);
    QDir::setCurrent(m_dir.path());
    m_data->connect(m_dir.path() + QStringLiteral("/termaro.fdb"));
    // Attaches by the copied file's path and then adds missing tables, the program's own attach
    // steps without App.
    m_data->addMissingTables();
}

DataFixture::~DataFixture() {
    // TData goes first, while its database folder is still current.
    m_data.reset();
    QDir::setCurrent(m_previous);
}

QList<QStringList> tableRows(const QString& name, const QStringList& queries, const QString& user,
                             const QString& password) {
    Database db;
    // The attachment is separate, with the given login and TData's charset, so the reads share no
    // transaction with the desk.
    db.attach(name, user, password, QString::fromLatin1(TData::charset));
    QList<QStringList> all;
    for (const QString& sql : queries) {
        QStringList rows;
        const auto cursor = db.open(sql, {});
        const int columns = static_cast<int>(cursor->fieldNames().size());
        while (cursor->next()) {
            QStringList row;
            for (int i = 0; i < columns; ++i) row << cursor->current(i).asText();
            // For example, a row with the columns 7 and T1 becomes "7|T1"; each query adds one
            // list, with its rows in the query's own order.
            rows << row.join(QLatin1Char('|'));
        }
        all << rows;
    }
    // The commit ends the read transaction before the detach.
    db.commit();
    db.detach();
    return all;
}

const QStringList registerTableQueries = {
    QStringLiteral("SELECT * FROM ATVEVO ORDER BY ID_ATVEVO"),
    QStringLiteral("SELECT * FROM OSTERMELO ORDER BY ID_OSTERMELO"),
    QStringLiteral("SELECT * FROM TERMEK ORDER BY ID_TERMEK"),
};
const QStringList yearTableQueries = {
    QStringLiteral("SELECT * FROM FJFEJ ORDER BY ID_FJFEJ"),
    QStringLiteral("SELECT * FROM FJSOR ORDER BY ID_FJSOR"),
    QStringLiteral("SELECT * FROM SORSZAM ORDER BY ID_SORSZAM"),
};

QStringList filesIn(const QString& folder) {
    // A folder that does not exist gives an empty list, so a removed backup folder counts as zero
    // files.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
