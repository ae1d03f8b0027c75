#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <span>
#include <utility>

#include "tickets/ticket_amounts.h"
#include "tickets/ticket_recheck.h"
#include "tickets/ticket_rows.h"
#include "ui/screen.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QVBoxLayout;

// Ticket entry "Felvásárlási jegy bevitel": a new purchase ticket, or a change of an unprinted
// one; the producer is chosen from the producer list and the lines are written by the line entry.
class TForm9 : public Screen {
    Q_OBJECT
public:
    explicit TForm9(App& app, QWidget* parent = nullptr);

    // Modify mode: copies the selected ticket (current row of ZQ10) into the fields before the
    // screen is shown.
    void fill();

    // What the line entry takes from the open ticket.
    QString documentNumber() const;
    QString producerCode() const;
    QString weightDeductionPercent() const;  // "Súlylevon.%"

    // Modify mode, inside a write's transaction: the saved header read again with a row lock and
    // compared with what fill() loaded. None for a new ticket.
    TicketChange recheckHeader();
    // Modify mode, inside a write that changed the ticket's lines: the header's amounts follow
    // them in the same transaction, and the header so written is what this entry expects to find
    // once that write is committed. Nothing for a new ticket.
    void settleSavedAmounts();

    QLineEdit* field(const QString& name) const { return m_fields.value(name); }
    QCheckBox* transferBox() const { return m_transfer; }
    QCheckBox* statementSwitch() const { return m_statementSwitch; }
    QPushButton* producerButton() const { return m_producerButton; }
    // The amounts last computed (empty payable while a percentage is not a number).
    const TicketAmounts& amounts() const { return m_amounts; }

protected:
    void onShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closed without saving: the number held since opening is given back.
    void done(int result) override;
    // "Mégsem", Escape or the window's close: a new ticket with lines saved asks first.
    void reject() override;

private:
    // The buttons the layout makes and the wiring connects.
    struct EntryButtons {
        QPushButton* addLine = nullptr;
        QPushButton* changeLine = nullptr;
        QPushButton* deleteLine = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
    };
    void layoutHeader(QWidget* page, QVBoxLayout* pageLayout);
    void addProducerRow(QWidget* page, QGridLayout* grid, int row);
    void addHiddenFields(QWidget* page);
    void layoutAmounts(QWidget* page, QVBoxLayout* pageLayout);
    void addAmountDisplays(QWidget* page, QGridLayout* amounts, int row,
                           std::span<const std::pair<const char*, const char*>> displays);
    EntryButtons layoutLines(QWidget* page, QVBoxLayout* pageLayout);
    void layoutProducerTab(QTabWidget* tabs);
    void layoutDialogButtons(QVBoxLayout* layout, EntryButtons& buttons);
    void wire(const EntryButtons& buttons);
    void showProducerDisplays();

    bool newMode();
    QString m_heldNumber;  // the number this new entry holds until it is saved or closed
    // The highest ID of the lines a cancelled entry had left under the new number, deleted when
    // this entry opened; 0 when there were none.
    int m_leftoverLinesUpTo = 0;
    // Deletes the leftover lines and commits (`deleted`: the highest ID deleted, 0 for none);
    // false, rolled back, when that fails.
    bool deleteLeftoverLines(int& deleted);
    void applyOptionalFields();
    void startNewTicket(const QString& number);
    void openLines();
    bool dropLeftoverLines();
    int unsavedTicketLines();
    void openProducer();
    void reloadSums();
    void refreshViews();
    void showAmounts();
    void recompute();
    void chooseProducer(bool withMouse);
    void applyPaymentDateRule(bool transferHalfOnly);
    void statementClicked();
    void addLine();
    void changeLine();
    // After a line entry closed: takes the header its committed write settled.
    void lineEntryClosed(const QDialog& line);
    void deleteLine();
    void save();
    bool checksPass();
    bool refuse(const QString& message, QWidget* focus);
    bool refuseProducer(const QString& message);
    bool writeNew();
    bool writeChange();
    // Inside a save's transaction: locks the named producer against another desk's deletion
    // until the commit; throws WriteRefused when it is gone.
    void refuseIfProducerGone();
    // What another desk did to the saved ticket since fill(), as the numbered refusal; "" when
    // nothing.
    QString changeRefusal();
    // The header as the fields hold it now, for the insert or the update.
    TicketHeader enteredHeader();

    QMap<QString, QLineEdit*> m_fields;  // by column or widget name
    QMap<QString, QLabel*> m_labels;     // labels of the optional fields, by field name
    QMap<QString, QLabel*> m_displays;   // amount and producer displays, by name
    QCheckBox* m_transfer = nullptr;
    QCheckBox* m_statementSwitch = nullptr;
    QPushButton* m_producerButton = nullptr;
    QTableView* m_lineGrid = nullptr;
    bool m_producerMouse = false;

    // Sums of the ticket's lines and of the producer's tickets, as last read.
    double m_far = 0;
    double m_kfelar = 0;
    double m_var = 0;
    TicketAmounts m_amounts;
    bool m_amountsValid = false;

    // Modify mode: the saved header as fill() loaded it.
    qint64 m_loadedId = 0;
    QStringList m_loadedHeader;
    // The header as the last line write settled it, taken as loaded once that write commits.
    QStringList m_settledHeader;
};
