#include "support/data_fixture.h"

#include <QDir>
#include <stdexcept>

#include "data/buyer_choice.h"

void execAndCommit(TData& data, const QString& sql) {
    Query& q = data.query("ZQ91");
    q.setSql(sql);
    q.execSql();
    data.commit();
}

QString scalarOf(TData& data, const QString& sql) {
    Query& q = data.query("ZQ91");
    q.setSql(sql);
    q.open();
    const QString value = q.valueAt(0, 0).asText();
    q.close();
    return value;
}

QStringList columnTexts(Query& q, const QString& column) {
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
    QStringList texts = columnTexts(q, q.fieldName(0));
    q.close();
    return texts;
}

void chooseExistingBuyer(TData& data, RunValues& run, const QString& code) {
    if (!chooseBuyer(data, run, code)) throw std::runtime_error("no buyer " + code.toStdString());
}

DataFixture::DataFixture(bool withDemo)
    : DataFixture(withDemo ? TestDatabase::Demo : TestDatabase::Empty) {}

DataFixture::DataFixture(TestDatabase kind)
    : m_previous(QDir::currentPath()), m_data(std::make_unique<TData>(m_run)) {
    createDatabase(m_dir.path(), kind);
    QDir::setCurrent(m_dir.path());
    m_data->connect(m_dir.path() + QStringLiteral("/termaro.fdb"));
    m_data->addMissingTables();
}

DataFixture::~DataFixture() {
    m_data.reset();
    QDir::setCurrent(m_previous);
}
