#include "registers/buyer_selection.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/buyer_choice.h"
#include "data/version.h"
#include "registers/new_buyer.h"

namespace {
// A drop-down list that says when its list closes, picked or not.
class BuyerList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onClosed;
    void hidePopup() override {
        QComboBox::hidePopup();
        if (onClosed) onClosed();
    }
};
}  // namespace

TForm18::TForm18(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm18"), QStringLiteral("Átvevö kiválasztása"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* list = new BuyerList(this);
    list->onClosed = [this] { guard(ui(), [this] { applyChoice(); }); };
    m_list = list;
    m_list->setObjectName(QStringLiteral("buyerList"));
    m_list->setToolTip(QStringLiteral("Kurzorral léptesse a kiválasztandó átvevőre"));
    m_list->setMinimumWidth(420);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Kiválaszt"), this);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    auto* add = new QPushButton(QStringLiteral("Új átvevő…"), this);
    add->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    onClick(choose, [this] { accept(); });
    onClick(cancel, [this] { reject(); });
    onClick(add, [this] { addBuyer(); });

    // Picking a name makes its row current; closing the list or leaving it applies the choice.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) {
        guard(ui(), [&] {
            Query& q = data().query("ZQ60");
            if (q.active() && index >= 0) q.moveTo(index);
        });
    });
    // A choice in the popup list: the list hides before the pick lands, so its closing alone
    // would apply the row that was current before.
    connect(m_list, &QComboBox::activated, this,
            [this] { guard(ui(), [this] { applyChoice(); }); });
    m_list->installEventFilter(this);
    setFocusProxy(m_list);
}

bool TForm18::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::FocusOut)
        guard(ui(), [this] { applyChoice(); });
    return Screen::eventFilter(watched, event);
}

void TForm18::onShow() {
    Query& q = data().query("ZQ60");
    q.reopen(QStringLiteral("SELECT * FROM atvevo"));
    q.last();
    run().buyerCode = q.text("V_AKOD");
    run().defaultStatement = q.text("v_nyilatk");
    run().printVariant = printVariantOf(q.text("v_verzio"));
    fillList();
    m_list->setFocus();
    if (m_newBuyerOnShow) {
        m_newBuyerOnShow = false;
        // Once this screen is up: a choice made there closes it, which must not happen while it
        // is still being shown.
        QMetaObject::invokeMethod(
            this, [this] { guard(ui(), [this] { addBuyer(); }); }, Qt::QueuedConnection);
    }
}

void TForm18::fillList() {
    Query& q = data().query("ZQ60");
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (int row = 0; row < q.rowCount(); ++row)
        m_list->addItem(q.valueAt(row, q.fieldIndex("V_NEVE")).asText());
    m_list->setCurrentIndex(q.recNo());
}

void TForm18::addBuyer() {
    TForm45 screen(app(), this);
    if (openModal(screen) != QDialog::Accepted || screen.savedCode().isEmpty()) return;
    Query& q = data().query("ZQ60");
    q.reopen(QStringLiteral("SELECT * FROM atvevo"));
    q.locate(QStringLiteral("V_AKOD"), screen.savedCode(), false, false);
    fillList();
    applyChoice();
    // A new buyer's tickets are numbered from the start number the year opening sets.
    app().openScreen(QStringLiteral("TForm38"));
    accept();
}

void TForm18::applyChoice() {
    Query& q = data().query("ZQ60");
    // An empty buyer table leaves nothing to choose: the menu stays locked.
    if (!q.active() || q.rowCount() == 0) return;
    if (!chooseBuyer(data(), run(), q.text("V_AKOD"))) return;
    app().buyerChosen();
    setWindowTitle(
        withOpenYear(buyerTitle(run().captionPrefix, q.text("v_Neve"), run().versionText), run()));
}
