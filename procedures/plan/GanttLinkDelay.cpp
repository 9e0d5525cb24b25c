/*
 * Builds the link-delay dialog: a bold heading, a right-aligned entry seeded with the current
 * delay, and Prekid/OK buttons wired to reject and accept. F_LinkOdgoda themes it, runs it modally
 * and returns the entry's value only on accept.
 */
#include "procedures/plan/GanttLinkDelay.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace panes {

LinkDelayDialog::LinkDelayDialog(int delay, const std::function<QString(const QString&)>& translate, QWidget* parent)
    : QDialog(parent)
{
    // An empty translate function leaves each text untranslated.
    const auto tr = [&translate](const char* text) {
        const QString t = QString::fromUtf8(text);
        return translate ? translate(t) : t;
    };
    setObjectName(QStringLiteral("F_LinkOdgoda"));
    setWindowTitle(tr("Link odgoda"));
    auto* box = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Odgoda (dana)"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    box->addWidget(heading);
    auto* form = new QFormLayout;
    m_entry = new QLineEdit(QString::number(delay), this);
    m_entry->setObjectName(QStringLiteral("MN:ODGODA"));
    // The pattern admits an optional minus and at most four digits. It also admits "" and "-", so
    // value() must cope with text that is not a number.
    m_entry->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,4}")), m_entry));
    m_entry->setAlignment(Qt::AlignRight);
    form->addRow(tr("Odgoda:"), m_entry);
    box->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Prekid"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    // OK is the default button, so Enter accepts.
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    box->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int LinkDelayDialog::value() const
{
    bool ok = false;
    const int v = m_entry->text().toInt(&ok);
    // Unparsable text gives 0, e.g. "-" or "" yield 0 while "-12" yields -12.
    return ok ? v : 0;
}

std::optional<int> F_LinkOdgoda(int delay, QWidget* parent, const std::function<QString(const QString&)>& translate)
{
    LinkDelayDialog dialog(delay, translate, parent);
    pxp::themeLibraryWindow(&dialog);
    // Any result but Accepted, such as Prekid or Esc, returns none.
    if (vrt::runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

} // namespace panes
