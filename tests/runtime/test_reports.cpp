#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/WindowManager.h"
#include "tests/support/PdfWords.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <functional>
#include <utility>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A fixture "table": rows read one at a time into a buffer, as a view fills record buffers.
struct Row {
    int id;
    QString name;
    QString amount;
};

class RowsSource : public vrt::RecordSource {
public:
    explicit RowsSource(std::vector<Row> rows, bool knowCount = true, int failAt = -1)
        : m_rows(std::move(rows)), m_knowCount(knowCount), m_failAt(failAt) {}
    bool next() override
    {
        if (int(m_pos) == m_failAt) {
            m_error = "read failed";
            return false;
        }
        if (m_pos >= m_rows.size())
            return false;
        buffer = m_rows[m_pos++];
        return true;
    }
    long long count() const override { return m_knowCount ? (long long)m_rows.size() : -1; }
    QString error() const override { return m_error; }
    Row buffer{};

private:
    std::vector<Row> m_rows;
    size_t m_pos = 0;
    bool m_knowCount;
    int m_failAt;
    QString m_error;
};

std::vector<Row> makeRows(int n)
{
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, QStringLiteral("Stavka %1").arg(i), QStringLiteral("%1,00").arg(i * 10)});
    return rows;
}

class RecordingSink : public vrt::ProgressSink {
public:
    long long cancelAfter = -1;
    std::vector<int> percents;
    bool finished = false;
    bool progress(int percent, long long done) override
    {
        percents.push_back(percent);
        return cancelAfter < 0 || done < cancelAfter;
    }
    void finish() override { finished = true; }
};

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(Process, WalksTakesAndReportsProgress)
{
    struct Case {
        const char* name;
        int rows;
        bool knowCount;
        long long cancelAfter;
        int stopAt;  // id whose record ends the walk
        int skipOdd; // odd ids are read but not taken
        int failAt;
        vrt::Process::Result result;
        long long read, taken;
    };
    const Case cases[] = {
        {"all", 40, true, -1, 0, 0, -1, vrt::Process::Result::Completed, 40, 40},
        {"cancel", 40, true, 10, 0, 0, -1, vrt::Process::Result::Cancelled, 10, 10},
        {"stop", 40, true, -1, 7, 0, -1, vrt::Process::Result::Completed, 7, 6},
        {"skip", 10, true, -1, 0, 1, -1, vrt::Process::Result::Completed, 10, 5},
        {"unknown total", 5, false, -1, 0, 0, -1, vrt::Process::Result::Completed, 5, 5},
        {"read error", 10, true, -1, 0, 0, 4, vrt::Process::Result::Failed, 4, 4},
        {"empty", 0, true, -1, 0, 0, -1, vrt::Process::Result::Completed, 0, 0},
    };
    for (const auto& c : cases) {
        RowsSource source(makeRows(c.rows), c.knowCount, c.failAt);
        vrt::Process process(source, [&] {
            if (source.buffer.id == c.stopAt)
                return vrt::Process::Take::Stop;
            if (c.skipOdd && source.buffer.id % 2)
                return vrt::Process::Take::Skip;
            return vrt::Process::Take::Next;
        });
        RecordingSink sink;
        sink.cancelAfter = c.cancelAfter;
        EXPECT_EQ(process.run(&sink), c.result) << c.name;
        EXPECT_EQ(process.read(), c.read) << c.name;
        EXPECT_EQ(process.taken(), c.taken) << c.name;
        EXPECT_TRUE(sink.finished) << c.name;
        if (c.result == vrt::Process::Result::Completed) {
            EXPECT_EQ(sink.percents.back(), 100) << c.name;
        }
        if (c.knowCount && c.rows) {
            EXPECT_TRUE(std::is_sorted(sink.percents.begin(), sink.percents.end())) << c.name;
            EXPECT_EQ(sink.percents.front(), 0) << c.name;
        } else if (!c.knowCount) {
            EXPECT_EQ(sink.percents.front(), -1) << c.name;
        }
    }
}

