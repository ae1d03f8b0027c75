/*
 * TForm22 is a raw table editor over six table views of the data module, with one tab each holding
 * a TableEditGrid, a Navigator and a TableEditModel. The tables open read-only, and an access code
 * unlocks the first five or all six; all six also shows the last page. The navigator buttons lead
 * to insertRow, deleteRow, editRow, post, cancelRow and refresh. post checks every typed value
 * with toColumnValue, builds one INSERT or UPDATE, commits at once and reopens all table views
 * with their positions kept. A pending change must be posted or dropped before the page is left, a
 * code takes effect or the screen closes, and closing or destruction puts the five tables back to
 * read-only.
 */
#include "maintenance/table_editor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/tdata.h"
#include "maintenance/password_dialog.h"
#include "maintenance/table_edit_model.h"
#include "ui/navigator.h"

// A grid whose open cell editor can be finished from outside: the navigator's buttons do not
// take the focus, so "post" hands over what is still being typed first.
class TableEditGrid : public QTableView {
public:
    using QTableView::QTableView;
    void finishEditing() {
        if (state() != EditingState) return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            // commitData hands the editor's text to the model's setData before the editor closes.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    void dropEditing() {
        if (state() != EditingState) return;
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
};

namespace {
// Page i shows data().table(i + 1), and these captions are indexed by page.
const char* const tabCaptions[6] = {"FjFej", "FjSor", "Ostermelo", "Termek", "Sorszam", "Atvevo"};

// The producer grid shows these columns, those of them the database has.
const char* const producerColumns[] = {
    "ID_OSTERMELO", "O_KOD",      "O_NEV",     "O_IRSZAM",  "O_HELYSEGNEV", "O_UTCA",
    "O_ADOAZON",    "O_IGSZAM",   "O_REGSZAM", "O_SZJA",    "O_SZULHELY",   "O_SZIDO",
    "O_ANYJA",      "O_CSGAZD",   "O_NEME",    "O_SZULNEV", "O_TAJ",        "O_ADOSZAM",
    "O_BANKSZLA",   "O_ERVKELT",  "O_AKOD",    "O_MUVKTG",  "O_MNYPTAG",    "O_BETETLAP",
    "O_KAMARA",     "O_FELIR",    "O_KERULET", "O_JELLEG",  "O_HAZSZAM",    "O_EPULET",
    "O_LEPCSO",     "O_SZINT",    "O_AJTO",    "O_FHAT",    "O_KOZADOSZAM", "O_FELJEGYZ",
    "O_IGSZAM1",    "O_ERVKELT1", "O_CSGAZD1"};
// The sequence-number grid shows these.
const char* const sequenceColumns[] = {"ID_SORSZAM", "A_FJBSZAM", "A_AKOD"};

const QString pendingFirst =
    QStringLiteral("Előbb rögzítse vagy vesse el a folyamatban lévő módosítást!");

// A column name as an SQL identifier; the names come from the database's own catalogue.
QString identifier(const QString& name) {
    // Embedded quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace('"', QStringLiteral("\"\"")) + QLatin1Char('"');
}
}  // namespace

TForm22::TForm22(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm22"), QStringLiteral("Adatbázis"), parent) {
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_tabs);
    for (int i = 0; i < 6; ++i) buildPage(i);
    auto* edit = new QPushButton(QStringLiteral("Szerkeszt"), this);
    edit->setObjectName(QStringLiteral("Button6"));
    auto* close = new QPushButton(QStringLiteral("Mégsem"), this);
    close->setObjectName(QStringLiteral("Button1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {edit, close}) {
        // No push button becomes the dialog's default, so Enter typed in a grid does not press
        // one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    onClick(edit, [this] { askCode(); });
    onClick(close, [this] { reject(); });
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int page) { guard(ui(), [&] { pageChanged(page); }); });
    resize(960, 600);
}

TForm22::~TForm22() {
    // Destroyed without closing: the five tables still go back to read-only.
    if (!m_closed) guardQuietly(QStringLiteral("TForm22"), [this] { lockFiveTables(); });
}

