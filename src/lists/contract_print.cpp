/*
 * Prints a contract for a chosen producer. The user picks the producer from the register list,
 * fills ten free-text fields, and Print copies each field into the report variable of the same
 * name before requesting FjSzerzodes. Only the producer's code is kept. The template reads the
 * producer from ZQ30's current row, so print reloads the register and locates the code when ZQ30
 * is closed or stands on another producer. Print does nothing until a producer has been chosen.
 */
#include "lists/contract_print.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/query.h"
#include "registers/producer_list.h"
#include "ui/report_request.h"
#include "ui/widgets.h"

namespace {
// caption labels the input and is its accessible name; unit fills the third grid column and is
// empty when there is none.
struct ContractField {
    const char* caption;
    const char* unit;
    const char* variable;  // also the input's name
};
// The order matters: print reads contractFields[i] for m_fields[i], and the constructor appends
// one input per entry in this order.
const ContractField contractFields[] = {
    {"Sorszám:", "", "v_szam"},
    {"Terület hrsz", "", "v_hrsz"},
    {"Terület nagysága", "", "v_ter"},
    {"Helyrevetett", "Ha", "v_helyre"},
    {"Palántázott", "Ha", "v_pal"},
    {"Szerződött mennyiség ", "t", "v_szmenny"},
    {"Fémzárolt vetőmag", "kg", "v_femz"},
    {"Telefon", "", "v_tel"},
    {"Év", "", "v_ev"},
    {"Teljesítési hat.idö", "", "v_that"},
};

QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    // In a dialog, an auto-default button becomes the default when it gets focus and takes Enter.
    // Turning that off leaves Enter to the navigation set up in the constructor.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TForm33::TForm33(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm33"), QStringLiteral("Szerzödés nyomtatás"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* producerBox = new QGroupBox(QStringLiteral("Őstermelő adatai:"), this);
    auto* producerRow = new QHBoxLayout(producerBox);
    auto* choose = makeButton(QStringLiteral("Őstermelő"), this);
    m_producer = new QLabel(producerBox);
    m_producer->setObjectName(QStringLiteral("producerData"));
    m_producer->setWordWrap(true);
    producerRow->addWidget(choose);
    producerRow->addWidget(m_producer, 1);
    layout->addWidget(producerBox);

    auto* grid = new QGridLayout;
    int row = 0;
    QList<QWidget*> order;
    for (const ContractField& f : contractFields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(f.variable));
        edit->setAccessibleName(QString::fromUtf8(f.caption));
        auto* label = new QLabel(QString::fromUtf8(f.caption), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(f.unit), this), row, 2);
        m_fields << edit;
        order << edit;
        ++row;
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* print = makeButton(QStringLiteral("Nyomtatás"), this);
    auto* cancel = makeButton(QStringLiteral("Mégsem"), this);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Print is the last stop of the Enter order, after the ten inputs; the producer and cancel
    // buttons are not in it.
    order << print;
    enableEnterNavigation(order);

    onClick(choose, [this] { chooseProducer(); });
    onClick(print, [this] { this->print(); });
    onClick(cancel, [this] { reject(); });
}

void TForm33::chooseProducer() {
    TForm4 list(app());
    // The choice is read from ZQ30's current row after the modal list returns. An inactive or
    // empty ZQ30 leaves the previous choice as it was.
    openModal(list);
    Query& producers = data().query("ZQ30");
    if (!producers.active() || producers.isEmpty()) return;
    m_producerCode = producers.text(QStringLiteral("O_KOD"));
    // Shows the name on its own line, then the postal code, place and street.
    m_producer->setText(producers.text(QStringLiteral("O_NEV")) + '\n' +
                        producers.text(QStringLiteral("O_IRSZAM")) + ' ' +
                        producers.text(QStringLiteral("O_HELYSEGNEV")) + ' ' +
                        producers.text(QStringLiteral("O_UTCA")));
}

void TForm33::print() {
    if (m_producerCode.isEmpty()) return;
    // The template reads the producer from ZQ30; the list may have moved since the choice.
    Query& producers = data().query("ZQ30");
    // Only when ZQ30 is closed or on another code is the register reloaded and the kept code
    // located. An unchanged current row is used as it stands.
    if (!producers.active() || producers.text(QStringLiteral("O_KOD")) != m_producerCode) {
        TForm4::reload(app());
        producers.locate(QStringLiteral("O_KOD"), m_producerCode, false, false);
    }
    openCurrentBuyer(app());  // the buyer's side of the contract
    QVariantMap& v = data().reportVariables();
    for (int i = 0; i < m_fields.size(); ++i) {
        // Each input's text goes in as typed, with no check; an empty input gives an empty string.
        v[QString::fromLatin1(contractFields[i].variable)] = m_fields.at(i)->text();
    }
    reportRequest(app(), ReportComponent::frNyomtat, QStringLiteral("FjSzerzodes.frf"), false);
}