TEST(Process, TheProgressWindowCancels)
{
    RowsSource source(makeRows(50));
    int depthInside = -1;
    vrt::Process process(source, [&] {
        depthInside = vrt::modalDepth(); // windows' guarded timers wait while it runs
        if (source.buffer.id == 10) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Progress...")
                    for (auto* b : w->findChildren<QPushButton*>())
                        if (b->text() == "Cancel")
                            QTest::mouseClick(b, Qt::LeftButton);
        }
        return vrt::Process::Take::Next;
    });
    process.setTitle("Ispis");
    auto window = vrt::makeProgressWindow();
    EXPECT_EQ(process.run(window.get()), vrt::Process::Result::Cancelled);
    EXPECT_EQ(process.read(), 10);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(vrt::modalDepth(), 0);
}

// The source, the taker of each record and the source's close are the caller's code, which may
// end the process running them: the run stops there and touches nothing of it.
TEST(Process, AStepThatEndsTheProcessEndsTheRun)
{
    enum class Step { Open, Count, Next, Error, Take, Close };
    struct EndingSource : vrt::RecordSource {
        Step at = Step::Open;
        mutable std::function<void()> end;
        int left = 3;
        void reach(Step step) const
        {
            if (step == at && end)
                std::exchange(end, nullptr)();
        }
        bool open() override
        {
            reach(Step::Open);
            return true;
        }
        long long count() const override
        {
            reach(Step::Count);
            return 3;
        }
        bool next() override
        {
            if (left == 2)
                reach(Step::Next);
            // A source that fails after its second record names its error.
            return at == Step::Error && left == 1 ? false : left-- > 0;
        }
        QString error() const override
        {
            reach(Step::Error);
            return at == Step::Error ? QStringLiteral("read failed") : QString();
        }
        void close() override { reach(Step::Close); }
    };
    struct EndingProcess : vrt::Process {
        using vrt::Process::Process;
        EndingSource* source = nullptr;
        Take takeRecord() override
        {
            source->reach(Step::Take);
            return Take::Next;
        }
    };
    const struct {
        const char* what;
        Step step;
        vrt::Process::Result result;
    } cases[] = {
        {"open", Step::Open, vrt::Process::Result::Cancelled},
        {"count", Step::Count, vrt::Process::Result::Cancelled},
        {"next", Step::Next, vrt::Process::Result::Cancelled},
        {"error", Step::Error, vrt::Process::Result::Cancelled},
        {"take", Step::Take, vrt::Process::Result::Cancelled},
        {"close", Step::Close, vrt::Process::Result::Completed}, // the work was done
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndingSource source;
        source.at = c.step;
        auto* process = new EndingProcess(source);
        process->source = &source;
        source.end = [&] { delete std::exchange(process, nullptr); };
        RecordingSink sink;
        EXPECT_EQ(process ? process->run(&sink) : vrt::Process::Result::Failed, c.result);
        EXPECT_EQ(process, nullptr);
        EXPECT_EQ(sink.finished, false); // told nothing of a process that went
    }
}

// The progress window stands over the window that was active: the program's code that runs
// while it shows (a timer here) may end that window, and the progress window with it. The
// work then stops, as the user can no longer see or cancel it.
TEST(Process, TheProgressWindowGoesWithTheWindowBelowIt)
{
    QPointer<QWidget> below = new QWidget;
    below->show();
    below->activateWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == below; }));
    RowsSource source(makeRows(50));
    vrt::Process process(source, [&] {
        if (source.buffer.id == 10)
            QTimer::singleShot(0, qApp, [&] { delete below.data(); });
        return vrt::Process::Take::Next;
    });
    auto window = vrt::makeProgressWindow();
    EXPECT_EQ(process.run(window.get()), vrt::Process::Result::Cancelled);
    EXPECT_FALSE(below);
    EXPECT_LT(process.read(), 50);
    EXPECT_EQ(vrt::modalDepth(), 0);
    delete below.data();
}

