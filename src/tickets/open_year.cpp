/*
 * A run.openYear of 0 skips the question; otherwise a differing year asks, showing the date and
 * the open year padded to four digits.
 */
#include "tickets/open_year.h"

#include "data/run_values.h"
#include "data/value.h"
#include "ui/ui_port.h"

bool documentDateFitsOpenYear(Ui& ui, const RunValues& run, const QDate& date) {
    if (run.openYear == 0 || date.year() == run.openYear) return true;
    return ui.askDefaultNo(
        QStringLiteral(
            "A felvásárlás dátuma (%1) nem a megnyitott év (%2) dátuma. Mégis ebbe az évbe "
            "rögzíti?")
            .arg(dateText(date))
            .arg(run.openYear, 4, 10, QLatin1Char('0')));
}
