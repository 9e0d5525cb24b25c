#include "runtime/DesktopHandlers.h"
#include "runtime/Dialogs.h"
#include "runtime/FileDialog.h"
#include "runtime/MessageBox.h"
#include "runtime/PresenterSlot.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Termination.h"
#include "runtime/WindowManager.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>

// The runtime's widget part shows messages and dialogs as Qt windows.
namespace vrt {
namespace {

// The runtime's buttons and Qt's, in the order of the stock captions.
const std::array<std::pair<int, QMessageBox::StandardButton>, 8> kButtonMap{{
    {BUTTON_OK, QMessageBox::Ok}, {BUTTON_YES, QMessageBox::Yes},
    {BUTTON_NO, QMessageBox::No}, {BUTTON_ABORT, QMessageBox::Abort},
    {BUTTON_RETRY, QMessageBox::Retry}, {BUTTON_IGNORE, QMessageBox::Ignore},
    {BUTTON_CANCEL, QMessageBox::Cancel}, {BUTTON_HELP, QMessageBox::Help}}};

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Hand: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Turns "Text files|*.txt|All files|*.*" into Qt's ";;" form.
QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

// A window needs the GUI thread and a screen someone looks at. Elsewhere (a worker thread,
// the offscreen platform of a run without a display) a modal box would block for ever with
// nobody to answer it, or crash: the text goes to the error stream instead.
bool windowsCanBeShown()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    // The session is ending: nobody will answer a new window.
    if (terminationRequested())
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The answer to a question the session end leaves nobody to answer: the one that commits to
// least, whatever the default.
int sessionEndAnswer(const MessageArgs& a)
{
    const int mask = a.buttons ? a.buttons : BUTTON_OK;
    for (int b : {BUTTON_CANCEL, BUTTON_NO, BUTTON_ABORT, BUTTON_OK, BUTTON_IGNORE})
        if (mask & b)
            return b;
    return unansweredButton(a);
}

class QtPresenter final : public Presenter {
public:
    bool printsInstead() const override { return !windowsCanBeShown(); }
    int message(const MessageArgs& a) override
    {
        if (!windowsCanBeShown()) {
            printInstead(messageLines(a), false);
            return terminationRequested() ? sessionEndAnswer(a) : unansweredButton(a);
        }
        return runMessageBox(a);
    }
    bool stop(const QString& text) override
    {
        if (!windowsCanBeShown()) {
            printInstead(text);
            return true; // the window's own default
        }
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text);
        QPushButton* end = box.addButton(QCoreApplication::translate("QtPresenter", "End program"), QMessageBox::DestructiveRole);
        QPushButton* goOn = box.addButton(QCoreApplication::translate("QtPresenter", "Go on"), QMessageBox::AcceptRole);
        box.setDefaultButton(goOn);
        {
            const KeyboardReturns back(&box);
            box.exec();
        }
        return box.clickedButton() != end;
    }
    bool stopWindow(const QString& text, const std::function<bool()>& run) override
    {
        return windowsCanBeShown() ? run() : stop(text);
    }
    void halt(int, const QString& text) override
    {
        if (!text.isEmpty() && !windowsCanBeShown())
            printInstead(text);
        else if (!text.isEmpty())
            QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    }
    bool colorDialog(const QString& title, QColor& colour) override
    {
        if (!windowsCanBeShown())
            return false;
        const QColor c = QColorDialog::getColor(colour, nullptr, title);
        if (!c.isValid())
            return false;
        colour = c;
        return true;
    }
    bool fileDialog(FileDialogArgs& a) override
    {
        return windowsCanBeShown() && runFileDialog(a);
    }
    // The desktop's opener answers that it opened a file even when no program takes its type:
    // such a file is not handed to it, and the caller says where the file is.
    bool openUrl(const QUrl& url) override
    {
        return (!url.isLocalFile() || desktopOpensFile(url.toLocalFile())) && QDesktopServices::openUrl(url);
    }
    bool fontDialog(const QString& title, QFont& font) override
    {
        if (!windowsCanBeShown())
            return false;
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font, nullptr, title);
        if (ok)
            font = f;
        return ok;
    }
    bool printerDialog(const QString& title) override
    {
        if (!windowsCanBeShown())
            return false;
        QPrinter printer;
        QPrintDialog d(&printer);
        d.setWindowTitle(title);
        return d.exec() == QDialog::Accepted;
    }
};

// Loading the widget part makes its presenter the default one.
const bool g_registered = [] {
    setDefaultPresenterMaker(&makeQtPresenter);
    return true;
}();

// Keeps a question open under Esc and the title bar's close: Qt would take them for the
// box's No, an answer the user never gave, and a "save it?" would drop the text.
class AnswerRequired final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel))
            return true;
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

int runMessageBox(const MessageArgs& a)
{
    const std::unique_ptr<QMessageBox> shown = makeMessageBox(a);
    QMessageBox& box = *shown;
    {
        const KeyboardReturns back(&box);
        box.exec();
    }
    // Closed by a session end: the answer that commits to least, whatever the default.
    if (terminationRequested())
        return sessionEndAnswer(a);
    const auto clicked = box.standardButton(box.clickedButton());
    for (auto [ours, qt] : kButtonMap)
        if (qt == clicked)
            return ours;
    return a.defaultButton ? a.defaultButton : BUTTON_CANCEL;
}

