/*
 * Starts the program on a fresh database copy in a temporary folder that is made current, and
 * undoes this: every constructor ends in the three-argument one, and the destructor stops the
 * program before the previous folder comes back.
 */
#include "support/app_fixture.h"

#include <QDir>
#include <stdexcept>

#include "support/data_fixture.h"

AppFixture::AppFixture(bool withDemo)
    : AppFixture(withDemo ? TestDatabase::Demo : TestDatabase::Empty, {}) {}

AppFixture::AppFixture(TestDatabase kind) : AppFixture(kind, {}) {}

AppFixture::AppFixture(TestDatabase kind,
                       const std::function<void(const QString& folder)>& beforeStart)
    : m_previous(QDir::currentPath()) {
    createDatabase(m_dir.path(), kind);
    QDir::setCurrent(m_dir.path());
    // The hook runs before App::start, so any variable it sets is already there when the program
    // starts.
    if (beforeStart) beforeStart(m_dir.path());
    m_app = App::start(ui);
}

AppFixture::~AppFixture() {
    m_app.reset();
    QDir::setCurrent(m_previous);
}

void AppFixture::chooseBuyer(const QString& code) {
    chooseExistingBuyer(data(), run(), code);
}

void AppFixture::exec(const QString& sql) {
    execAndCommit(data(), sql);
}

QString AppFixture::scalar(const QString& sql) {
    return scalarOf(data(), sql);
}
