#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/CallOut.h"
#include "runtime/Process.h"
#include "runtime/WindowManager.h"

namespace vrt {

namespace {
// A small window with the percentage and a cancel button. It keeps the events flowing while
// the process works; that counts as a modal loop, so windows' guarded timers wait for it.
class ProgressWindow : public ProgressSink, public LifeToken {
public:
    ProgressWindow(const QString& title, const QString& cancelText)
        : m_title(title), m_cancelText(cancelText) {}
    ~ProgressWindow() override { delete m_dialog.data(); }

    void start(const QString& title) override
    {
        m_back.reset();
        m_scope.reset();
        delete m_dialog.data(); // a run that ended without finishing left it
        // It goes with the window it stands over, which the program's code may end meanwhile.
        m_dialog = new QDialog(QApplication::activeWindow());
        m_dialog->setWindowTitle(m_title);
        m_dialog->setObjectName(title);
        m_dialog->setModal(true);
        auto* layout = new QVBoxLayout(m_dialog.data());
        m_label = new QLabel(m_dialog.data());
        m_bar = new QProgressBar(m_dialog.data());
        m_bar->setRange(0, 100);
        auto* cancel = new QPushButton(m_cancelText, m_dialog.data());
        QObject::connect(cancel, &QPushButton::clicked, [this] { m_cancelled = true; });
        QObject::connect(m_dialog.data(), &QDialog::rejected, [this] { m_cancelled = true; });
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        layout->addWidget(cancel);
        m_scope = std::make_unique<ModalScope>();
        // What opens after the work (a report's preview) finds the keyboard where it was.
        m_back = std::make_unique<KeyboardReturns>(m_dialog.data());
        m_dialog->show();
    }

    bool progress(int percent, long long done) override
    {
        if (!m_dialog) { // the window it stood over went, and the work it showed with it
            m_cancelled = true;
            return false;
        }
        if (percent != m_shown) { // repaint only when there is something new to show
            m_shown = percent;
            if (percent < 0) {
                m_bar->setRange(0, 0);
            } else {
                m_bar->setRange(0, 100);
                m_bar->setValue(percent); // heard by no one: the bar is this window's own
            }
            m_label->setText(percent < 0 ? QString() : QStringLiteral("%1%").arg(percent));
        }
        // The program's code runs here (its timers, a mail check) and may end this window.
        if (!CallOut(*this).survives([] { QApplication::processEvents(); }))
            return false;
        return !m_cancelled;
    }

    void finish() override
    {
        if (m_dialog)
            m_dialog->hide();
        m_back.reset();
        m_scope.reset();
        delete m_dialog.data();
    }

private:
    QString m_title;
    QString m_cancelText;
    QPointer<QDialog> m_dialog;
    std::unique_ptr<ModalScope> m_scope;
    std::unique_ptr<KeyboardReturns> m_back;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_cancelled = false;
    int m_shown = -2;
};
} // namespace

std::unique_ptr<ProgressSink> makeProgressWindow(const QString& title, const QString& cancelText)
{
    return std::make_unique<ProgressWindow>(title, cancelText);
}

} // namespace vrt
