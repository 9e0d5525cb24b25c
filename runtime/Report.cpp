#include "runtime/Report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/HeldWindow.h"
#include "runtime/FileReplace.h"
#include "runtime/Process.h"
#include "runtime/WindowManager.h"

namespace vrt {

namespace {
Report::PreviewRunner g_previewRunner;

// Texts are measured at print resolution so a wrapped field takes the same lines on paper
// as it did when the band was laid out.
const QPaintDevice& measuringDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        i.setDotsPerMeterX(47244); // 1200 dpi
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return image;
}

// The height (mm) of one printed line of `font`.
double lineHeight(const QFont& font)
{
    const double perMm = measuringDevice().logicalDpiY() / 25.4;
    return QFontMetricsF(font, const_cast<QPaintDevice*>(&measuringDevice())).lineSpacing() / perMm;
}

} // namespace

QStringList Report::wrappedLines(const QString& text, const QFont& font, double widthMm)
{
    const double perMm = measuringDevice().logicalDpiX() / 25.4;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    plain.replace(QLatin1Char('\t'), QLatin1String("    "));
    QStringList lines;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font, const_cast<QPaintDevice*>(&measuringDevice()));
        QTextOption option;
        // A word wider than the line is broken rather than run off the paper.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthMm * perMm);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.size() == before)
            lines << QString();
    }
    return lines;
}

double Report::textHeight(const QString& text, const QFont& font, double widthMm)
{
    return double(wrappedLines(text, font, widthMm).size()) * lineHeight(font);
}

ReportItem& ReportBand::addText(QRectF rect, QString text, QFont font, int align)
{
    ReportItem item;
    item.rect = rect;
    item.text = std::move(text);
    item.font = std::move(font);
    item.align = align;
    items.push_back(std::move(item));
    return items.back();
}

ReportItem& ReportBand::addValue(QRectF rect, std::function<QString()> value, QFont font, int align)
{
    ReportItem& item = addText(rect, {}, std::move(font), align);
    item.m_value = std::move(value);
    return item;
}

ReportItem& ReportBand::addLine(QRectF rect, double penWidth)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    item.rect = rect;
    item.penWidth = penWidth;
    items.push_back(std::move(item));
    return items.back();
}

ReportItem& ReportBand::addBox(QRectF rect, double penWidth)
{
    ReportItem& item = addLine(rect, penWidth);
    item.kind = ReportItem::Kind::Box;
    return item;
}

Report::Report() : m_pageSize(QPageSize::A4), m_margins(10, 10, 10, 10)
{
    pageHeader.height = 0;
    pageFooter.height = 0;
}

void Report::setPage(QPageSize size, QMarginsF marginsMm, bool landscape)
{
    m_pageSize = std::move(size);
    m_margins = marginsMm;
    m_landscape = landscape;
}

QRectF Report::body() const
{
    QSizeF size = m_pageSize.size(QPageSize::Millimeter);
    if (m_landscape)
        size.transpose();
    return QRectF(m_margins.left(), m_margins.top(), size.width() - m_margins.left() - m_margins.right(),
                  size.height() - m_margins.top() - m_margins.bottom());
}

QRectF Report::wrappedRect(const ReportItem& item, const QStringList& lines)
{
    const double line = lineHeight(item.font);
    const double needed = double(lines.size()) * line;
    QRectF rect = item.rect;
    if (needed <= rect.height())
        return rect;
    // The first line stays where a single line stands beside it; the rest grow downwards.
    if (item.align & Qt::AlignVCenter)
        rect.translate(0, std::max(0.0, (rect.height() - line) / 2));
    else if (item.align & Qt::AlignBottom)
        rect.translate(0, std::max(0.0, rect.height() - line));
    rect.setHeight(needed);
    return rect;
}

double Report::heightOf(const ReportItem& item)
{
    if (item.kind != ReportItem::Kind::Text || !item.wrap)
        return item.rect.height();
    const QRectF grown = wrappedRect(item, wrappedLines(item.shown(), item.font, item.rect.width()));
    // As much room below the last line as above the first.
    return grown == item.rect ? grown.height() : grown.bottom() - item.rect.top() + (grown.top() - item.rect.top());
}

