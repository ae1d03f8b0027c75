#include "ui/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "data/database_creation.h"
#include "data/database_location.h"
#include "data/errors.h"
#include "data/run_values.h"
#include "data/settings_file.h"
#include "data/tdata.h"
#include "ui/app.h"

SplashDialog::SplashDialog(int milliseconds, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SplashDialog"));
    setWindowTitle(QStringLiteral("Betöltés..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Termaro\nFelvásárlási jegy nyilvántartó"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    layout->addWidget(title);
    auto* year = new QLabel(QStringLiteral("2024."), this);
    year->setAlignment(Qt::AlignCenter);
    layout->addWidget(year);
    auto* contact = new QLabel(QStringLiteral("Termaro fejlesztők\nhelpdesk@termaro.hu"), this);
    contact->setAlignment(Qt::AlignCenter);
    layout->addWidget(contact);
    QTimer::singleShot(milliseconds, this, &QDialog::accept);
}

int splashMilliseconds() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TERMARO_SPLASH_MS", &ok);
    return ok && ms >= 0 ? ms : 3000;
}

QString engineReason(const QString& text) {
    QStringList parts;
    for (QString part : text.split('\n', Qt::SkipEmptyParts)) {
        if (part.startsWith('-')) part.remove(0, 1);
        part = part.trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(": "));
}

QString enterWorkFolder(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("A munkakönyvtár nem hozható létre: %1").arg(shown);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!QDir::setCurrent(folder))
        return QStringLiteral("A munkakönyvtár nem nyitható meg: %1").arg(shown);
    return {};
}

void copyMissingSettingsSamples(const QString& workFolder, const QString& shareFolder,
                                const QString& programFile) {
    RunValues run;
    run.workFolder = workFolder;
    run.programFile = programFile;
    for (const char* name : {"form9.ini", "form10.ini"}) {
        const QString sample = QDir(shareFolder).filePath(QString::fromLatin1(name));
        const QString target = settings::besideProgram(run, QString::fromLatin1(name));
        if (QFileInfo::exists(sample) && !QFileInfo::exists(target)) QFile::copy(sample, target);
    }
}

namespace {
// Whether the working folder's own database is the one missing (not a file the settings name).
bool defaultDatabaseMissing(const QString& workFolder) {
    const DatabaseLocation location =
        databaseLocation(workFolder, QCoreApplication::applicationFilePath());
    const QString own = QDir(workFolder).filePath(QString::fromLatin1(TData::databaseFile));
    return !location.server && QFileInfo(location.name).absoluteFilePath() == own &&
           !QFileInfo::exists(own);
}

// Asks whether to create the empty database and creates it; false when the user declined or
// the creation failed (the user was told why).
bool createDatabaseOnRequest(Ui& ui, const QString& workFolder, const QString& scriptPath) {
    const QString shown = QDir::toNativeSeparators(workFolder);
    if (!ui.ask(QStringLiteral("Ebben a munkakönyvtárban még nincs adatbázis:\r%1\r\r"
                               "Létrehozzam az üres adatbázist? (Nem: a program bezárul.)")
                    .arg(shown)))
        return false;
    try {
        createEmptyDatabase(QDir(workFolder).filePath(QString::fromLatin1(TData::databaseFile)),
                            scriptPath);
        return true;
    } catch (const std::exception& e) {
        ui.notice(QStringLiteral("Az adatbázis nem hozható létre itt: %1\r%2")
                      .arg(shown, engineReason(errorText(e))));
        return false;
    }
}
}  // namespace

std::unique_ptr<App> startProgram(Ui& ui, bool offerNewDatabase, const QString& scriptPath) {
    {
        SplashDialog splash(splashMilliseconds());
        splash.exec();
    }
    const QString cannotStart =
        QStringLiteral("Az adatbáziskezelöt nem találja.\rA program müködéséhez szükséges.");
    // The database, the templates and every file written for the user live in the working
    // folder: without write access there the program cannot work, and the user is told where.
    const QString workFolder = QDir::currentPath();
    if (!QFileInfo(workFolder).isWritable()) {
        ui.notice(QStringLiteral("A munkakönyvtár nem írható: %1\rA program müködéséhez írási jog "
                                 "szükséges.")
                      .arg(QDir::toNativeSeparators(workFolder)));
        return nullptr;
    }
    if (offerNewDatabase && defaultDatabaseMissing(workFolder) &&
        !createDatabaseOnRequest(ui, workFolder, scriptPath))
        return nullptr;
    try {
        return App::start(ui);
    } catch (const LoginCancelled&) {
        // The user quit at the login: nothing more to say.
    } catch (const DatabaseMissing&) {
        ui.notice(cannotStart);
    } catch (const std::exception& e) {
        const QString reason = errorText(e);
        // The embedded engine lets one program open a database file.
        if (reason.contains(QLatin1String("already opened"), Qt::CaseInsensitive)) {
            const QString database =
                databaseLocation(workFolder, QCoreApplication::applicationFilePath()).name;
            ui.notice(QStringLiteral("A program már fut ezen az adatbázison (%1).")
                          .arg(QDir::toNativeSeparators(database)));
            return nullptr;
        }
        // Found but refused (no permission, damaged): the engine's
        // reason on a third line, so the user knows what to mend.
        ui.notice(cannotStart + '\r' + engineReason(reason));
    }
    return nullptr;
}
