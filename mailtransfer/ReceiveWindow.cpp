/*
 * Shows the receive's progress in a window that starts hidden: a list whose one visible column
 * holds each account's text, filled row by row from the controller's textChanged signal, and a
 * Prekid button wired to the controller's cancel. Column widths are restored when the window is
 * built and saved again when the controller emits closed.
 */
#include "mailtransfer/ReceiveWindow.h"

#include "mailtransfer/ReceiveController.h"
#include "corvalde/Corvalde.h"
#include "services/Quilvo.h"
#include "procedures/common/ListLayoutView.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korbelsteen {

ReceiveWindow::ReceiveWindow(ReceiveController& controller, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Email"));
    setFont(QFont(QStringLiteral("Tahoma")));
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    const auto tr = [](const QString& t) { return corvalde::translator().QVSTR(t); };
    m_list->setHeaderLabels({QStringLiteral("ID"), tr(QStringLiteral("Slanje i primanje")), QStringLiteral("Mail Host"),
                             QStringLiteral("Pop User Name"), QStringLiteral("Pop Password"),
                             QStringLiteral("Pop Mail Port"), QStringLiteral("Pop Ssl")});
    // Only column 1, the progress text, stays visible; the rest stay hidden.
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->setColumnHidden(c, c != 1);
    m_list->setColumnWidth(1, 333);
    auto* cancel = new QPushButton(QIcon(QStringLiteral(":/icons/cancel.ico")), tr(QStringLiteral("Prekid")), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, &controller, &ReceiveController::cancel);
    // The list's column widths live in the working folder's Standard.ini.
    VelmoraDll::restoreListLayout(m_list->header(), QStringLiteral("W_Korbelsteen"), QStringLiteral("?L:AccountsQ"));
    // Saves under the same keys the restore above read.
    connect(&controller, &ReceiveController::closed, this, [this] {
        VelmoraDll::saveListLayout(m_list->header(), QStringLiteral("W_Korbelsteen"), QStringLiteral("?L:AccountsQ"));
    });
    connect(&controller, &ReceiveController::textChanged, this, [this](int row, const QString& text) {
        // A row past the end is reached by adding empty items first; row 2 on an empty list adds
        // three.
        while (m_list->topLevelItemCount() <= row)
            m_list->addTopLevelItem(new QTreeWidgetItem());
        m_list->topLevelItem(row)->setText(1, text);
    });
    // Without a primary screen the window keeps its position; otherwise its right edge sits 4
    // pixels left of the screen's width.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - 4, y());
    hide();
}

} // namespace korbelsteen