void TForm22::buildPage(int index) {
    TableView& table = data().table(index + 1);
    QList<TableColumn> declared;
    // When the catalogue read fails, the guard reports it, declared stays empty, and every listed
    // column is shown.
    guard(ui(), [&] { declared = readTableColumns(data().database(), table.table); });
    const auto exists = [&declared](const QString& name) {
        if (declared.isEmpty()) return true;  // unknown: show the list as given
        for (const TableColumn& c : declared)
            if (c.name == name) return true;
        return false;
    };
    QList<GridColumn> columns;
    // Only these two tables have fixed column lists; the other pages hand the model an empty list.
    if (table.table == QStringLiteral("OSTERMELO")) {
        for (const char* name : producerColumns)
            if (exists(QLatin1String(name))) columns << GridColumn{name, name};
    } else if (table.table == QStringLiteral("SORSZAM")) {
        for (const char* name : sequenceColumns)
            if (exists(QLatin1String(name))) columns << GridColumn{name, name};
    }
    auto* model = new TableEditModel(table, columns);
    model->setTableColumns(declared);

    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    auto* grid = new TableEditGrid(page);
    grid->setObjectName(QStringLiteral("DBGrid%1").arg(index + 1));
    bindGrid(grid, model);
    // AnyKeyPressed lets typing on a cell open its editor straight away.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    auto* navigator = new Navigator(*table.query, ui(), Navigator::Buttons::Editing, page);
    navigator->setObjectName(QStringLiteral("DBNavigator%1").arg(index + 1));
    layout->addWidget(navigator);
    layout->addWidget(grid);
    m_tabs->addTab(page, QString::fromLatin1(tabCaptions[index]));
    m_pages[index] = {model, grid, navigator};

    const auto onNavigator = [this, navigator](void (Navigator::*signal)(), auto action) {
        connectGuarded(navigator, signal, this, ui(), action);
    };
    onNavigator(&Navigator::insertClicked, [this, index] { insertRow(index); });
    onNavigator(&Navigator::deleteClicked, [this, index] { deleteRow(index); });
    onNavigator(&Navigator::editClicked, [this, index] { editRow(index); });
    onNavigator(&Navigator::postClicked, [this, index] {
        m_pages[index].grid->finishEditing();
        post(index);
    });
    onNavigator(&Navigator::cancelClicked, [this, index] { cancelRow(index); });
    onNavigator(&Navigator::refreshClicked, [this, index] { refresh(index); });
    connect(model, &TableEditModel::otherRowPending, this, [this] { ui().message(pendingFirst); });
    // Page index 5 shows table 6, which askCode reveals only for the all-tables code.
    if (index == 5) {  // the buyer's table shows only after the second code
        grid->hide();
        navigator->hide();
    }
}

void TForm22::onShow() {
    // The table views are opened when the screen shows, and the navigator buttons are then set to
    // match.
    data().openTableViews();
    updateEditing();
}

void TForm22::updateEditing() {
    for (const Page& p : m_pages) {
        const bool writable = p.model->writable();
        for (const char* name : {"insert", "delete", "edit", "post", "cancel"}) {
            // Buttons are found by object name, and a name the navigator lacks is skipped.
            if (auto* b = p.navigator->findChild<QToolButton*>(QLatin1String(name)))
                b->setEnabled(writable);
        }
    }
}

void TForm22::askCode() {
    TPasswordDlg dialog(this);
    ui().showModal(dialog);
    // Only "OK" with the right code unlocks: a cancelled dialog never does, whatever was typed.
    const AccessLevel level = dialog.confirmed() ? accessLevelOf(dialog.code()) : AccessLevel::None;
    // A wrong code just returns, with no message.
    if (level == AccessLevel::None) return;
    // Changing the read-only state reopens the tables, which would reset the models and drop a
    // pending change, so it is settled first. Declining to keep the change, or a failed post,
    // stops the unlock.
    if (!settlePending()) return;
    if (level == AccessLevel::AllTables) {
        setReadOnly(6, false);
        m_pages[5].grid->show();
        m_pages[5].navigator->show();
    } else {
        setReadOnly(5, false);
    }
}

