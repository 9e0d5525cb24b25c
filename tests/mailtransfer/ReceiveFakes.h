#pragma once
#include "mailtransfer/ReceiveAccount.h"
#include "runtime/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QStringList>

#include <memory>

// A receive's stop messages kept in order, and its lookups counted, in place of the stop window.
class RecordingReceiveSide : public korbelsteen::ReceiveSide {
public:
    void stop(const QString& text) override { stops << text; }
    void working() override { ++lookups; }

    QStringList stops;
    int lookups = 0;
};

// Shows each message as a real modal box that nobody answers (a question with Yes and No).
class UnansweredBoxes : public testsupport::ScriptedPresenter {
public:
    int message(const vrt::MessageArgs& a) override
    {
        ScriptedPresenter::message(a);
        QMessageBox box(QMessageBox::Question, a.caption, a.text, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.exec();
        return box.clickedButton() == box.button(QMessageBox::Yes) ? vrt::BUTTON_YES : vrt::BUTTON_NO;
    }
};

// A presenter of the test's own while it lives; the scripted one after.
struct PresenterGuard {
    explicit PresenterGuard(std::shared_ptr<vrt::Presenter> p) { vrt::setPresenter(std::move(p)); }
    ~PresenterGuard() { testsupport::installScriptedPresenter(); }
};