TEST(Report, BandsReachThePdfInOrderOnEveryPage)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    testsupport::TempFolder temp;
    RowsSource source(makeRows(60));
    vrt::Report report;
    report.setTitle("Stanje");
    report.setPage(QPageSize(QPageSize::A4), QMarginsF(15, 15, 15, 15));
    QFont font("DejaVu Sans", 10);
    report.pageHeader.height = 12;
    report.pageHeader.addText({0, 0, 180, 8}, "PRIHOD UKUPNO", font);
    report.pageHeader.addLine({0, 10, 180, 0});
    report.pageFooter.height = 8;
    report.pageFooter.addText({0, 0, 180, 6}, "Stranica %PAGE% od %PAGES%", font, Qt::AlignRight | Qt::AlignVCenter);

    vrt::ReportBand detail;
    detail.height = 6;
    detail.addValue({0, 0, 20, 6}, [&] { return QString::number(source.buffer.id); }, font);
    detail.addValue({25, 0, 100, 6}, [&] { return source.buffer.name; }, font);
    detail.addValue({130, 0, 50, 6}, [&] { return source.buffer.amount; }, font, Qt::AlignRight | Qt::AlignVCenter);
    vrt::ReportBand note;
    note.height = 6;
    auto& wrapped = note.addText({25, 0, 60, 6}, QString("Napomena ").repeated(30), font);
    wrapped.wrap = true;

    vrt::Process process(source, [&] {
        report.print(detail);
        return vrt::Process::Take::Next;
    });
    ASSERT_EQ(process.run(), vrt::Process::Result::Completed);
    report.print(note);
    ASSERT_GE(report.pageCount(), 2);

    // Over a file marked read-only: refused with the writer's reason, the file kept.
    temp.write("zakljucano.pdf", "kept");
    ASSERT_TRUE(QFile::setPermissions(temp.file("zakljucano.pdf"), QFile::ReadOwner));
    QString why;
    EXPECT_FALSE(report.writePdf(temp.file("zakljucano.pdf"), &why));
    EXPECT_TRUE(why.contains("samo za čitanje")) << why.toStdString();
    EXPECT_EQ(temp.read("zakljucano.pdf"), QByteArray("kept"));

    const QString pdf = temp.file("stanje.pdf");
    ASSERT_TRUE(report.writePdf(pdf));
    const QString text = pdfText(pdf);
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), report.pageCount());
    const QString last = QString::number(report.pageCount());
    for (int p = 0; p < report.pageCount(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains("PRIHOD UKUPNO")) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("Stranica %1 od %2").arg(p + 1).arg(last))) << p;
        // The header comes before the details, the footer after them.
        EXPECT_LT(page.indexOf("PRIHOD UKUPNO"), page.indexOf("Stavka")) << p;
        EXPECT_GT(page.indexOf("Stranica"), page.lastIndexOf("Stavka")) << p;
    }
    // Every record printed once, in order, amounts on the same line as their names.
    int previous = -1;
    for (const auto& row : makeRows(60)) {
        const QRegularExpression line(QStringLiteral("\\b%1\\s+%2\\s+%3\\b").arg(row.id).arg(row.name).arg(row.amount));
        const auto match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << row.id;
        EXPECT_GT(match.capturedStart(), previous) << row.id;
        previous = match.capturedStart();
    }
    // The wrapped text grew its band: every word is there, over several lines.
    EXPECT_EQ(text.count("Napomena"), 30);
    EXPECT_EQ(report.pageTexts(0).front(), "PRIHOD UKUPNO");
}

