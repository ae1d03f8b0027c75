// Termaro: register of purchase tickets. main() only starts the program and wires the menu.
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/menu_screens.h"
#include "data/firebird_lock.h"
#include "data/paths.h"
#include "data/server_password.h"
#include "ui/app.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/program_end.h"
#include "ui/qt_application.h"
#include "ui/qt_ui.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
    // The server password leaves the environment before anything can inherit it.
    takeServerPassword();
    // Before the Firebird client starts: its lock folder must be one this user can write.
    useWritableFirebirdLockFolder();
    // Without a display Qt would stop with an abort; a platform asked for by name (offscreen for
    // tests) is taken as asked.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs(
            "termaro: nincs képernyő (a DISPLAY nincs beállítva); grafikus munkamenetből "
            "indítsa.\n",
            stderr);
        return 1;
    }
    Application application(argc, argv);
    installProgramEnd();
    // The working folder first: the Ui's file dialogs and the App resolve names against it.
    const QString workFolder = programWorkFolder();
    const QString workFolderProblem = enterWorkFolder(workFolder);
    const QString shareFolder = installedShareFolder();
    if (workFolderProblem.isEmpty() && !shareFolder.isEmpty())
        copyMissingSettingsSamples(workFolder, shareFolder);
    QtUi ui;
    application.setUi(&ui);
    if (!workFolderProblem.isEmpty()) {
        ui.notice(workFolderProblem);
        endProgram(1);
    }
    // An installed program sets itself up at its first start; a build tree's working folder is
    // prepared by scripts/run.
    std::unique_ptr<App> app =
        startProgram(ui, !shareFolder.isEmpty(), QDir(shareFolder).filePath("create.sql"));
    if (!app) endProgram(1);
    setProgramEndApp(app.get());
    installProgramEnd();
    MainWindow window(*app);
    wireScreens(window, *app);
    window.show();
    // A database without a buyer (a new one) has the firm registered first, over the main window.
    QTimer::singleShot(0, &window, [&app] {
        guard(app->ui(), [&app] {
            openYearChoiceWhenAsked(*app);
            openFirstBuyer(*app);
        });
    });
    const int result = application.exec();
    application.setUi(nullptr);
    endProgram(result);
}