void TForm22::setReadOnly(int count, bool readOnly) {
    // All tables are closed and their flag set before any is reopened, so each reopened query
    // takes on the new mode.
    for (int n = 1; n <= count; ++n) {
        TableView& t = data().table(n);
        t.query->close();
        t.readOnly = readOnly;
    }
    for (int n = 1; n <= count; ++n) data().openTableView(n);
    updateEditing();
}

void TForm22::lockFiveTables() {
    bool anyWritable = false;
    // Reopens only when some table is writable, so closing a locked screen leaves the queries
    // alone.
    for (int n = 1; n <= 5; ++n) anyWritable = anyWritable || !data().table(n).readOnly;
    if (anyWritable) setReadOnly(5, true);
}

void TForm22::done(int result) {
    bool settled = false;
    guard(ui(), [&] { settled = settlePending(); });
    // m_closed is set before locking, so the destructor does not lock again.
    if (!settled) return;  // the user wants the change kept and it did not post: stay open
    m_closed = true;
    guard(ui(), [this] { lockFiveTables(); });
    Screen::done(result);
}

bool TForm22::settlePending() {
    for (int i = 0; i < 6; ++i) {
        // Stops at the first page whose change did not post; earlier pages stay settled.
        if (!settlePending(i)) return false;
    }
    return true;
}

bool TForm22::settlePending(int page) {
    Page& p = m_pages[page];
    p.grid->finishEditing();
    if (p.model->state() == TableEditModel::State::Browse) return true;
    // Yes posts the change and No drops it, so only a failed post returns false.
    if (ui().ask(QStringLiteral("A(z) %1 tábla módosított sora nincs rögzítve. Rögzíti?")
                     .arg(p.model->table().table)))
        return post(page);
    cancelRow(page);
    return true;
}

// Returns true, after telling the user, when a change is pending and the caller must not go on.
bool TForm22::refusePending(int page) {
    m_pages[page].grid->finishEditing();
    if (m_pages[page].model->state() == TableEditModel::State::Browse) return false;
    ui().message(pendingFirst);
    return true;
}

void TForm22::pageChanged(int page) {
    // setCurrentIndex below fires currentChanged again, and this flag ignores that call.
    if (m_switchingBack) return;
    const int left = m_currentPage;
    m_currentPage = page;
    // When a change left on page 2 fails to post, the tabs go back to page 2 with the change still
    // there.
    if (left == page || settlePending(left)) return;
    // The change of the page left behind did not post: back to it, so it can be corrected.
    m_switchingBack = true;
    m_tabs->setCurrentIndex(left);
    m_currentPage = left;
    m_switchingBack = false;
}

