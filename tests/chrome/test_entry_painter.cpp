// The entry painter on real line edits: the themed frame inside the control for each state,
// the control's own fill inside it, and a clean hand-back of the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "chrome/ControlPainter.h"

#include <memory>
#include "tests/support/WaitFor.h"

using namespace pxp;

namespace {

COLORREF pixel(const QImage& image, int x, int y)
{
    const QRgb px = image.pixel(x, y);
    return rgb(qRed(px), qGreen(px), qBlue(px));
}
COLORREF colour(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

QImage render(QWidget& w) { return w.grab().toImage(); }

std::unique_ptr<ThemeLibrary> noLibrary() { return nullptr; }

} // namespace

TEST(EntryPainter, FrameFollowsTheEntryState)
{
    QLineEdit edit;
    edit.resize(120, 24);
    PXPENTRYCLASS painter;
    ASSERT_TRUE(painter.INIT(&edit));
    // INIT records the painter on the control under this property as a QObject pointer, and the
    // hand-back tests check that the property is removed again.
    EXPECT_EQ(edit.property("PXPControlClassAddr").value<QObject*>(), &painter);

    struct Case {
        const char* name;
        bool enabled, readOnly;
        long state;
    };
    // The last case returns to writable after being disabled, so the reported state must follow
    // the control back rather than keep the disabled value.
    const Case cases[] = {
        {"writable", true, false, ETS_NORMAL},
        {"read-only", true, true, ETS_READONLY},
        {"disabled", false, false, ETS_DISABLED},
        {"writable again", true, false, ETS_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.setEnabled(c.enabled);
        edit.setReadOnly(c.readOnly);
        const QImage image = render(edit);
        EXPECT_EQ(painter.STATE(), c.state);
        const COLORREF frame = editFrameColor(c.state);
        // These are points on the outermost rows and columns of the 120 by 24 control, where x 119
        // and y 23 are width minus one and height minus one, so the whole ring must carry the
        // state's frame colour.
        for (const QPoint& p : {QPoint(0, 0), QPoint(60, 0), QPoint(0, 12), QPoint(119, 12), QPoint(60, 23), QPoint(119, 23)})
            EXPECT_EQ(pixel(image, p.x(), p.y()), frame) << p.x() << "," << p.y();
        // Inside the ring the entry keeps its own fill.
        const COLORREF base = colour(edit.palette().color(edit.isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
        // The points at (1,1) and (118,22) sit one pixel inside the corners, so the frame is
        // exactly one pixel thick and never covers the entry's fill.
        EXPECT_EQ(pixel(image, 1, 1), base);
        EXPECT_EQ(pixel(image, 118, 22), base);
    }
}

TEST(EntryPainter, HoverAndFocusLightTheFrame)
{
    QWidget window;
    window.resize(200, 100);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 120, 24);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 50, 120, 24);
    PXPENTRYCLASS painter;
    ASSERT_TRUE(painter.INIT(edit));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    WAIT_TRUE(other->hasFocus());

    // Moving to an empty spot of the window first means the next move into the entry registers as
    // an entry into it, even if the pointer started there.
    QTest::mouseMove(&window, QPoint(150, 90));
    QTest::mouseMove(edit, QPoint(60, 12));
    WAIT_TRUE(edit->underMouse());
    WAIT_EQ(painter.STATE(), ETS_HOT);
    EXPECT_EQ(pixel(render(*edit), 0, 12), editFrameColor(ETS_HOT));

    // The pointer still rests on the entry, so the focused frame must take precedence over the hot
    // one.
    edit->setFocus();
    WAIT_EQ(painter.STATE(), ETS_FOCUSED);
    EXPECT_EQ(pixel(render(*edit), 0, 12), editFrameColor(ETS_FOCUSED));

    // The state falls back to normal only after the focus has moved away and the pointer has left
    // the entry.
    other->setFocus();
    QTest::mouseMove(&window, QPoint(150, 90));
    WAIT_EQ(painter.STATE(), ETS_NORMAL);
}

TEST(EntryPainter, KillHandsTheEntryBack)
{
    QLineEdit edit;
    edit.resize(120, 24);
    // The style and the plain image are kept so the test can show that KILL restores both exactly.
    QStyle* before = edit.style();
    const QImage plain = render(edit);
    HTHEME theme = 0;
    {
        PXPENTRYCLASS painter;
        ASSERT_TRUE(painter.INIT(&edit));
        theme = painter.HTHEME();
        PXPENTRYCLASS second;
        // A control that is already painted is refused to a second painter.
        EXPECT_FALSE(second.INIT(&edit));
        EXPECT_NE(edit.style(), before);
        EXPECT_NE(pixel(render(edit), 0, 12), pixel(plain, 0, 12));
        painter.KILL();
        EXPECT_FALSE(edit.property("PXPControlClassAddr").isValid());
        EXPECT_EQ(edit.style(), before);
        EXPECT_FALSE(edit.testAttribute(Qt::WA_SetStyle));
        // Closing the theme handle that the painter held fails, which shows KILL has already
        // closed it.
        EXPECT_EQ(PXPGlobal.CLOSETHEME(theme), THEME_FAILED); // closed already
        // Repeating KILL, and then destroying the painter at the end of the scope, must still
        // leave the control rendering as it did before INIT.
        painter.KILL();
    }
    EXPECT_EQ(render(edit), plain);
}

TEST(EntryPainter, NoPainterWithoutThemes)
{
    ScopedThemeLoader none(noLibrary);
    PXPGLOBALCLASS plain;
    QLineEdit edit;
    PXPENTRYCLASS painter;
    // The painter is pointed at a global created while the loader yields no library, so no theme
    // can be opened for it.
    painter.PGLOBAL = &plain;
    EXPECT_FALSE(painter.INIT(&edit));
    EXPECT_FALSE(edit.property("PXPControlClassAddr").isValid());
    EXPECT_FALSE(edit.testAttribute(Qt::WA_SetStyle));

    PXPCONTROLCLASS unknownClass;
    EXPECT_FALSE(unknownClass.INIT(&edit, QStringLiteral("   ")));
    EXPECT_FALSE(unknownClass.INIT(&edit, QStringLiteral("NoSuchClass")));
}

TEST(EntryPainter, PainterGoesWithItsControlWhenAskedTo)
{
    auto edit = std::make_unique<QLineEdit>();
    QPointer<PXPENTRYCLASS> owned = new PXPENTRYCLASS;
    // With AUTOCLEANUP set, the painter goes away with its control, and the QPointer then reads
    // null.
    owned->AUTOCLEANUP = true;
    ASSERT_TRUE(owned->INIT(edit.get()));
    PXPENTRYCLASS kept;
    auto second = std::make_unique<QLineEdit>();
    ASSERT_TRUE(kept.INIT(second.get()));

    edit.reset();
    WAIT_TRUE(owned.isNull());
    // The kept painter has no AUTOCLEANUP, so it outlives its control; it must then report no
    // control and return false from UPDATESTATES, and the refresh calls are made with no control
    // present.
    second.reset();
    EXPECT_EQ(kept.control(), nullptr);
    EXPECT_FALSE(kept.UPDATESTATES());
    kept.REFRESH();
    kept.RELOADTHEME();
}
