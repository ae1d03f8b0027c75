#pragma once

#include "ui/screen.h"

class QComboBox;
class QPushButton;

// Buyer selection "Átvevö kiválasztása": picks the buyer the run works for.
class TForm18 : public Screen {
    Q_OBJECT
public:
    explicit TForm18(App& app, QWidget* parent = nullptr);

    QComboBox* buyerList() const { return m_list; }
    // The new-buyer screen opens as soon as this screen shows (a database without a buyer).
    void openNewBuyerOnShow() { m_newBuyerOnShow = true; }

public Q_SLOTS:
    // Applies the current row of ZQ60 as the chosen buyer: run values, menu and titles.
    void applyChoice();

protected:
    void onShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    // "Új átvevő…": registers a buyer, chooses it and opens the year opening for its numbering.
    void addBuyer();
    QComboBox* m_list;
    bool m_newBuyerOnShow = false;
};