bool TForm22::post(int page) {
    Page& p = m_pages[page];
    TableEditModel* model = p.model;
    // A copy is needed because reopening the tables resets the model and its pending change.
    const TableEditModel::Pending pending = model->pending();
    if (pending.state == TableEditModel::State::Browse) return true;
    // Every typed value is checked against its column before anything is written.
    QStringList names;
    std::vector<Value> values;
    for (auto it = pending.changes.cbegin(); it != pending.changes.cend(); ++it) {
        const TableColumn* column = model->tableColumn(it.key());
        Value value;
        const QString refusal =
            column ? toColumnValue(*column, it.value(), &value)
                   : QStringLiteral("A(z) \"%1\" mező nem módosítható.").arg(it.key());
        if (!refusal.isEmpty()) {
            ui().message(refusal);
            // The grid's current cell moves to the refused column of the pending row.
            for (int c = 0; c < model->columnCount(); ++c) {
                if (model->fieldOf(c) == it.key())
                    p.grid->setCurrentIndex(model->index(pending.row, c));
            }
            ui().focus(p.grid);
            return false;
        }
        // column is non-null here, because a missing column always gives a refusal. Names and
        // values follow the changes map's key order.
        names << identifier(column->name);
        values.push_back(value);
    }
    const QString table = model->table().table;
    const QString key = identifier(model->keyColumn());
    const bool inserting = pending.state == TableEditModel::State::Insert;
    // A row opened for editing with nothing typed writes nothing and simply ends the change.
    if (!inserting && names.isEmpty()) {
        model->cancel();  // opened for editing and left as it was
        return true;
    }
    QString sql;
    if (inserting) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
        // With columns A and B on table T this gives INSERT INTO T ("A", "B") VALUES (?, ?)
        // RETURNING "ID_T". With no typed values, DEFAULT VALUES is used.
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")));
        // The new row's own key: on a server another desk may insert at the same moment.
        sql += QStringLiteral(" RETURNING %1").arg(key);
    } else {
        // Joining with " = ?, " gives "A" = ?, "B" = ?. The old key is appended last, for the
        // final marker of the WHERE clause.
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(table, names.join(QStringLiteral(" = ?, ")), key);
        values.push_back(pending.key);
    }
    Database& db = data().database();
    // An update keeps the edited row's key; an insert takes the key the database returns.
    Value postedKey = pending.key;
    bool written = false;
    int touched = 0;
    try {
        if (inserting) {
            std::unique_ptr<Cursor> inserted = db.open(sql, values);
            // written marks that the statement ran, so a later throw needs a rollback and a
            // reopen. Because the reopen resets the model, the typed change is put back with
            // restore.
            written = true;
            if (inserted->next()) postedKey = inserted->current(0);
            inserted->close();
        } else {
            // The count of updated rows; 0 means the row was deleted in the meantime.
            touched = db.execute(sql, values);
            written = true;
        }
        // At once: a later failure elsewhere must not take this change back with it.
        data().commit();
    } catch (const std::exception& e) {
        // A refused statement changes nothing by itself; a failed commit is taken back whole.
        // Either way the typed row stays in the grid to be corrected or cancelled.
        if (written) {
            guardQuietly(QStringLiteral("TForm22"), [this] { data().rollback(); });
            reopenTables(page, pending.key, pending.row);
            model->restore(pending);
        }
        ui().error(errorText(e));
        return false;
    }
    if (!inserting && touched == 0)
        ui().message(QStringLiteral("A módosított sort közben törölték, a módosítás elveszett."));
    // Reopening resets every model, which ends the pending change now that it is stored.
    reopenTables(page, postedKey, pending.row);
    return true;
}

void TForm22::reopenTables(int page, const Value& key, int row) {
    int rows[6];
    // The record numbers of all six queries are kept, because openTableViews reopens every one of
    // them.
    for (int i = 0; i < 6; ++i) rows[i] = m_pages[i].model->query().recNo();
    data().openTableViews();
    for (int i = 0; i < 6; ++i) {
        Query& q = m_pages[i].model->query();
        if (i == page && !key.isNull()) {
            // A changed row keeps its place and a new one comes last, where `row` points; only
            // otherwise is the table searched.
            const QString keyColumn = m_pages[i].model->keyColumn();
            // The cheap check comes first: the row at the old position with the same key. Only
            // then does locate search the whole table.
            q.moveTo(row);
            if (q.recNo() == row && q.text(keyColumn) == key.asText()) continue;
            if (q.locate(keyColumn, key.asText(), false, false)) continue;
        }
        const int target = i == page ? row : rows[i];
        // A record number of zero or less leaves the query where reopening put it.
        if (target <= 0) continue;
        q.moveTo(target);
        // Moving past the end, for example after the last row was deleted, lands on the last row.
        if (q.recNo() != target) q.last();  // the row is gone: the last one
    }
    updateEditing();
}

