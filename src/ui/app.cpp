#include "ui/app.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "data/buyer_choice.h"
#include "data/clock.h"
#include "data/database_location.h"
#include "data/database_year.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/server_password.h"
#include "data/settings_file.h"
#include "data/version.h"
#include "data/year_files.h"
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
        // A year change cut off by a crash is finished or undone before the year is opened.
        const QFileInfo database(location.name);
        if (database.fileName() == years::currentFileName) {
            const QString news = years::recoverYearChange(database.absolutePath());
            if (!news.isEmpty()) ui.message(news);
        }
        app->m_data->connect(location.name);
    }
    app->m_data->addMissingTables();
    app->m_data->openTableViews();
    app->learnOpenYear();
    return app;
}

void App::learnOpenYear() {
    m_run.openYear = databaseYear(m_data->database(), clockNow().date().year());
    m_run.earlierYearOpen =
        !m_data->onServer() && years::earlierFileYear(m_data->databasePath()) != 0;
}

QString App::databasePath() const {
    return m_data->databasePath();
}

void App::switchDatabase(const QString& path) {
    const QString previous = m_data->databasePath();
    // On a server the next year is opened with this desk's login: no second password asked.
    const bool server = m_data->onServer();
    const QString user = m_data->loginUser();
    const QString password = m_data->loginPassword();
    shutdown();
    const auto open = [&](const QString& name) {
        if (server)
            m_data->connectToServer(name, user, password);
        else
            m_data->connect(name);
        m_data->addMissingTables();
        m_data->openTableViews();
        learnOpenYear();
        // A server's earlier year is one the settings keep under its year's key (Hely2026).
        if (server) {
            const auto earlier =
                settings::earlierYearDatabases(settings::programSettingsPath(m_run, m_workFolder));
            m_run.earlierYearOpen =
                std::any_of(earlier.begin(), earlier.end(),
                            [&](const auto& year) { return year.second == name; });
        }
    };
    try {
        open(path);
    } catch (const std::exception&) {
        guardQuietly([this] {
            if (m_data->connected()) m_data->disconnect();
        });
        open(previous);
        chooseBuyer(*m_data, m_run, m_run.buyerCode);
        if (m_yearOpened) m_yearOpened();
        throw;
    }
    if (!m_run.buyerCode.isEmpty() && !chooseBuyer(*m_data, m_run, m_run.buyerCode)) {
        // A year without this buyer: the first one it has is taken, as a choice would.
        const QString first =
            m_data->database()
                .firstValue(QStringLiteral("SELECT FIRST 1 V_AKOD FROM ATVEVO ORDER BY V_AKOD"))
                .asText();
        if (first.isEmpty() || !chooseBuyer(*m_data, m_run, first)) m_run.buyerCode.clear();
    }
    if (m_yearOpened) m_yearOpened();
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