TEST(Report, PreviewNeverBlocksATest)
{
    vrt::Report report;
    vrt::ReportBand band;
    band.addText({0, 0, 50, 5}, "x");
    report.print(band);
    // The built-in preview goes through the modal runner: the test runner answers it.
    testsupport::clearModalLog();
    EXPECT_FALSE(report.preview());
    EXPECT_EQ(testsupport::modalLog(), QStringList{"QPrintPreviewDialog"});
    // A program or test can take the preview over entirely.
    int pages = 0;
    const testsupport::ScopedHook<vrt::Report::PreviewRunner> preview(&vrt::Report::setPreviewRunner, [&](vrt::Report& r) {
        pages = r.pageCount();
        return true;
    });
    EXPECT_TRUE(report.preview());
    EXPECT_EQ(pages, 1);

    // A report procedure's whole run: cancelled on the way, nothing is shown.
    RowsSource rows(makeRows(5));
    const auto printBand = [&] {
        report.print(band);
        return vrt::Process::Take::Next;
    };
    vrt::Process process(rows, printBand);
    RecordingSink cancel;
    cancel.cancelAfter = 2;
    pages = 0;
    EXPECT_EQ(vrt::runReport(report, process, &cancel), vrt::REQUEST_CANCELLED);
    EXPECT_EQ(pages, 0);
    RowsSource again(makeRows(5));
    vrt::Process whole(again, printBand);
    report.clear();
    EXPECT_EQ(vrt::runReport(report, whole, nullptr), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(pages, 1);
}

// A preview opens at a size a page can be read in, the page fitted to the width unless the
// report names its zoom; never at the dialog's small hint.
TEST(Report, APreviewOpensLargeEnoughToReadAPage)
{
    const struct {
        double zoom;
        QPrintPreviewWidget::ZoomMode mode;
    } cases[] = {{0, QPrintPreviewWidget::FitToWidth}, {1, QPrintPreviewWidget::CustomZoom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        vrt::Report report;
        vrt::ReportBand band;
        band.addText({0, 0, 50, 5}, "x");
        report.print(band);
        report.setPreviewZoom(c.zoom);
        QSize size;
        QRect screen;
        QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            size = d.normalGeometry().size();
            screen = d.screen()->availableGeometry();
            if (auto* view = d.findChild<QPrintPreviewWidget*>())
                mode = view->zoomMode();
            return int(QDialog::Rejected);
        });
        report.preview();
        EXPECT_EQ(mode, c.mode);
        EXPECT_GE(size.width(), std::min(screen.width(), 900)) << size.width();
        EXPECT_GE(size.height(), std::min(screen.height(), 700)) << size.height();
    }
}

// A PDF file named in the preview's print dialog is written whole through the writer or not at
// all: a full disk or a read-only file is told with its reason, the file under that name is
// left as it was, and the preview opens again; the preview's own pages never write it.
TEST(Report, APdfChosenInThePrintDialogIsWrittenWholeOrTold)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    testsupport::installScriptedPresenter();
    vrt::Report report;
    report.setTitle("Račun");
    vrt::ReportBand band;
    band.addText({0, 0, 150, 6}, QStringLiteral("Sveukupno: 1.668,13"), QFont("DejaVu Sans", 10));
    for (int i = 0; i < 80; ++i)
        report.print(band);
    const struct {
        const char* name;
        bool fullDisk;
        bool readOnly;
        const char* reason; // empty: written
    } cases[] = {
        {"written", false, false, ""},
        {"full disk", true, false, "Na disku nema dovoljno mjesta."},
        {"read-only file", false, true, "samo za čitanje"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SmallDisk disk(256);
        ASSERT_TRUE(disk.ok());
        const QString pdf = disk.file(QStringLiteral("racun.pdf"));
        {
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("staro");
        }
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(pdf, QFile::ReadOwner));
        }
        if (c.fullDisk) {
            ASSERT_TRUE(disk.fill(4096));
        }
        testsupport::presenter().clear();
        int previews = 0;
        QByteArray afterPreview;
        testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
            auto* view = dialog.findChild<QPrintPreviewWidget*>();
            if (!preview || !view)
                return int(QDialog::Rejected);
            if (++previews > 1) {
                // Opened again after a failure: its pages are painted with the failed name set.
                view->updatePreview();
                QFile kept(pdf);
                afterPreview = kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray("(gone)");
                return int(QDialog::Rejected);
            }
            // What the print dialog leaves on the printer when "Print to File (PDF)" is chosen.
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            view->print();
            return int(QDialog::Accepted);
        });
        const bool printed = report.preview();
        const auto told = testsupport::presenter().calls("message");
        if (!*c.reason) {
            EXPECT_TRUE(printed);
            EXPECT_EQ(previews, 1);
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(pdfText(pdf).count("Sveukupno: 1.668,13"), 80);
        } else {
            EXPECT_FALSE(printed);
            EXPECT_EQ(previews, 2);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].text.contains(QString::fromUtf8(c.reason))) << told[0].text.toStdString();
            EXPECT_TRUE(told[0].text.contains(QStringLiteral("racun.pdf"))) << told[0].text.toStdString();
            EXPECT_EQ(afterPreview, QByteArray("staro"));
            QFile kept(pdf);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("staro"));
        }
        // Nothing half-written is left beside it.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("racun.pdf"));
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A PDF the library cut short (its own disk full: it says nothing) never takes the chosen name;
// the printer keeps the name the dialog gave it.
TEST(Report, APdfCutShortNeverTakesTheName)
{
    testsupport::TempFolder temp;
    temp.write("racun.pdf", "staro");
    vrt::Report report;
    vrt::ReportBand band;
    band.addText({0, 0, 150, 6}, QStringLiteral("Sveukupno: 1.668,13"), QFont("DejaVu Sans", 10));
    report.print(band);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp.file("racun.pdf"));
    QString why;
    EXPECT_FALSE(vrt::printOnto(printer, [&](QPrinter& target) {
        const bool painted = report.render(target);
        return QFile::resize(target.outputFileName(), QFileInfo(target.outputFileName()).size() / 2) && painted;
    }, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("racun.pdf"))) << why.toStdString();
    EXPECT_EQ(temp.read("racun.pdf"), QByteArray("staro"));
    EXPECT_EQ(printer.outputFileName(), temp.file("racun.pdf"));
}

