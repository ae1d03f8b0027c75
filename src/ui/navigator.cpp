/*
 * A row of auto-raised tool buttons over a query. The four move buttons call the matching Query
 * step through a member-function pointer, inside guard(), and then emit moved(). In Editing mode
 * six more buttons are added whose clicks are only re-emitted as signals for the owner to handle.
 * The buttons are named ("first", "insert" and so on) and can be found by those names.
 */
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "data/query.h"
#include "ui/guard.h"

Navigator::Navigator(Query& query, Ui& ui, Buttons buttons, QWidget* parent)
    : QWidget(parent), m_query(query), m_ui(ui) {
    setObjectName(QStringLiteral("navigator"));
    auto* layout = new QHBoxLayout(this);
    // Without margins the navigator sits flush with the widgets beside it in the caller's layout.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // step is a pointer to a Query member function; for example &Query::next is called as
    // (m_query.*step)().
    const auto move = [this](const QString& name, const QString& text, const QString& hint,
                             void (Query::*step)()) {
        QToolButton* b = addButton(name, text, hint);
        connect(b, &QToolButton::clicked, this, [this, step] {
            // guard() runs the inner lambda before it returns, so the by-reference capture is used
            // only while the click is being handled.
            guard(m_ui, [&] {
                // An inactive query does not move, yet moved() is still emitted. An exception from
                // the step skips moved() and goes to the error display.
                if (m_query.active()) (m_query.*step)();
                Q_EMIT moved();
            });
        });
    };
    move(QStringLiteral("first"), QStringLiteral("|◀"), QStringLiteral("Első"), &Query::first);
    move(QStringLiteral("prior"), QStringLiteral("◀"), QStringLiteral("Előző"), &Query::prior);
    move(QStringLiteral("next"), QStringLiteral("▶"), QStringLiteral("Következő"), &Query::next);
    move(QStringLiteral("last"), QStringLiteral("▶|"), QStringLiteral("Utolsó"), &Query::last);
    if (buttons == Buttons::Editing) {
        connect(addButton(QStringLiteral("insert"), QStringLiteral("+"), QStringLiteral("Új sor")),
                &QToolButton::clicked, this, &Navigator::insertClicked);
        connect(addButton(QStringLiteral("delete"), QStringLiteral("−"), QStringLiteral("Törlés")),
                &QToolButton::clicked, this, &Navigator::deleteClicked);
        connect(
            addButton(QStringLiteral("edit"), QStringLiteral("▲"), QStringLiteral("Szerkesztés")),
            &QToolButton::clicked, this, &Navigator::editClicked);
        connect(addButton(QStringLiteral("post"), QStringLiteral("✓"), QStringLiteral("Rögzítés")),
                &QToolButton::clicked, this, &Navigator::postClicked);
        connect(addButton(QStringLiteral("cancel"), QStringLiteral("✗"), QStringLiteral("Elvetés")),
                &QToolButton::clicked, this, &Navigator::cancelClicked);
        connect(
            addButton(QStringLiteral("refresh"), QStringLiteral("↻"), QStringLiteral("Frissítés")),
            &QToolButton::clicked, this, &Navigator::refreshClicked);
    }
    // The stretch after the buttons keeps them packed to the left.
    layout->addStretch();
}

QToolButton* Navigator::addButton(const QString& name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // layout() is the QHBoxLayout created in the constructor, so addButton works only after that
    // layout exists.
    layout()->addWidget(b);
    return b;
}
