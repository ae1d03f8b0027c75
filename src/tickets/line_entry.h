#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "tickets/ticket_recheck.h"
#include "ui/screen.h"

class QLabel;
class QLineEdit;

// What the line entry takes from the ticket open on the ticket entry screen, read when needed.
struct TicketContext {
    std::function<QString()> documentNumber;
    std::function<QString()> producerCode;
    std::function<QString()>
        weightDeductionPercent;  // "Súlylevon.%", read when the line is written
    // A saved ticket's header read again, locked, inside the line's write (none: not checked).
    std::function<TicketChange()> recheck = {};
    // Inside the line's write, after it: a saved ticket's header amounts follow its lines, so
    // they are committed together (none: a ticket not saved yet).
    std::function<void()> settleAmounts = {};
};

// Line entry "Felvásárlási jegy tételsor": adds a line to the open ticket or changes its current
// line (ZQ20), writing and committing it at once; a saved ticket's header amounts are committed
// with it.
class TForm10 : public Screen {
    Q_OBJECT
public:
    // Opened from the ticket entry screen as parent, it takes that ticket; else see setTicket().
    explicit TForm10(App& app, QWidget* parent = nullptr);

    void setTicket(TicketContext ticket) { m_ticket = std::move(ticket); }

    // Change mode: copies the current line of ZQ20 into the fields before the screen is shown;
    // false (after "Hiba101") when that fails and the screen is not to be shown. The line as
    // loaded here is what the save expects to find stored.
    bool fill();

    QLineEdit* field(const QString& name) const { return m_fields.value(name); }

protected:
    void onShow() override;

private:
    bool addMode();
    void chooseProduct();
    void save();
    bool refuse(const QString& message, QLineEdit* field);
    void reloadLines(const QString& lineId);
    // Throws WriteRefused naming what another desk did to the saved ticket meanwhile.
    void refuseIfChanged(TicketChange change);
    // Change mode, inside the write: the line read again with a row lock; throws WriteRefused
    // naming the line when another desk changed or deleted it since fill().
    void refuseIfLineChanged(const QString& lineId);

    TicketContext m_ticket;
    // Change mode: the stored line as fill() loaded it, and its name for a refusal.
    QStringList m_loadedLine;
    QString m_loadedName;
    QMap<QString, QLineEdit*> m_fields;
    QLabel* m_itemLabel = nullptr;
};
