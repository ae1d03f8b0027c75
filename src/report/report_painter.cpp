/*
 * Paints a laid-out report model, positioned in millimetres, onto a PDF file or a printer. Item
 * rectangles are converted to paint units and paintPage scales the painter from those units to
 * device pixels, so geometry and font sizes do not depend on device resolution. writePdf sets the
 * page layout from the model's first page and writes through a save file. printPages uses the
 * printer as configured, prints full page and limits itself to any page range chosen.
 */
#include "report/report_painter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <cmath>

#include "report/report_data.h"

namespace {

// Each coordinate and size is multiplied by paintUnitsPerMm.
QRectF units(const QRectF& mm) {
    return {mm.x() * paintUnitsPerMm, mm.y() * paintUnitsPerMm, mm.width() * paintUnitsPerMm,
            mm.height() * paintUnitsPerMm};
}

// The width is in millimetres; flat caps stop a line from reaching past its end points by half the
// pen width.
QPen linePen(double widthMm) {
    QPen pen(Qt::black, widthMm * paintUnitsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintText(QPainter& painter, const PageItem& item, const PageStyle& style) {
    const QRectF box = units(item.rectMm);
    if (!item.text.isEmpty()) {
        painter.setFont(reportFont(style));
        painter.setPen(Qt::black);
        // Padding is applied left and right only; vertical placement is left to the alignment
        // flags.
        const double pad = textPaddingMm * paintUnitsPerMm;
        int flags = style.alignment;
        if (style.wordWrap) flags |= Qt::TextWordWrap;
        painter.drawText(box.adjusted(pad, 0, -pad, 0), flags, item.text);
    }
    // frame is a bit set of sides; each set side is drawn on the unpadded box.
    if (style.frame == 0) return;
    painter.setPen(linePen(style.lineWidthMm));
    if (style.frame & PageItem::Left) painter.drawLine(box.topLeft(), box.bottomLeft());
    if (style.frame & PageItem::Top) painter.drawLine(box.topLeft(), box.topRight());
    if (style.frame & PageItem::Right) painter.drawLine(box.topRight(), box.bottomRight());
    if (style.frame & PageItem::Bottom) painter.drawLine(box.bottomLeft(), box.bottomRight());
}

QPageLayout pageLayoutOf(const PageModel& model) {
    // The first page's size sets the layout for the whole document; an empty model falls back to
    // 210 × 297 mm portrait.
    const QSizeF size = model.pages.isEmpty() ? QSizeF(210, 297) : model.pages.first().sizeMm;
    // QPageSize takes the portrait size and the orientation separately: 297 × 210, for example,
    // becomes a 210 × 297 page in landscape.
    const QSizeF portrait(std::min(size.width(), size.height()),
                          std::max(size.width(), size.height()));
    // Zero margins, so the model's millimetre positions map straight onto the paper.
    return QPageLayout(
        QPageSize(portrait, QPageSize::Millimeter),
        size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

QFont reportFont(const PageStyle& style) {
    QFont font(style.fontFamily);
    // Points to hundredths of a millimetre: 1 pt = 25.4 / 72 mm.
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(style.fontSizePt * 25.4 / 72 * paintUnitsPerMm))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // No hinting, so glyphs are not fitted to a pixel grid that, under the painter's scale, is not
    // the device's.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintPage(QPainter& painter, const PageModel& model, const Page& page,
               double devicePixelsPerMm, QPointF origin) {
    // save and restore keep the translate and scale local, so painting page after page on one
    // painter does not compound them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(origin);
    // Each paint unit becomes devicePixelsPerMm / paintUnitsPerMm device pixels; at 600 dpi
    // devicePixelsPerMm is 600 / 25.4 ≈ 23.6.
    painter.scale(devicePixelsPerMm / paintUnitsPerMm, devicePixelsPerMm / paintUnitsPerMm);
    painter.setBrush(Qt::NoBrush);
    for (const PageItem& item : page.items) {
        const PageStyle& style = model.style(item);
        switch (item.kind) {
            case PageItem::Kind::Text:
                paintText(painter, item, style);
                break;
            case PageItem::Kind::Line:
                painter.setPen(linePen(style.lineWidthMm));
                // A line runs from the rectangle's top-left to its bottom-right corner, so a
                // horizontal line has a rectangle of zero height.
                painter.drawLine(units(item.rectMm).topLeft(), units(item.rectMm).bottomRight());
                break;
            case PageItem::Kind::Rect:
                painter.setPen(linePen(style.lineWidthMm));
                painter.drawRect(units(item.rectMm));
                break;
        }
    }
    painter.restore();
}

void applyPageLayout(QPagedPaintDevice& device, const PageModel& model) {
    device.setPageLayout(pageLayoutOf(model));
}

void writePdf(const PageModel& model, const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    // A report holds personal data: the PDF is the owner's alone, or keeps the mode of the file
    // it replaces.
    const QFileInfo existing(fileName);
    // An existing file's permissions carry over; a new file gets owner read and write only.
    const QFileDevice::Permissions mode = existing.isFile()
                                              ? existing.permissions()
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any earlier file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ReportError(
            QStringLiteral("A(z) \"%1\" fájl nem írható. %2").arg(shown, file.errorString()));
    }
    file.setPermissions(mode);
    {
        // Writer and painter live in this block, so the PDF is finished before the save file is
        // committed.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Termaro"));
        pdf.setTitle(model.title);
        applyPageLayout(pdf, model);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            throw ReportError(QStringLiteral("A(z) \"%1\" PDF fájl nem készíthető el.").arg(shown));
        }
        const double pixelsPerMm = pdf.resolution() / 25.4;
        for (qsizetype i = 0; i < model.pages.size(); ++i) {
            if (i > 0) pdf.newPage();
            paintPage(painter, model, model.pages.at(i), pixelsPerMm);
        }
        painter.end();
    }
    if (!file.commit()) {
        throw ReportError(
            QStringLiteral("A(z) \"%1\" fájl nem írható. %2").arg(shown, file.errorString()));
    }
}

void printPages(const PageModel& model, QPrinter& printer) {
    printer.setFullPage(true);
    int from = 1;
    int to = static_cast<int>(model.pages.size());
    // A page range only narrows the pages: a range of 2–9 on a 5-page model prints 2 to 5, and a
    // zero toPage means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(from, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // An empty model, or a range starting after the last page, prints nothing and never begins a
    // print job.
    if (from > to) return;
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("A nyomtatás nem indítható el."));
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int page = from; page <= to; ++page) {
        if (page > from) printer.newPage();
        // Printer pages count from 1, model pages from 0.
        paintPage(painter, model, model.pages.at(page - 1), pixelsPerMm);
    }
    painter.end();
}