bool runFileDialog(FileDialogArgs& a)
{
    const std::unique_ptr<QFileDialog> d = makeFileDialog(nullptr, a.title, a.file, qtFilter(a.filter));
    if (a.flags & FILE_DIRECTORY) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
    } else if (a.flags & FILE_SAVE) {
        d->setAcceptMode(QFileDialog::AcceptSave);
    } else {
        d->setFileMode(a.flags & FILE_MULTI ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    int result = QDialog::Rejected;
    {
        const KeyboardReturns back(d.get());
        result = d->exec();
    }
    // A session end that closed it chose nothing, whatever was picked before.
    if (result != QDialog::Accepted || terminationRequested())
        return false;
    const QStringList files = d->selectedFiles();
    if (a.flags & FILE_MULTI)
        a.files = files;
    const QString chosen = files.value(0);
    if (chosen.isEmpty())
        return false;
    a.file = chosen;
    return true;
}

namespace {

// Once shown, a box the box's own sizing left narrower than what it holds (the area below) or
// short of its wrapped label's last lines takes the size they need, within the screen.
class FitShown final : public QObject {
public:
    explicit FitShown(QMessageBox* box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_box && e->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { fit(); });
        return QObject::eventFilter(watched, e);
    }

private:
    void fit()
    {
        QLayout* layout = m_box->layout();
        if (!layout)
            return;
        const QRect screen = m_box->screen()->availableGeometry();
        const int width = std::min(std::max(m_box->width(), layout->totalMinimumSize().width()), screen.width());
        int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
        if (auto* label = m_box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); label && label->wordWrap())
            height = std::max(height, m_box->height() + label->heightForWidth(label->width()) - label->height());
        height = std::min(std::max(height, m_box->height()), screen.height());
        if (width != m_box->width() || height != m_box->height())
            m_box->setFixedSize(width, height);
    }
    QMessageBox* m_box;
};

// The box keeps a text it can show whole in its label. One taller than half the screen, or
// with a word no wrap can break within the box (a long path), keeps its first line there and
// the rest in a read-only area below it that scrolls and wraps anywhere.
void fitToScreen(QMessageBox& box, const QString& text)
{
    const QRect screen = (box.screen() ? box.screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QFontMetrics fm(box.font());
    const int width = std::min(screen.width() / 2, 800);
    const int height = screen.height() / 2;
    QStringList lines = text.split(QLatin1Char('\n'));
    int wrapped = 0, widest = 0;
    bool unbroken = false;
    for (const QString& line : lines) {
        const int advance = fm.horizontalAdvance(line);
        widest = std::max(widest, advance);
        wrapped += std::max(1, int(std::ceil(double(advance) / width)));
        for (const QString& word : line.split(QLatin1Char(' ')))
            unbroken = unbroken || fm.horizontalAdvance(word) > width;
    }
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    box.installEventFilter(new FitShown(&box));
    if ((!unbroken && wrapped * fm.lineSpacing() <= height) || lines.size() < 2 || !grid || !buttons)
        return;
    box.setText(lines.takeFirst());
    auto* more = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &box);
    more->setReadOnly(true);
    more->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    more->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * (more->frameWidth() + int(std::ceil(more->document()->documentMargin())));
    const int bar = more->verticalScrollBar()->sizeHint().width();
    more->setFixedSize(std::min(widest, width) + frame + bar, std::min(wrapped * fm.lineSpacing() + frame, height));
    // Between the text and the buttons, which go a row down.
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
    grid->removeWidget(buttons);
    grid->addWidget(more, row, 1, 1, std::max(1, grid->columnCount() - 1));
    grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageArgs& a)
{
    auto box = std::make_unique<QMessageBox>(qtIcon(a.icon), a.caption, messageLines(a));
    if (a.style & MESSAGE_TEXT_AS_WRITTEN)
        box->setTextFormat(Qt::PlainText);
    fitToScreen(*box, messageLines(a));
    const auto& map = kButtonMap;
    const int mask = a.buttons ? a.buttons : BUTTON_OK;
    // The captions the program set for its language, in the order of the map.
    const QStringList captions = regionalTexts().buttonCaptions;
    for (size_t i = 0; i < map.size(); ++i) {
        const auto [ours, qt] = map[i];
        if (mask & ours) {
            QAbstractButton* b = box->addButton(qt);
            if (int(i) < captions.size() && !captions[int(i)].isEmpty())
                b->setText(captions[int(i)]);
            if (a.defaultButton == ours)
                box->setDefaultButton(static_cast<QPushButton*>(b));
        }
    }
    // Elsewhere Esc takes Qt's choice (Cancel, the only button, or No).
    if ((a.style & MESSAGE_ANSWER_REQUIRED) && !(mask & BUTTON_CANCEL) && box->buttons().size() > 1)
        box->installEventFilter(new AnswerRequired(box.get()));
    return box;
}

std::unique_ptr<Presenter> makeQtPresenter()
{
    return std::make_unique<QtPresenter>();
}

} // namespace vrt
