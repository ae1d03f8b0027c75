#include "support/app_fixture.h"

#include <QDir>
#include <stdexcept>

#include "data/buyer_choice.h"
#include "support/database_fixture.h"

AppFixture::AppFixture(bool withDemo) : AppFixture(withDemo, {}) {}

AppFixture::AppFixture(bool withDemo, const std::function<void(const QString& folder)>& beforeStart)
    : m_previous(QDir::currentPath()) {
    createDatabase(m_dir.path(), withDemo);
    QDir::setCurrent(m_dir.path());
    if (beforeStart) beforeStart(m_dir.path());
    m_app = App::start(ui);
}

AppFixture::~AppFixture() {
    m_app.reset();
    QDir::setCurrent(m_previous);
}

void AppFixture::chooseBuyer(const QString& code) {
    if (!::chooseBuyer(data(), run(), code))
        throw std::runtime_error("no buyer " + code.toStdString());
}

void AppFixture::exec(const QString& sql) {
    Query& q = data().query("ZQ91");
    q.setSql(sql);
    q.execSql();
    data().commit();
}

QString AppFixture::scalar(const QString& sql) {
    Query& q = data().query("ZQ91");
    q.setSql(sql);
    q.open();
    const QString value = q.valueAt(0, 0).asText();
    q.close();
    return value;
}
