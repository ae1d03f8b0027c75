/*
 * Builds the main window and its menu bar from the mainMenu table. Each entry triggers open(menu,
 * item), which looks up the callback registered under the key "menu/item" with setScreen and runs
 * it guarded, or shows notAvailableYet when none is registered. Whether a hidden entry shows comes
 * from the [Menu] section of the program settings, read once while the menu is built. Most entries
 * start disabled until the app's buyer-chosen handler calls buyerChosen. The window title and the
 * status line are both rebuilt by yearOpened from m_title and the run values.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>

#include "data/settings_file.h"
#include "data/version.h"
#include "ui/app.h"
#include "ui/guard.h"

namespace {
// Enabled entries always show. Hidden and HiddenEnabled entries show only when the settings or
// shownByDefault allow it; a Hidden entry that does not show is also disabled, while a
// HiddenEnabled one stays enabled. Separator adds a divider instead of an action.
enum class ItemState { Enabled, Hidden, HiddenEnabled, Separator };

struct MenuItem {
    const char* item;
    ItemState state = ItemState::Enabled;
    const char* screen = nullptr;  // a hidden entry's key in the settings' [Menu] section
};

// The audit XML entry is shown unless the settings hide it: a buyer must hand the inspector its
// file on request.
const char* const shownByDefault[] = {"TForm40"};

struct MenuSpec {
    const char* title;
    bool enabledAtStart;
    std::initializer_list<MenuItem> items;  // empty: the entry opens a screen itself
};

// The table's order is the menu bar's order. An entry with no items becomes an action directly on
// the bar; only "Átvevö" and "Kilépés" are enabled at start.
const MenuSpec mainMenu[] = {
    {"Átvevö", true, {{"Választás"}}},
    {"Felvásárlási jegy", false, {}},
    {"Östermelö", false, {}},
    {"Termék", false, {}},
    {"Bevallás",
     false,
     {{"2408M-hoz export"},
      {"Bevallás lista"},
      {"Import összevonás"},
      {"Adóhatóági ellenőrzési adatszolgáltatás", ItemState::Hidden, "TForm40"}}},
    {"Listák",
     false,
     {{"Termékenkénti lista"},
      {"Östermelönkénti lista"},
      {"Östermelö havi bontásban"},
      {"Kp. napi lista"},
      {"Statisztika"}}},
    {"Segédlet",
     false,
     {{"Ellenörzés"},
      {"Fjegy excel táblába"},
      {"Adatok"},
      {"Régiből import", ItemState::Hidden, "TForm25"},
      {"", ItemState::Separator},
      {"Sugó"},
      {"Névjegy"},
      {"Távsegitség"},
      {"Adatok küldése", ItemState::Hidden, "TForm27"},
      {"Adat export"},
      {"Magánny.tag?", ItemState::Hidden, "TForm28"},
      {"Szerzödés", ItemState::Hidden, "TForm33"},
      {"Östermelö import excelböl (*.csv)", ItemState::Hidden, "TForm34"},
      {"Adatok mentése"},
      {"Ostermelo egyesites", ItemState::Hidden, "TForm36"},
      {"FELIR azon. felvétele", ItemState::Hidden, "TForm37"},
      {"Átvevő beállítás"},
      {"Évnyitás"},
      {"Új év nyitása"},
      {"Év választása"},
      {"Adatátadás készlethez", ItemState::Hidden, "TForm41"},
      {"Kamarai szám hossza", ItemState::HiddenEnabled, "TForm42"},
      {"Nébih azon. felvétele"},
      {"Windows dátum formátunának módosítása"}}},
    {"Kilépés", true, {}},
};

// For example "Listák/Statisztika"; a top-level entry with no item gets a key ending in '/', such
// as "Termék/".
QString key(const QString& menu, const QString& item) {
    return menu + '/' + item;
}

// Whether a hidden entry shows: "1" under its screen's key shows it, "0" hides it, no key (or
// another value) leaves it as delivered.
bool shown(const std::map<QString, QString>& menuSettings, const char* screen) {
    const QString value = [&] {
        // The screen key is looked up in lower case, so "TForm40" is found under "tform40".
        const auto it = menuSettings.find(QString::fromLatin1(screen).toLower());
        return it == menuSettings.end() ? QString() : it->second;
    }();
    if (value == QLatin1String("1")) return true;
    if (value == QLatin1String("0")) return false;
    // Only when the settings give no "1" or "0": "TForm40" is then shown, and every other hidden
    // entry, such as "TForm25", stays hidden.
    return std::find_if(std::begin(shownByDefault), std::end(shownByDefault), [&](const char* s) {
               return qstrcmp(s, screen) == 0;
           }) != std::end(shownByDefault);
}
}  // namespace

MainWindow::MainWindow(App& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Termaro nyilvántartó      2006-2024"));
    buildMenu();
    auto* body = new QLabel(QStringLiteral("Termaro"), this);
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet(QStringLiteral("font-size: 28pt; color: #8a9a6a;"));
    setCentralWidget(body);
    resize(900, 560);
    // primaryScreen() can return null when there is no screen; the window then keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    m_app.setBuyerChosenHandler([this] { buyerChosen(); });
    m_app.setYearOpenedHandler([this] { yearOpened(); });
    // Created before the yearOpened() call below, which sets this label's text without checking
    // for null.
    m_yearLabel = new QLabel(this);
    m_yearLabel->setObjectName(QStringLiteral("yearLabel"));
    statusBar()->addWidget(m_yearLabel);
    if (m_app.data().onServer()) {
        // Several desks share a server's database: the status line says which one is open.
        m_databaseLabel = new QLabel(this);
        m_databaseLabel->setObjectName(QStringLiteral("databaseLabel"));
        statusBar()->addPermanentWidget(m_databaseLabel, 1);
    }
    // The title without the open year; yearOpened() appends the year to this text each time, so
    // the year is never appended twice.
    m_title = windowTitle();
    yearOpened();
    // "Kilépés" closes the window, which runs closeEvent and through it the app's shutdown.
    setScreen(QStringLiteral("Kilépés"), {}, [this] { close(); });
}

void MainWindow::buildMenu() {
    // The settings are read only here, so a change to the [Menu] section takes effect the next
    // time the window is built.
    const auto menuSettings = settings::readSection(
        settings::programSettingsPath(m_app.run(), m_app.workFolder()), QStringLiteral("Menu"));
    for (const MenuSpec& spec : mainMenu) {
        const QString title = QString::fromUtf8(spec.title);
        if (spec.items.size() == 0) {
            QAction* action = menuBar()->addAction(title);
            action->setEnabled(spec.enabledAtStart);
            // The title is captured by value; the loop variable it came from does not outlive the
            // loop.
            connect(action, &QAction::triggered, this, [this, title] { open(title, {}); });
            m_actions[key(title, {})] = action;
            continue;
        }
        QMenu* menu = menuBar()->addMenu(title);
        menu->setObjectName(title);
        menu->menuAction()->setEnabled(spec.enabledAtStart);
        m_menus[title] = menu;
        for (const MenuItem& item : spec.items) {
            if (item.state == ItemState::Separator) {
                menu->addSeparator();
                continue;
            }
            const QString text = QString::fromUtf8(item.item);
            QAction* action = menu->addAction(text);
            // With no setting, a HiddenEnabled entry is invisible but enabled, a Hidden entry is
            // invisible and disabled, and a Hidden entry set to "1" is visible and enabled.
            const bool visible = item.state == ItemState::Enabled ||
                                 (item.screen && shown(menuSettings, item.screen));
            action->setVisible(visible);
            action->setEnabled(visible || item.state != ItemState::Hidden);
            connect(action, &QAction::triggered, this, [this, title, text] { open(title, text); });
            m_actions[key(title, text)] = action;
        }
    }
}

QAction* MainWindow::menuAction(const QString& menu, const QString& item) const {
    // For a title that owns a drop-down, its menuAction() is returned; any other title falls
    // through to the "title/" key of a top-level action.
    if (item.isEmpty()) {
        if (const auto it = m_menus.find(menu); it != m_menus.end())
            return it->second->menuAction();
    }
    const auto it = m_actions.find(key(menu, item));
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainWindow::menu(const QString& title) const {
    const auto it = m_menus.find(title);
    return it == m_menus.end() ? nullptr : it->second;
}

void MainWindow::setScreen(const QString& menu, const QString& item, std::function<void()> open) {
    // Registering a key a second time replaces the earlier callback.
    m_screens[key(menu, item)] = std::move(open);
}

void MainWindow::open(const QString& menu, const QString& item) {
    const auto it = m_screens.find(key(menu, item));
    if (it == m_screens.end()) {
        // An entry whose screen is not built yet: say so rather than do nothing.
        m_app.ui().message(notAvailableYet);
        return;
    }
    // An exception from the screen's callback reaches the user through ui.error instead of leaving
    // the slot.
    guard(m_app.ui(), it->second);
}

void MainWindow::buyerChosen() {
    // Every top-level entry except "Átvevö" is listed here. Titles with a drop-down get their
    // menu's action enabled; the others get their own action enabled.
    for (const char* title : {"Felvásárlási jegy", "Östermelö", "Termék", "Bevallás", "Segédlet",
                              "Listák", "Kilépés"}) {
        if (QAction* action = menuAction(QString::fromUtf8(title))) action->setEnabled(true);
    }
    const RunValues& run = m_app.run();
    // The buyer's name becomes part of m_title, and yearOpened() below adds the open year to it.
    const QString name = m_app.data().query("ZQ60").text("V_NEVE");
    m_title = buyerTitle(run.captionPrefix, name, run.versionText);
    yearOpened();
}

void MainWindow::yearOpened() {
    const RunValues& run = m_app.run();
    // Built from m_title every time, so opening another year replaces the year already in the
    // title.
    setWindowTitle(withOpenYear(m_title, run));
    m_yearLabel->setText(openYearText(run.openYear, run.earlierYearOpen));
    // The label exists only for a database on a server, so local files skip this.
    if (m_databaseLabel) {
        m_databaseLabel->setText(QStringLiteral("Adatbázis: %1 (%2)")
                                     .arg(m_app.data().databasePath(), m_app.data().loginUser()));
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent runs on every show; the version title is set only on the first one.
    if (m_titled) return;
    m_titled = true;
    RunValues& run = m_app.run();
    run.versionText = versionText();
    run.captionPrefix = QStringLiteral("Termaro - ");
    m_title = run.captionPrefix + run.versionText;
    yearOpened();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Shutdown runs at most once, even if the window receives more than one close event; an
    // exception from it is reported, and the close still goes ahead.
    if (!m_shutDown) {
        m_shutDown = true;
        guard(m_app.ui(), [this] { m_app.shutdown(); });
    }
    QMainWindow::closeEvent(event);
}