double Report::bandHeight(const ReportBand& band) const
{
    double height = band.height;
    for (const auto& item : band.items) {
        if (item.kind != ReportItem::Kind::Text || !item.wrap)
            continue;
        // Below a grown text stays the room the band had below the text.
        height = std::max(height, item.rect.top() + heightOf(item) + std::max(0.0, band.height - item.rect.bottom()));
    }
    return height;
}

void Report::place(const ReportBand& band, double top)
{
    const QRectF area = body();
    Page& page = m_pages.back();
    for (const auto& item : band.items) {
        Op op{item.kind, item.rect, item.kind == ReportItem::Kind::Text ? item.shown() : QString(),
              QString(), item.font, item.align, item.wrap, item.penWidth};
        if (item.wrap && item.kind == ReportItem::Kind::Text) {
            // Drawn as broken here, so paper shows the lines the band was measured with.
            const QStringList lines = wrappedLines(op.text, item.font, item.rect.width());
            op.rect = wrappedRect(item, lines);
            op.lines = lines.join(QLatin1Char('\n'));
        }
        op.rect.translate(area.left(), area.top() + top);
        page.ops.push_back(std::move(op));
    }
}

void Report::startPage()
{
    m_pages.emplace_back();
    m_pageOpen = true;
    m_y = 0;
    if (!pageHeader.items.empty() || pageHeader.height > 0) {
        const double h = bandHeight(pageHeader);
        place(pageHeader, 0);
        m_y = h;
    }
}

void Report::finishPage()
{
    if (!m_pageOpen)
        return;
    if (!pageFooter.items.empty() || pageFooter.height > 0) {
        const double h = bandHeight(pageFooter);
        place(pageFooter, body().height() - h);
    }
    m_pageOpen = false;
}

void Report::print(const ReportBand& band)
{
    const double h = bandHeight(band);
    if (!m_pageOpen)
        startPage();
    const double bottom = body().height() - bandHeight(pageFooter);
    // A band taller than an empty page still goes on one page rather than looping for ever.
    if (m_y + h > bottom && m_y > bandHeight(pageHeader)) {
        finishPage();
        startPage();
    }
    // A band taller than a whole page goes on over the next, between two lines of its wrapping
    // texts, rather than running off the paper.
    ReportBand first, rest;
    if (m_y + h > bottom && split(band, bottom - m_y, first, rest)) {
        place(first, m_y);
        m_y += first.height;
        finishPage();
        print(rest);
        return;
    }
    place(band, m_y);
    m_y += h;
}

