#include "ui/app.h"

#include <QDir>

#include "data/database_location.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/server_password.h"
#include "data/settings_file.h"
#include "data/version.h"
#include "ui/login_dialog.h"
#include "ui/startup.h"

namespace {
// Programs that start several desks in one process share the password taken at the first start;
// it is forgotten when the last of them ends.
int runningApps = 0;
}  // namespace

App::App(Ui& ui)
    : m_ui(ui), m_workFolder(QDir::currentPath()), m_data(std::make_unique<TData>(m_run)) {
    ++runningApps;
    m_run.workFolder = m_workFolder;
    // Known from the start, so a buyer title is whole even before the main window shows.
    m_run.versionText = versionText();
}

App::~App() {
    try {
        shutdown();
    } catch (const std::exception&) {
        // The connection goes with the process.
    }
    if (--runningApps == 0) forgetServerPassword();
}

std::unique_ptr<App> App::start(Ui& ui) {
    // Out of the environment before anything else can start a program.
    takeServerPassword();
    std::unique_ptr<App> app(new App(ui));
    const DatabaseLocation location =
        databaseLocation(app->m_workFolder, settings::programPath(app->m_run));
    if (location.server) {
        app->logIn(location);
    } else {
        app->m_data->connect(location.name);
    }
    app->m_data->addMissingTables();
    app->m_data->openTableViews();
    return app;
}

void App::logIn(const DatabaseLocation& location) {
    QString user = location.user;
    QString password = takeServerPassword();
    QString refusal;
    bool ask = password.isEmpty();
    for (;;) {
        if (ask) {
            LoginDialog dialog(location.name, user, refusal);
            if (m_ui.showModal(dialog) != QDialog::Accepted) throw LoginCancelled();
            user = dialog.user();
            password = dialog.password();
        }
        try {
            m_data->connectToServer(location.name, user, password);
            return;
        } catch (const LoginRefused& e) {
            refusal = engineReason(e.text());
            ask = true;
        } catch (const DatabaseMissing& e) {
            // On a server the missing file is the server's news: its message goes to the user.
            throw DbError(e.text());
        }
    }
}

QString App::workPath(const QString& name) const {
    return resolveIn(m_workFolder, name);
}

QString App::shippedFilePath(const QString& name) const {
    return workOrInstalledFile(m_workFolder, name);
}

void App::shutdown() {
    if (m_data->inTransaction()) m_data->commitRetaining();
    if (m_data->connected()) m_data->disconnect();
}