void TForm22::insertRow(int page) {
    Page& p = m_pages[page];
    if (!p.model->writable() || refusePending(page)) return;
    if (!p.model->startInsert()) return;
    const int row = p.model->pending().row;
    // The editor opens on the new row's first editable cell. With none, the grid only scrolls to
    // the end.
    for (int c = 0; c < p.model->columnCount(); ++c) {
        const QModelIndex cell = p.model->index(row, c);
        if (p.model->flags(cell) & Qt::ItemIsEditable) {
            p.grid->setCurrentIndex(cell);
            p.grid->setFocus();
            p.grid->edit(cell);
            return;
        }
    }
    p.grid->scrollToBottom();
}

void TForm22::editRow(int page) {
    Page& p = m_pages[page];
    // The grid's current row is used, or the query's record number when no cell is current.
    const int row =
        p.grid->currentIndex().isValid() ? p.grid->currentIndex().row() : p.model->query().recNo();
    if (!p.model->writable() || row < 0) return;
    // With the table writable, startEdit fails only because another row is pending.
    if (!p.model->startEdit(row)) {
        ui().message(pendingFirst);
        return;
    }
    QModelIndex cell = p.grid->currentIndex();
    // When the current cell cannot be edited, the first editable cell of the row is used instead.
    if (!cell.isValid() || !(p.model->flags(cell) & Qt::ItemIsEditable)) {
        for (int c = 0; c < p.model->columnCount() && !cell.isValid(); ++c) {
            if (p.model->flags(p.model->index(row, c)) & Qt::ItemIsEditable)
                cell = p.model->index(row, c);
        }
    }
    if (!cell.isValid()) return;
    p.grid->setCurrentIndex(cell);
    p.grid->setFocus();
    p.grid->edit(cell);
}

void TForm22::cancelRow(int page) {
    // The editor is dropped first, so its text is not committed into a change that no longer
    // exists.
    m_pages[page].grid->dropEditing();
    m_pages[page].model->cancel();
}

void TForm22::deleteRow(int page) {
    Page& p = m_pages[page];
    if (!p.model->writable()) return;
    p.grid->finishEditing();
    const TableEditModel::Pending pending = p.model->pending();
    if (pending.state == TableEditModel::State::Insert) {
        // The new row is not in the table yet: deleting it drops it.
        cancelRow(page);
        return;
    }
    Query& q = p.model->query();
    const int row = q.recNo();
    if (row < 0 || q.isEmpty()) return;
    // Deleting another row while one row is being changed is refused.
    if (pending.state == TableEditModel::State::Edit && pending.row != row) {
        ui().message(pendingFirst);
        return;
    }
    const QString keyColumn = p.model->keyColumn();
    const Value key = q.value(keyColumn);
    if (!ui().ask(QStringLiteral("Biztosan törli a(z) %1 tábla kijelölt sorát (%2 = %3)?")
                      .arg(p.model->table().table, keyColumn, key.asText())))
        return;
    // A change of the row being deleted is dropped before the DELETE runs.
    cancelRow(page);  // a change of the row being deleted goes with it
    bool written = false;
    try {
        data().database().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                      .arg(p.model->table().table, identifier(keyColumn)),
                                  {key});
        written = true;
        data().commit();
    } catch (const std::exception& e) {
        // A rollback and reopen are needed only when the DELETE itself ran and the commit failed.
        if (written) {
            guardQuietly(QStringLiteral("TForm22"), [this] { data().rollback(); });
            reopenTables(page, key, row);
        }
        ui().error(errorText(e));
        return;
    }
    // A null key makes reopenTables go by position, so the cursor lands on the row that took the
    // deleted one's place, or on the last row.
    reopenTables(page, Value(), row);
}

void TForm22::refresh(int page) {
    // Only this page's query is reopened, directly rather than through openTableViews, and its
    // position is restored the same way.
    if (refusePending(page)) return;
    Query& q = m_pages[page].model->query();
    const int row = q.recNo();
    q.close();
    q.open();
    if (row <= 0) return;
    q.moveTo(row);
    if (q.recNo() != row) q.last();
}
