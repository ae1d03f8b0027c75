#pragma once

#include <QDialog>
#include <memory>

class App;
class Ui;

// The splash window "Betöltés..." that closes itself after a while; nothing else closes it.
class SplashDialog : public QDialog {
    Q_OBJECT
public:
    explicit SplashDialog(int milliseconds, QWidget* parent = nullptr);

protected:
    void reject() override {}  // Esc does not close it
};

// How long the splash stays: 3000 ms, or TERMARO_SPLASH_MS when set (tests use 0).
int splashMilliseconds();

// The engine's multi-line error text as one line: "I/O error ...: Permission denied".
QString engineReason(const QString& text);

// Makes `folder` the process's current folder, creating it (owner-only: it will hold personal
// data) when missing. "" when done, else the message saying which folder failed.
QString enterWorkFolder(const QString& folder);

// An installed program's start in a working folder: the sample settings files it ships
// ("form9.ini", "form10.ini") are copied where the program reads them when missing there.
// `programFile` as RunValues::programFile (empty: the running executable).
void copyMissingSettingsSamples(const QString& workFolder, const QString& shareFolder,
                                const QString& programFile = {});

// Shows the splash, then connects. On failure tells the user the database cannot be reached
// (with the engine's reason on a third line unless the file is simply missing) and returns
// nullptr: the program then ends. With `offerNewDatabase` (an installed program) a working
// folder without its database gets the question whether to create an empty one, from
// `scriptPath`; No ends the program.
std::unique_ptr<App> startProgram(Ui& ui, bool offerNewDatabase = false,
                                  const QString& scriptPath = {});
