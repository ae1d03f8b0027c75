/*
 * A dialog for opening a new year. onShow builds a plan with planYearChange, shows the counts that
 * will be carried over and where the backup goes, and makes one start-number field per buyer in
 * the plan's order. run copies the checked field texts back into the plan by index, checks
 * yearChangeRefusal again, then calls changeYear with a callback that moves the step label and
 * progress bar. On AppError the dialog stays open and can be run again; on success it shows the
 * done text and accepts. m_starts and m_plan.starts are parallel lists, so they must stay in the
 * same order.
 */
#include "maintenance/year_change_screen.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "data/errors.h"
#include "tickets/numbering.h"
#include "ui/widgets.h"

TForm46::TForm46(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm46"), QStringLiteral("Új év nyitása"), parent) {
    auto* layout = new QVBoxLayout(this);
    m_years = new QLabel(this);
    m_years->setObjectName(QStringLiteral("years"));
    layout->addWidget(m_years);
    m_carried = new QLabel(this);
    m_carried->setObjectName(QStringLiteral("carried"));
    m_carried->setWordWrap(true);
    m_carried->setMinimumWidth(620);
    layout->addWidget(m_carried);

    auto* starts = new QGroupBox(QStringLiteral("Kezdő bizonylatszám az új évben (8 számjegy, "
                                                "nem kezdődhet nullával)"),
                                 this);
    m_startsBox = starts;
    // The form layout belongs to the group box. onShow gets it back through m_startsBox->layout(),
    // and its static_cast depends on this being a QFormLayout.
    new QFormLayout(starts);
    layout->addWidget(starts);

    m_step = new QLabel(this);
    m_step->setObjectName(QStringLiteral("step"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Backup is 0 and Open is 5, so the range is 0..6. The callback sets the bar to a step's index
    // as that step starts, so during Open it shows 5 of 6; only the success path fills it to 6.
    m_progress->setRange(0, static_cast<int>(YearChangeStep::Open) + 1);
    m_progress->setValue(0);
    layout->addWidget(m_step);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    // Enter moves between fields through enableEnterNavigation, so no button should take Enter as
    // its default.
    for (QPushButton* b : {m_ok, m_cancel}) b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    onClick(m_ok, [this] { run(); });
    onClick(m_cancel, [this] { reject(); });
}

// Returns null for a code without a field, including before the first onShow, since onShow names
// the fields.
QLineEdit* TForm46::startField(const QString& buyerCode) const {
    return findChild<QLineEdit*>(QStringLiteral("start_") + buyerCode);
}

void TForm46::onShow() {
    // The plan is read afresh on each showing, so counts and proposals follow the database as it
    // is now, and numbers typed during an earlier showing are lost.
    m_plan = planYearChange(app());
    m_years->setText(QStringLiteral("Megnyitott év: %1.    Új év: %2.")
                         .arg(m_plan.openYear)
                         .arg(m_plan.newYear));
    m_carried->setText(
        QStringLiteral("Átkerül az új évbe (minden sor, minden adat): %1 átvevő, %2 őstermelő, "
                       "%3 termék.\nNem kerül át: a felvásárlási jegyek és soraik, a sztornó "
                       "bizonylatok, a sorszámfoglalások és az adóhatósági kigyűjtés; ezek a(z) "
                       "%4. év adatbázisában (%5) maradnak, az Év választása menüpontban "
                       "megnyithatók.\nElőtte a program mentést készít a(z) %4. évről ide: %6")
            .arg(m_plan.buyers)
            .arg(m_plan.producers)
            .arg(m_plan.products)
            .arg(m_plan.openYear)
            .arg(m_plan.closingYearName, QDir::toNativeSeparators(yearChangeBackupFolder())));
    // QFormLayout::removeRow deletes the row's label and field, so the previous showing's line
    // edits are destroyed before the list of them is cleared.
    auto* form = static_cast<QFormLayout*>(m_startsBox->layout());
    while (form->rowCount() > 0) form->removeRow(0);
    m_starts.clear();
    QList<QWidget*> order;
    for (const BuyerStart& start : m_plan.starts) {
        auto* field = new QLineEdit(start.proposed, m_startsBox);
        field->setObjectName(QStringLiteral("start_") + start.code);
        // Eight digits at most, and only digit keys, limit what can be typed; startNumberRefusal
        // in run still checks the whole text.
        field->setMaxLength(8);
        acceptOnly(field, digitKeys);
        field->setToolTip(start.current.isEmpty()
                              ? QStringLiteral("Eddig nem volt sorszáma.")
                              : QStringLiteral("Az utolsó kiadott sorszám: %1").arg(start.current));
        // The buyer's name is cut to 40 characters so long names do not widen the form.
        form->addRow(QStringLiteral("%1 %2 (eddig: %3)")
                         .arg(start.code, start.name.left(40),
                              start.current.isEmpty() ? QStringLiteral("-") : start.current),
                     field);
        m_starts.append(field);
        order.append(field);
    }
    // The Enter order ends on OK, so Enter in the last buyer's field moves to OK.
    order.append(m_ok);
    enableEnterNavigation(order);
    // Said at once, and again by "OK": the user may mend the cause (another desk leaving)
    // meanwhile.
    m_step->setText(yearChangeRefusal(app(), m_plan));
    if (!m_starts.isEmpty()) m_starts.first()->setFocus();
    // The buyers' rows arrive here and show once the event loop runs: the window grows to hold
    // them then.
    QTimer::singleShot(0, this, [this] { adjustSize(); });
}

void TForm46::run() {
    // Index i fits both lists because onShow appended the fields in the plan's order. The first
    // bad field stops the loop; fields before it are already copied into the plan, and the next OK
    // copies them again.
    for (int i = 0; i < m_starts.size(); ++i) {
        const QString text = m_starts[i]->text();
        if (const QString refusal = startNumberRefusal(text); !refusal.isEmpty()) {
            ui().message(refusal);
            ui().focus(m_starts[i]);
            return;
        }
        m_plan.starts[i].proposed = text;
    }
    // Checked again because conditions such as another desk being attached may have changed since
    // onShow.
    if (const QString refusal = yearChangeRefusal(app(), m_plan); !refusal.isEmpty()) {
        ui().message(refusal);
        return;
    }
    // Both buttons stay off while the change runs. processEvents in the callback repaints the
    // window but holds back user input.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    try {
        changeYear(app(), m_plan, [this](YearChangeStep step) {
            m_step->setText(yearChangeStepText(step));
            m_progress->setValue(static_cast<int>(step));
            // The steps take seconds: the window shows which one runs, input waits.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const AppError& e) {
        // After a failure the dialog returns to its idle look. The plan keeps the typed start
        // numbers, so OK can be pressed again.
        m_step->setText({});
        m_progress->setValue(0);
        m_ok->setEnabled(true);
        m_cancel->setEnabled(true);
        ui().message(e.text());
        return;
    }
    // The bar only reaches its maximum, one past Open, here, once changeYear has returned.
    m_progress->setValue(m_progress->maximum());
    ui().message(yearChangeDoneText(app(), m_plan));
    accept();
}