bool Report::split(const ReportBand& band, double room, ReportBand& first, ReportBand& rest) const
{
    struct Wrapped {
        QStringList lines;
        QRectF grown;
        double line = 0;
    };
    std::vector<std::optional<Wrapped>> wrapped(band.items.size());
    double cut = room;
    bool crossing = false;
    for (size_t i = 0; i < band.items.size(); ++i) {
        const ReportItem& item = band.items[i];
        if (item.kind != ReportItem::Kind::Text || !item.wrap)
            continue;
        Wrapped w{wrappedLines(item.shown(), item.font, item.rect.width()), {}, lineHeight(item.font)};
        w.grown = wrappedRect(item, w.lines);
        if (w.grown.bottom() > room) {
            crossing = true;
            cut = std::min(cut, w.grown.top() + std::max(0.0, std::floor((room - w.grown.top()) / w.line + 1e-6)) * w.line);
        }
        wrapped[i] = std::move(w);
    }
    if (!crossing || cut <= 0)
        return false;
    first = ReportBand{};
    rest = ReportBand{};
    first.name = rest.name = band.name;
    first.height = cut;
    rest.height = std::max(0.0, bandHeight(band) - cut);
    for (size_t i = 0; i < band.items.size(); ++i) {
        const ReportItem& item = band.items[i];
        if (!wrapped[i]) {
            ReportItem copy = item;
            if (item.rect.bottom() <= cut + 1e-6) {
                first.items.push_back(std::move(copy));
            } else {
                copy.rect.moveTop(std::max(0.0, item.rect.top() - cut));
                rest.items.push_back(std::move(copy));
            }
            continue;
        }
        const Wrapped& w = *wrapped[i];
        const auto n = int(w.lines.size());
        const int above = std::clamp(int(std::floor((cut - w.grown.top()) / w.line + 1e-6)), 0, n);
        const int align = (item.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        if (above > 0)
            first.addText({item.rect.left(), w.grown.top(), item.rect.width(), above * w.line},
                          w.lines.mid(0, above).join(QLatin1Char('\n')), item.font, align).wrap = true;
        if (above < n)
            rest.addText({item.rect.left(), std::max(0.0, w.grown.top() + above * w.line - cut), item.rect.width(), (n - above) * w.line},
                         w.lines.mid(above).join(QLatin1Char('\n')), item.font, align).wrap = true;
    }
    return true;
}

void Report::printText(const QString& text, const QFont& font, double widthMm)
{
    const double lineMm = 1.15 * lineHeight(font);
    // Line by line, so a page ends between two lines rather than cutting a paragraph off.
    for (const QString& line : wrappedLines(text, font, widthMm)) {
        ReportBand band;
        band.height = lineMm;
        // A little room on the right: a device may set the same line a hair wider.
        band.addText(QRectF(0, 0, widthMm + 2, lineMm), line, font);
        print(band);
    }
}

bool Report::printText(const QString& text, const QFont& font, double widthMm, ProgressSink* progress,
                       const QString& title)
{
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    qsizetype next = 0;
    FunctionSource source([&] { return next < paragraphs.size(); }, paragraphs.size());
    Process process(source, [&] {
        printText(paragraphs[next++], font, widthMm);
        return Process::Take::Next;
    });
    process.setTitle(title);
    return process.run(progress) == Process::Result::Completed;
}

void Report::pageBreak() { finishPage(); }

void Report::clear()
{
    m_pages.clear();
    m_pageOpen = false;
    m_y = 0;
}

QString Report::pageText(const QString& text, int page, int pages)
{
    QString out = text;
    out.replace(QLatin1String("%PAGES%"), QString::number(pages));
    out.replace(QLatin1String("%PAGE%"), QString::number(page));
    return out;
}

QStringList Report::pageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const auto& op : m_pages[size_t(page)].ops)
        if (op.kind == ReportItem::Kind::Text)
            out << pageText(op.text, page + 1, pageCount());
    return out;
}

bool Report::render(QPagedPaintDevice& device) const
{
    const_cast<Report*>(this)->finishPage();
    device.setPageLayout(QPageLayout(m_pageSize, m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double perMmX = device.logicalDpiX() / 25.4;
    const double perMmY = device.logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& mm) {
        return QRectF(mm.left() * perMmX, mm.top() * perMmY, mm.width() * perMmX, mm.height() * perMmY);
    };
    const int pages = pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage())
            return false;
        for (const auto& op : m_pages[size_t(p)].ops) {
            const QRectF r = toDevice(op.rect);
            switch (op.kind) {
            case ReportItem::Kind::Text:
                painter.setFont(op.font);
                painter.setPen(Qt::black);
                painter.drawText(r, op.align, pageText(op.wrap ? op.lines : op.text, p + 1, pages));
                break;
            case ReportItem::Kind::Line:
                painter.setPen(QPen(Qt::black, op.penWidth * perMmX));
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportItem::Kind::Box:
                painter.setPen(QPen(Qt::black, op.penWidth * perMmX));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            }
        }
    }
    return painter.end();
}

