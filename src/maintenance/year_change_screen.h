#pragma once

#include <QList>

#include "maintenance/year_change.h"
#include "ui/screen.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// New year "Új év nyitása": shows what the new year takes over from the open one, asks each
// buyer's start number, then backs up the closing year and opens the new one.
class TForm46 : public Screen {
    Q_OBJECT
public:
    explicit TForm46(App& app, QWidget* parent = nullptr);

    // The start number field of a buyer (named "start_" + its code).
    QLineEdit* startField(const QString& buyerCode) const;

protected:
    void onShow() override;

private:
    void run();

    YearChangePlan m_plan;
    QLabel* m_years = nullptr;
    QLabel* m_carried = nullptr;
    QWidget* m_startsBox = nullptr;
    QList<QLineEdit*> m_starts;
    QLabel* m_step = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
