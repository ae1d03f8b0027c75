/*
 * Single-line label that asks for no more width than about forty average characters. It draws its
 * text cut with a trailing ellipsis to fit its contents rectangle. While no tool tip has been set,
 * hovering shows the whole text as a tool tip only when the text is cut.
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {
// Width cap of the size hint: with an average character width of 7 px, the hint is at most 280 px.
constexpr int widestHintInCharacters = 40;
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Plain text matches paintEvent, which draws text() as characters, so markup is never
    // interpreted.
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    const int cap = fontMetrics().averageCharWidth() * widestHintInCharacters;
    return {std::min(whole.width(), cap), whole.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::elided() const {
    // Uses the same measure and width that paintEvent elides against, so this result agrees with
    // what is drawn.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    painter.drawText(box, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

bool ElidedLabel::event(QEvent* event) {
    // An explicitly set tool tip is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (elided()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            // Hides a tool tip still showing from when the text was cut; the event is consumed
            // either way.
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}
