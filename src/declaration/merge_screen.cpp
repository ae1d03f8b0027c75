/*
 * A dialog that merges two folders of import files, "A" on the fixed disk and "B" on a pen drive.
 * Each side has a folder field, a chooser button and a list of its .imp files. Changing a folder
 * refreshes both lists and warns when both fields name one folder or the changed one holds an
 * earlier merge's leftovers. merge repeats those checks as refusals, shows the totals before,
 * lists the pairs, runs mergePairs, shows each message and the totals after, then disables its own
 * button.
 */
#include "declaration/merge_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/paths.h"
#include "declaration/import_merge.h"

namespace {
const QString sameFolderMessage = QStringLiteral("Nem lehet azonos a könyvtár ");
const QString leftoverMessage = QStringLiteral(" Csak bevallás újbóli export ismétlés után!  ");

// Shown under the figures; it asks the user to compare the totals with both machines' printed
// lists, then import both folders, and to rerun the collection on both machines before merging
// again.
const char* const helpText =
    "Válassza ki az \"A\" (winchester) és a \"B\" (pen drive) import fájlok könyvtárát, majd "
    "indítsa az összevonást.\n"
    "Az összevonás után hasonlítsa össze az összegeket a két gépen nyomtatott bevallási "
    "listákkal (forintos eltérés lehetséges, mert csak a mennyiség és az egységár tárolt).\n"
    "Ezután mind a két könyvtárban maradt import fájlokat importálja.\n"
    "Az összevonás megismétlése előtt mind a két gépen futtassa újra a bevallás kigyüjtését.";

// The three sums of one side, one per line.
QString figureLines(const char* when, const declaration::AmountFigures& f) {
    const QString w = QString::fromUtf8(when);
    // The first arg replaces every %1, so the caption begins each of the three lines; the amounts
    // then fill %2 to %4.
    return QStringLiteral(
               "%1 a 401. sor (kifizetett): %2\n%1 a 455. sor (állat): %3\n"
               "%1 a 455. sor (növény): %4")
        .arg(w)
        .arg(f.paid)
        .arg(f.animal)
        .arg(f.plant);
}

QString figuresText(const char* when, const QString& folderA, const QString& folderB) {
    // folderFigures throws AppError on a bad file and nothing here catches it; on the call before
    // the merge, that stops merge before any file changes.
    const auto a = declaration::folderFigures(folderA);
    const auto b = declaration::folderFigures(folderB);
    return QStringLiteral("\"A\":\n") + figureLines(when, a) + QStringLiteral("\n\"B\":\n") +
           figureLines(when, b) + QStringLiteral("\nMindösszesen : ") +
           QString::number(a.all() + b.all());
}

void fill(QListWidget* list, const QStringList& names, bool ticked = false) {
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        // With only the enabled flag, rows can be neither selected nor ticked by the user, so a
        // check mark is for display only.
        item->setFlags(Qt::ItemIsEnabled);
        if (ticked) item->setCheckState(Qt::Checked);
    }
}
}  // namespace

