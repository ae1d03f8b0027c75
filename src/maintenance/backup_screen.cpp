/*
 * Builds the backup screen: a source path, a target path and a save button laid out on a grid,
 * with a picker for each path. onShow fills both fields from the open database and the clock.
 * data().onServer() chooses between a local database copy (.FDB, named by backupFileName) and a
 * server backup stream (.FBK, named by serverBackupFileName). The same test picks the picker's
 * file filter and the backup routine that save runs. The target's name is always rebuilt from the
 * current time, so the user really chooses only the folder. save commits pending work, runs the
 * backup under a wait cursor, logs any detail and shows the outcome's message.
 */
#include "maintenance/backup_screen.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/clock.h"
#include "data/paths.h"
#include "maintenance/backup.h"
#include "maintenance/server_backup.h"
#include "ui/folders.h"

namespace {
// The target folder used before the user picks one; it goes through windowsDefaultPath before it
// is shown.
const QString defaultTargetFolder = QStringLiteral("c:\\termaro\\ment\\");

// Makes a push button with an object name and a tooltip. autoDefault is off, so the button does
// not become the dialog's default when it gets focus.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption,
                    const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TForm35::TForm35(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm35"), QStringLiteral("Adatok mentése"), parent) {
    auto* grid = new QGridLayout(this);
    auto* from = button(this, QStringLiteral("Button2"), QStringLiteral("Honnan"),
                        QStringLiteral("Az adatbázis elérésiútvonala"));
    auto* to = button(this, QStringLiteral("Button3"), QStringLiteral("Hová"),
                      QStringLiteral("Kérem adja meg a mentés helyét"));
    auto* save = button(this, QStringLiteral("Button1"), QStringLiteral("Mentés"),
                        QStringLiteral("Mentés végrehajtása."));
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("Edit1"));
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("Edit2"));
    // Both fields get the same minimum width so that full paths stay readable side by side.
    for (QLineEdit* e : {m_source, m_target}) e->setMinimumWidth(420);
    grid->addWidget(from, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(to, 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("A kiválasztott útvonalaknak létezni kell."), this),
                    2, 0, 1, 2);
    grid->addWidget(save, 3, 1, Qt::AlignRight);
    onClick(from, [this] { chooseSource(); });
    onClick(to, [this] { chooseTarget(); });
    onClick(save, [this] { this->save(); });
}

QString TForm35::targetFileName() {
    // The connection decides the name: a server connection gets a .FBK backup name and a local one
    // a .FDB copy name. Both are stamped only to the minute, so two saves in the same minute
    // produce the same name, which backupFromServer refuses with Hiba352.
    return data().onServer() ? serverBackupFileName(clockNow()) : backupFileName(clockNow());
}

void TForm35::onShow() {
    if (data().onServer()) {
        // The server's backup service reads the database where it lies: the source is the
        // open database, nothing to pick.
        m_source->setText(data().databasePath());
        // The field is read-only and Button2 is disabled below, because the server backup always
        // uses the open database's path.
        m_source->setReadOnly(true);
        if (auto* from = findChild<QPushButton*>(QStringLiteral("Button2"))) {
            from->setEnabled(false);
            from->setToolTip(QStringLiteral("A szerveren lévő adatbázis mentése"));
        }
    } else {
        // Local paths are shown with native separators; save converts them back with
        // fromNativeSeparators before use.
        m_source->setText(QDir::toNativeSeparators(data().databasePath()));
    }
    // The target is the default folder followed by the time-stamped name of the moment the screen
    // opens; save does not rebuild it, so a screen left open keeps that stamp.
    m_target->setText(windowsDefaultPath(defaultTargetFolder) + targetFileName());
    m_source->setFocus();
}

void TForm35::chooseSource() {
    const QFileInfo current(m_source->text());
    // The dialog's title shows the open year, or the clock's current year when run().openYear is
    // zero or negative.
    const QString picked =
        ui().openFileName({QStringLiteral("Termaro %1. évi adatok mentése innen")
                               .arg(run().openYear > 0 ? run().openYear : clockNow().date().year()),
                           current.absolutePath(), current.fileName(),
                           QStringLiteral("Firebird adatbázis (*.fdb *.FDB *.Fdb)")});
    if (!picked.isEmpty()) m_source->setText(QDir::toNativeSeparators(picked));
}

void TForm35::chooseTarget() {
    const QFileInfo current(m_target->text());
    const QString filter = data().onServer()
                               ? QStringLiteral("Firebird mentés (*.fbk *.FBK)")
                               : QStringLiteral("Firebird adatbázis (*.fdb *.FDB *.Fdb)");
    const QString picked =
        ui().saveFileName({QStringLiteral("Termaro %1. évi adatok mentése ide")
                               .arg(run().openYear > 0 ? run().openYear : clockNow().date().year()),
                           current.absolutePath(), current.fileName(), filter});
    if (picked.isEmpty()) return;
    // The folder the user picked; the name is always the time stamp of now.
    const QFileInfo chosen(picked);
    // A picked folder is used whole; for a picked file, only its folder is kept and the name the
    // user typed is dropped.
    const QString folder = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    m_target->setText(QDir(folder).filePath(targetFileName()));
}

void TForm35::save() {
    const QString target = QDir::fromNativeSeparators(m_target->text().trimmed());
    // When folderReady refuses the target's folder, save stops at once and nothing is committed or
    // copied.
    if (!folderReady(ui(), QFileInfo(target).absolutePath())) return;
    // The copy holds what the user already did: pending work (a deletion, a start number) is
    // committed first, as closing the program does.
    if (data().inTransaction()) data().commitRetaining();
    // The wait cursor covers the blocking backup. It is restored before the message is shown, so
    // the message is not under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BackupOutcome outcome =
        data().onServer()
            ? backupFromServer(data().databasePath(), data().loginUser(), data().loginPassword(),
                               target)
            : backupDatabase(QDir::fromNativeSeparators(m_source->text().trimmed()), target);
    QApplication::restoreOverrideCursor();
    // The detail goes only to the log; the user sees only the numbered message or the success
    // text.
    if (!outcome.detail.isEmpty()) {
        qWarning("%s: %s", qUtf8Printable(outcome.message), qUtf8Printable(outcome.detail));
    }
    ui().message(outcome.message);
}
