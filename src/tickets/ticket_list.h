#pragma once

#include <QString>

#include "ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QueryModel;

// Ticket list "Felvásárlási jegy": the current buyer's tickets and voiding documents; its current
// row (ZQ10) is the ticket that new, modify, view, print and void work on.
class TForm8 : public Screen {
    Q_OBJECT
public:
    explicit TForm8(App& app, QWidget* parent = nullptr);

    // Opens the list statement on ZQ10 with one of the fixed sort clauses.
    static void openList(App& app, const QString& orderBy = QStringLiteral("f_Bszam"));
    // The reload after a save: number order, positioned on the last saved ticket number.
    static void reload(App& app);
    static void locateLastSaved(App& app);

    QString orderLabel() const;
    void setOrderLabel(const QString& text);

protected:
    void onShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The buttons the layout makes and the wiring connects, besides "Módosít" and
    // "Érvénytelenit", which the screen keeps.
    struct ListButtons {
        QPushButton* add = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* view = nullptr;
        QPushButton* print = nullptr;
    };
    void layoutHeader(QVBoxLayout* layout);
    void layoutListPage();
    void layoutLinesPage();
    void layoutProducerPage();
    QPushButton* layoutSearch(QVBoxLayout* layout);
    ListButtons layoutButtons(QVBoxLayout* layout);
    void wire(QPushButton* find, const ListButtons& buttons);

    void sortByColumn(int column);
    void search();
    void tabChanged();
    void newTicket();
    // The selected ticket as the database holds it now: another desk may have printed, voided or
    // changed it since the list was read. The list is read again when it differs; false, after
    // telling, when the ticket is gone.
    bool refreshSelected();
    void modifyTicket();
    void openForModify();
    void output(const QString& mode);
    void voidTicket();
    void showHeader();
    void showProducer();

    QTabWidget* m_tabs = nullptr;
    QLabel* m_order = nullptr;
    QTableView* m_grid = nullptr;
    QueryModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_void = nullptr;
    QList<QLabel*> m_headerValues;    // named by their ZQ10 column
    QList<QLabel*> m_producerValues;  // named by their ZQ31 column
    bool m_listJustOpened = false;
};
