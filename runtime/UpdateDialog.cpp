#include "runtime/UpdateDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/CallOut.h"
#include "runtime/WindowManager.h"

namespace vrt {

UpdateDialog::UpdateDialog(UpdateFormController& controller, const QString& designTitle, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setWindowTitle(designTitle);
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(controller.title(designTitle), this);
    if (controller.titleRed())
        m_title->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold;"));
    m_action = new QLabel(controller.actionMessage(), this);
    layout->addWidget(m_title);
    layout->addWidget(m_action);
    auto* form = new QFormLayout;
    for (const auto& field : controller.fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field.name);
        edit->setReadOnly(field.readOnly || !controller.editable());
        edit->installEventFilter(this);
        form->addRow(field.prompt, edit);
        m_entries[field.name] = edit;
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Prekid"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &UpdateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UpdateDialog::reject);
    layout->addWidget(buttons);
}

namespace {

void collectInOrder(QLayout* layout, QList<QWidget*>& out);

void collectItem(QLayoutItem* item, QList<QWidget*>& out)
{
    if (!item)
        return;
    if (QLayout* inner = item->layout()) {
        collectInOrder(inner, out);
    } else if (QWidget* w = item->widget(); w && !w->isHidden()) {
        if (w->focusPolicy() & Qt::TabFocus)
            out << w;
        else if (w->layout()) // a button box and other containers: their own children in order
            collectInOrder(w->layout(), out);
    }
}

void collectInOrder(QLayout* layout, QList<QWidget*>& out)
{
    // A form layout's items are kept in the order they were added, not in its rows'.
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                collectItem(form->itemAt(row, role), out);
        return;
    }
    for (int i = 0; i < layout->count(); ++i)
        collectItem(layout->itemAt(i), out);
}

} // namespace

void UpdateDialog::tabInLayoutOrder()
{
    QList<QWidget*> order;
    if (layout())
        collectInOrder(layout(), order);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void UpdateDialog::setCancelText(const QString& text) { m_cancel->setText(text); }

QLineEdit* UpdateDialog::entry(const QString& field) const
{
    auto it = m_entries.find(field);
    return it == m_entries.end() ? nullptr : it->second;
}

void UpdateDialog::fromRecord()
{
    for (const auto& field : m_controller.fields())
        if (auto* e = entry(field.name); e)
            e->setText(field.get());
}

void UpdateDialog::toRecord()
{
    if (!m_controller.editable())
        return;
    for (const auto& field : m_controller.fields())
        if (auto* e = entry(field.name); e && !field.readOnly)
            field.set(e->text());
}

int UpdateDialog::run()
{
    // Opening may tell a refusal or run a lookup's picker: the program's code, which may end
    // this form or its window.
    CallOut call(this, m_controller);
    if (!call.answerOr(false, [&] { return m_controller.open(); }))
        return call.alive() ? m_controller.response() : int(REQUEST_CANCELLED);
    fromRecord();
    // Typing starts in the record's first field, not on whatever control the window made first.
    if (!focusWidget())
        for (const auto& field : m_controller.fields())
            if (auto* e = entry(field.name); e && !e->isReadOnly() && e->isVisibleTo(this)) {
                e->setFocus(Qt::OtherFocusReason);
                break;
            }
    runModal(*this);
    if (m_controller.response() == RESPONSE_NONE) // closed some other way: nothing stored
        m_controller.cancel();
    return m_controller.response();
}

void UpdateDialog::accept()
{
    toRecord();
    // A refusal told or a question asked runs the program's code, which may end this form or
    // its window.
    CallOut call(this, m_controller);
    if (!call.answerOr(false, [&] { return m_controller.ok(); })) {
        if (!call.alive())
            return;
        fromRecord(); // a pick on OK may have filled fields
        // Selected, so what the user types next replaces the refused value.
        if (auto* e = entry(m_controller.focusField())) {
            e->setFocus();
            e->selectAll();
        }
        return;
    }
    QDialog::accept();
}

void UpdateDialog::reject()
{
    if (CallOut(this, m_controller).survives([&] { m_controller.cancel(); }))
        QDialog::reject();
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isHistoryKey(event)) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && m_controller.restoreHistory(edit->objectName())) {
            // Only this entry: what was typed into the others is not yet in the record.
            for (const auto& field : m_controller.fields())
                if (field.name == edit->objectName())
                    edit->setText(field.get());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vrt
