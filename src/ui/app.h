#pragma once

#include <functional>
#include <map>
#include <memory>

#include "data/run_values.h"
#include "data/tdata.h"
#include "ui/ui_port.h"

struct DatabaseLocation;

// The running program: data module, run values and the user interface port.
class App {
public:
    // Records the current folder as the working folder, attaches to "termaro.fdb" in it (or to
    // the database TERMARO_DATABASE or the settings name, see database_location.h) and opens the
    // table views; throws DbError, or LoginCancelled when the user quits the server's login.
    static std::unique_ptr<App> start(Ui& ui);
    ~App();

    TData& data() { return *m_data; }
    RunValues& run() { return m_run; }
    Ui& ui() { return m_ui; }
    // The working folder recorded at start (the folder of termaro.fdb): templates, settings'
    // neighbours and every bare file name resolve against it; nothing moves it.
    QString workFolder() const { return m_workFolder; }
    // `name` resolved against the working folder (an absolute path stays as it is).
    QString workPath(const QString& name) const;
    // A file the program ships (a report template, a schema, the user guide): the working
    // folder's copy when there is one, else the installed program's.
    QString shippedFilePath(const QString& name) const;

    // What closing the main window does: commit retaining when active, then disconnect.
    void shutdown();

    // Closes the open year as the program's end does and opens the database `path` (a year's
    // file of the working folder, or on a server a year's name with the same login) in its place;
    // the buyer chosen stays chosen when the year holds it. When `path` cannot be opened the year open before is opened again and the
    // DbError goes on to the caller.
    void switchDatabase(const QString& path);
    // The database file of the open year, as attached (the server's name on a server).
    QString databasePath() const;
    // Tells the main window (title, status line) that another year is open.
    void setYearOpenedHandler(std::function<void()> handler) { m_yearOpened = std::move(handler); }

    // Buyer selection tells the main window (menu state and title) through this hook.
    void setBuyerChosenHandler(std::function<void()> handler) {
        m_buyerChosen = std::move(handler);
    }
    void buyerChosen() {
        if (m_buyerChosen) m_buyerChosen();
    }

    // Screens a subsystem opens by name where linking their library would run the wrong way (the
    // buyer selection, among the registers, opens the tickets' year opening after a new buyer);
    // the program's wiring sets them. Opening one that is not set does nothing.
    void setScreenOpener(const QString& screen, std::function<void()> open) {
        m_screenOpeners[screen] = std::move(open);
    }
    void openScreen(const QString& screen) {
        if (const auto it = m_screenOpeners.find(screen); it != m_screenOpeners.end()) it->second();
    }

private:
    explicit App(Ui& ui);
    // Attaches to the server with ISC_PASSWORD or the login dialog's answer, asking again with
    // the server's reason after each refusal.
    void logIn(const DatabaseLocation& location);
    Ui& m_ui;
    QString m_workFolder;
    RunValues m_run;
    std::unique_ptr<TData> m_data;
    // Reads the open database's year into the run values.
    void learnOpenYear();
    std::function<void()> m_buyerChosen;
    std::function<void()> m_yearOpened;
    std::map<QString, std::function<void()>> m_screenOpeners;
};
