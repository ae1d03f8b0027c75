/*
 * Builds the application object, which names the program and loads Qt's Hungarian texts. Once a Ui
 * is set, it runs each event delivery inside that Ui's guard.
 */
#include "ui/qt_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/guard.h"

QTranslator* installQtHungarian(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    // The locale, the "qtbase" prefix and the "_" separator make load search Qt's translations
    // folder for the Hungarian qtbase file. On failure the translator is deleted at once rather
    // than left to the application as its parent.
    if (!translator->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Termaro"));
    installQtHungarian(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    // Until setUi is called, events pass straight through, so an exception thrown at that stage is
    // not caught here.
    if (!m_ui) return QApplication::notify(receiver, event);
    guard(*m_ui, [&] { result = QApplication::notify(receiver, event); });
    return result;
}