// A band taller than a page goes on over the next pages between two lines of its wrapping
// text: every line prints once, in order, on the paper; what stands beside the text stays on
// the first page and what lies below it follows its last line.
TEST(Report, ABandTallerThanAPageGoesOnOverTheNext)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    testsupport::TempFolder temp;
    const QFont font("DejaVu Sans", 9);
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Redak%1 napomene").arg(i);
    vrt::Report report;
    report.pageFooter.height = 8;
    report.pageFooter.addText({0, 0, 180, 6}, "Stranica %PAGE%", font);
    vrt::ReportBand intro;
    intro.addText({0, 0, 100, 5}, QStringLiteral("Uvod"), font);
    report.print(intro);
    vrt::ReportBand closing;
    closing.addText({0, 3, 110, 5}, lines.join(QLatin1Char('\n')), font).wrap = true;
    closing.addText({125, 3, 60, 5}, QStringLiteral("Ukupno: 1.334,50"), font);
    const double below = 3 + vrt::Report::heightOf(closing.items.front()) + 3;
    closing.addText({0, below, 100, 5}, QStringLiteral("Rok plaćanja: 15"), font);
    closing.height = below + 8;
    report.print(closing);
    ASSERT_GE(report.pageCount(), 3);
    const QString pdf = temp.file("dugo.pdf");
    ASSERT_TRUE(report.writePdf(pdf));
    const auto words = testsupport::pdfWords(pdf);
    testsupport::expectNoWordOverWord(words);
    int previousPage = 0;
    double previousTop = -1;
    for (const QString& line : lines) {
        const auto found = testsupport::findPhrase(words, line);
        ASSERT_EQ(found.size(), 2u) << line.toStdString();
        const auto& w = found.front();
        // On the paper (A4: 842 points) above the footer, after the line before it.
        EXPECT_LT(w.box.bottom(), 842 - 10 / 25.4 * 72 - 8 / 25.4 * 72) << line.toStdString();
        EXPECT_TRUE(w.page > previousPage || w.box.top() > previousTop) << line.toStdString();
        previousPage = w.page;
        previousTop = w.box.top();
    }
    const auto total = testsupport::findPhrase(words, QStringLiteral("Ukupno: 1.334,50"));
    const auto terms = testsupport::findPhrase(words, QStringLiteral("Rok plaćanja: 15"));
    ASSERT_FALSE(total.empty() || terms.empty());
    EXPECT_EQ(total.front().page, testsupport::findPhrase(words, QStringLiteral("Redak1 napomene")).front().page);
    EXPECT_EQ(terms.front().page, previousPage);
    EXPECT_GT(terms.front().box.top(), previousTop);
}
