/*
 * Runs ticket output under the UI guard, returning whether it was shown, and opens the voiding
 * screen modally.
 */
#include "tickets/ticket_hooks.h"

#include "tickets/ticket_output.h"
#include "tickets/voiding.h"
#include "ui/app.h"
#include "ui/guard.h"

bool runTicketOutput(App& app, QWidget*) {
    bool shown = false;
    guard(app.ui(), [&] { shown = outputTicket(app); });
    return shown;
}

void openVoidingScreen(App& app, QWidget* parent) {
    TForm39 screen(app, parent);
    app.ui().showModal(screen);
}