TForm24::TForm24(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm24"), QStringLiteral("Két import összevonása"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* sides = new QGridLayout;
    // Builds one side's caption, folder field, chooser and list in grid columns column and column
    // + 1, storing the new widgets through the reference parameters.
    const auto side = [this, sides](int column, const QString& caption, const QString& name,
                                    QLineEdit*& folder, QListWidget*& files, bool sideA) {
        sides->addWidget(new QLabel(caption, this), 0, column, 1, 2);
        folder = new QLineEdit(this);
        folder->setObjectName(QStringLiteral("folder") + name);
        auto* choose = new QPushButton(QStringLiteral("..."), this);
        choose->setObjectName(QStringLiteral("choose") + name);
        choose->setAutoDefault(false);
        sides->addWidget(folder, 1, column);
        sides->addWidget(choose, 1, column + 1);
        files = new QListWidget(this);
        files->setObjectName(QStringLiteral("files") + name);
        sides->addWidget(files, 2, column, 1, 2);
        connectGuarded(folder, &QLineEdit::editingFinished, this, ui(), [this, folder, sideA] {
            // editingFinished also fires when focus merely leaves the field; the modified flag
            // limits refreshes to real edits and is reset so the next focus change does not repeat
            // one.
            if (folder->isModified()) {
                folder->setModified(false);
                folderChanged(sideA);
            }
        });
        onClick(choose, [this, folder, sideA] {
            const QString picked = ui().chooseFolder(folder->text());
            // An empty pick is a cancelled dialog, and the field keeps its text.
            if (picked.isEmpty()) return;
            folder->setText(QDir::toNativeSeparators(picked));
            // setText does not mark the field as modified, so the refresh is called directly.
            folderChanged(sideA);
        });
    };
    side(0, QStringLiteral("\"A\" importok (winchester)"), QStringLiteral("A"), m_folderA, m_filesA,
         true);
    side(2, QStringLiteral("\"B\"  importok (pen drive)"), QStringLiteral("B"), m_folderB, m_filesB,
         false);
    layout->addLayout(sides, 1);

    layout->addWidget(new QLabel(QStringLiteral("Mind két listában megtalálhatóak"), this));
    m_both = new QListWidget(this);
    m_both->setObjectName(QStringLiteral("bothList"));
    m_both->setMaximumHeight(120);
    layout->addWidget(m_both);

    auto* figures = new QHBoxLayout;
    m_before = new QLabel(this);
    m_before->setObjectName(QStringLiteral("figuresBefore"));
    m_after = new QLabel(this);
    m_after->setObjectName(QStringLiteral("figuresAfter"));
    figures->addWidget(m_before);
    figures->addWidget(m_after);
    layout->addLayout(figures);
    auto* help = new QLabel(QString::fromUtf8(helpText), this);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* buttons = new QHBoxLayout;
    m_merge = new QPushButton(QStringLiteral("Összevonás"), this);
    m_merge->setToolTip(
        QStringLiteral("Azonos adóazonositójú östermelö adatok összeadása egy listára hozása."));
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    for (QPushButton* b : {m_merge, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    onClick(m_merge, [this] { merge(); });
    onClick(cancel, [this] { reject(); });
    resize(820, 640);
}

void TForm24::onShow() {
    // Each showing resets both fields to their defaults and lists their files again.
    m_folderA->setText(
        QDir::toNativeSeparators(windowsDefaultPath(QStringLiteral("c:\\Termaro16\\"))));
    m_folderB->setText(QDir::toNativeSeparators(windowsDefaultPath(QStringLiteral("c:\\"))));
    refreshLists();
}

void TForm24::refreshLists() {
    fill(m_filesA, declaration::importFiles(QDir::fromNativeSeparators(m_folderA->text())));
    fill(m_filesB, declaration::importFiles(QDir::fromNativeSeparators(m_folderB->text())));
}

void TForm24::folderChanged(bool sideA) {
    refreshLists();
    const QString a = QDir::fromNativeSeparators(m_folderA->text());
    const QString b = QDir::fromNativeSeparators(m_folderB->text());
    if (declaration::sameFolder(a, b)) ui().message(sameFolderMessage);
    // Only the side just changed is checked for leftovers, so an unchanged side does not repeat
    // its warning.
    if (declaration::holdsMergeLeftovers(sideA ? a : b)) ui().message(leftoverMessage);
}

void TForm24::merge() {
    const QString a = QDir::fromNativeSeparators(m_folderA->text());
    const QString b = QDir::fromNativeSeparators(m_folderB->text());
    // The checks run in this order, and each refusal returns before any file is touched.
    for (const QString& folder : {a, b}) {
        if (!QFileInfo(folder).isDir()) {
            ui().message(
                QStringLiteral("A mappa nem létezik: %1").arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    if (declaration::sameFolder(a, b)) {
        ui().message(sameFolderMessage);
        return;
    }
    if (declaration::holdsMergeLeftovers(a) || declaration::holdsMergeLeftovers(b)) {
        ui().message(leftoverMessage);
        return;
    }
    // The lists are read again so the screen shows exactly what the merge works on.
    refreshLists();
    m_before->setText(figuresText("Összevonás előtt", a, b));
    // Pairs are taken from the folders as they are now, not from the lists on screen, and are
    // shown ticked in m_both.
    const QStringList pairs =
        declaration::pairedFiles(declaration::importFiles(a), declaration::importFiles(b));
    fill(m_both, pairs, true);
    const QStringList messages = declaration::mergePairs(a, b, pairs);
    for (const QString& m : messages) ui().message(m);
    refreshLists();
    m_after->setText(figuresText("Összevonás után", a, b));
    // A repeat would also be refused by the leftovers check, because a merged pair leaves .old
    // files in both folders.
    m_merge->setEnabled(false);
}
