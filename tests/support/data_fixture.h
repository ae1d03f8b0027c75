#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "data/run_values.h"
#include "data/tdata.h"
#include "support/database_fixture.h"

// Steps on the data module that fixtures and tests share.
// Runs a statement and commits.
void execAndCommit(TData& data, const QString& sql);
// The first column of the first row of a SELECT, as text.
QString scalarOf(TData& data, const QString& sql);
// One column of every row of an open query, in its order; the current row stays.
QStringList columnTexts(Query& q, const QString& column);
// The first column of every row of a SELECT, in its order.
QStringList firstColumnOf(TData& data, const QString& sql);
// Makes `code` the current buyer as buyer selection does; throws when there is no such buyer.
void chooseExistingBuyer(TData& data, RunValues& run, const QString& code);

// Every row of each query on the database `name`, read through an attachment of its own, every
// column as text joined by '|': a year's tables compared before and after a change.
QList<QStringList> tableRows(const QString& name, const QStringList& queries,
                             const QString& user = QStringLiteral("SYSDBA"),
                             const QString& password = QString::fromLatin1(TData::password));
// The registers a new year carries over, and the tables of a year's own documents, in key order.
extern const QStringList registerTableQueries;
extern const QStringList yearTableQueries;
// The names in a folder, hidden ones too, sorted.
QStringList filesIn(const QString& folder);

// A working folder with a fresh database, made the current folder, and the data module attached
// to it as the program attaches it: for what needs no screen, no App and no Ui. The previous
// working folder comes back afterwards.
class DataFixture {
public:
    explicit DataFixture(bool withDemo = false);
    explicit DataFixture(TestDatabase kind);
    ~DataFixture();

    QString folder() const { return m_dir.path(); }
    TData& data() { return *m_data; }
    RunValues& run() { return m_run; }

    void chooseBuyer(const QString& code = QStringLiteral("1")) {
        chooseExistingBuyer(*m_data, m_run, code);
    }
    void exec(const QString& sql) { execAndCommit(*m_data, sql); }
    QString scalar(const QString& sql) { return scalarOf(*m_data, sql); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
    RunValues m_run;
    std::unique_ptr<TData> m_data;
};