namespace {

// Whether the PDF library finished `staged`: its end mark is written last, so a file cut short
// by a full disk has none.
bool pdfWhole(const QString& staged)
{
    QFile file(staged);
    if (!openRegularFile(file) || file.size() < 8 || !file.seek(file.size() - std::min<qint64>(file.size(), 64)))
        return false;
    return file.readAll().contains("%%EOF");
}

// `to` replaced through the writer by the PDF `write` puts into the new file it is given.
bool replaceWithPdf(const QString& to, const std::function<bool(const QString& staged)>& write, QString* error)
{
    QString why;
    const bool written = replaceThroughFile(to, [&](const QString& staged) { return write(staged) && pdfWhole(staged); }, &why);
    if (!written && error)
        *error = notSavedText(to, why);
    return written;
}

} // namespace

bool Report::writePdf(const QString& fileName, QString* error) const
{
    // The PDF library writes the file it is given: a new one of its own, which then replaces
    // the target whole through the writer (a read-only file refused, its mode kept).
    return replaceWithPdf(fileName, [this](const QString& staged) {
        QPdfWriter writer(staged);
        writer.setTitle(m_title);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Velmora"));
        return render(writer);
    }, error);
}

bool printOnto(QPrinter& printer, const std::function<bool(QPrinter&)>& paint, QString* error)
{
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (file.isEmpty())
        return paint(printer);
    // The printer writes the file it names itself: pointed at a new one of its own, whose whole
    // content then takes the chosen name through the writer.
    return replaceWithPdf(file, [&](const QString& staged) {
        printer.setOutputFileName(staged);
        const bool painted = paint(printer);
        printer.setOutputFileName(file);
        return painted && printer.printerState() != QPrinter::Error;
    }, error);
}

bool printPreview(QPrinter& printer, const QString& title, double zoom, const std::function<bool(QPrinter&)>& paint,
                  QWidget* parent)
{
    for (;;) {
        // The parent, and this preview with it, may go while it is open.
        const HeldWindow<QPrintPreviewDialog> held(&printer, parent);
        QPrintPreviewDialog& dialog = *held;
        dialog.setWindowTitle(title);
        readablePreview(dialog, zoom);
        bool printed = false;
        QString failed;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
            // The preview paints its pages into pictures through the same printer, whatever
            // file a print chose before: only a print writes.
            if (target->paintEngine() && target->paintEngine()->type() == QPaintEngine::Picture) {
                paint(*target);
                return;
            }
            printed = printOnto(*target, paint, &failed);
        });
        int result = QDialog::Rejected;
        if (!CallOut(held.get()).survives([&] { result = runModal(dialog); }))
            return false;
        if (failed.isEmpty())
            return printed && result == QDialog::Accepted;
        // The preview closed as after a print: the user is told, and may print again.
        message(failed, {}, Icon::Exclamation);
    }
}

bool Report::preview()
{
    finishPage();
    return g_previewRunner ? g_previewRunner(*this) : qtPreview(*this);
}

void readablePreview(QPrintPreviewDialog& dialog, double zoom)
{
    // Maximised where the desktop does it; where it does not (no window manager), the normal
    // size still shows a page: most of the screen, never the dialog's small hint.
    if (const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        const QSize size(std::min(free.width(), std::max(900, free.width() * 4 / 5)),
                         std::min(free.height(), std::max(700, free.height() * 9 / 10)));
        dialog.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        if (zoom > 0) {
            view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            view->setZoomFactor(zoom);
        } else {
            view->setZoomMode(QPrintPreviewWidget::FitToWidth);
        }
    }
}

bool Report::qtPreview(Report& report)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(report.title());
    return printPreview(printer, report.title(), report.previewZoom(), [&](QPrinter& target) { return report.render(target); });
}

int runReport(Report& report, Process& process, ProgressSink* progress)
{
    if (process.run(progress) != Process::Result::Completed)
        return REQUEST_CANCELLED;
    report.preview();
    return REQUEST_COMPLETED;
}

Report::PreviewRunner Report::setPreviewRunner(PreviewRunner runner)
{
    PreviewRunner old = std::move(g_previewRunner);
    g_previewRunner = std::move(runner);
    return old;
}

} // namespace vrt
