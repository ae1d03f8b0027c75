#pragma once

#include "declaration/declaration_export.h"
#include "ui/screen.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "NAV 2308M adat importnak a létrehozása": the monthly declaration import files on the form of
// the declared year, the group import list, the form XML and the declaration list of the
// current buyer.
class TForm11 : public Screen {
    Q_OBJECT
public:
    explicit TForm11(App& app, QWidget* parent = nullptr);

    // "OK" and leaving the to-date: a period of one calendar month, from not after to.
    bool checkPeriod(const QString& message);
    void collect();  // "Kigyüjtés"
    void print();    // "Nyomtatás"

protected:
    void onShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void periodChanged();
    // The texts that name the form follow the period's year.
    void showForm(const QString& form);
    QString fromText() const;
    QString toText() const;

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_folder = nullptr;
    QLabel* m_heading = nullptr;      // names the form
    QLabel* m_fileExample = nullptr;  // an import file's name
    QLabel* m_formFiles = nullptr;    // the files of the period, then of the last run
    QTableView* m_grid = nullptr;
    QPushButton* m_collect = nullptr;
    QPushButton* m_print = nullptr;

    declaration::AmountColumn m_column = declaration::AmountColumn::Payable;
    QString m_periodFrom;  // the period of the last check
    QString m_periodTo;
    QString m_total;  // the total text of the last collection
};
