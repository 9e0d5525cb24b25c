#pragma once
// Driving a form the program runs modally, as a user does it: the pick lists it opens on its
// own take their first row, and OK is pressed with the keyboard.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QTest>

#include <algorithm>

#include "runtime/BrowseView.h"
#include "runtime/WindowManager.h"
#include "tests/support/WaitFor.h"

// A pick list a form opens (a category, a customer, a contact group): its first row is taken.
inline int pickFirst(QDialog& d)
{
    // The list of what is picked (a contact browse shows its groups beside it).
    QList<QAbstractItemView*> views = d.findChildren<QAbstractItemView*>();
    std::stable_partition(views.begin(), views.end(), [](QAbstractItemView* v) { return v->objectName().compare(QLatin1String("?LIST"), Qt::CaseInsensitive) == 0; });
    for (auto* view : views) {
        if (!view->isVisibleTo(&d) || !view->model() || view->model()->rowCount() == 0)
            continue;
        view->setCurrentIndex(view->model()->index(0, 0));
        if (auto* browse = qobject_cast<vrt::BrowseView*>(view))
            browse->browse().resetFromView();
        break;
    }
    if (auto* select = d.findChild<QAbstractButton*>(QStringLiteral("?SELECT")))
        select->click();
    else if (QAbstractButton* ok = vrt::FormKeys::okButton(d))
        ok->click();
    else
        d.accept();
    return d.result();
}

// Enter on the form's OK; true when that ended the form. One that stays open is cancelled,
// as only Cancel would have left it.
inline bool pressOk(QDialog& d)
{
    QAbstractButton* ok = vrt::FormKeys::okButton(d);
    EXPECT_NE(ok, nullptr);
    if (!ok) {
        d.reject();
        return false;
    }
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    const bool ended = testsupport::waitFor([&] { return !d.isVisible(); });
    if (!ended)
        d.reject();
    return ended;
}
