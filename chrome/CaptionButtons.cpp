/*
 * Draws up to eight image buttons into the title bar of one MDI sub-window and turns mouse presses
 * on them into click reports. INIT checks the window, marks it with a property and installs this
 * object as its event filter. From then on the filter repaints the buttons over the title bar on
 * each paint, tracks press, drag and release on them, adds them through ADDBUTTONS the first time
 * the window is shown, and undoes everything on close through KILL. ADDBUTTON fills BUTTONS in
 * order, and buttonRect lays them out leftwards from the title bar's own buttons, so the place of
 * button n depends on the borders of buttons 1 to n. When ADDITEM set an outside handler WCB, it
 * receives ADDBUTTONS and BUTTONCLICKEDON in place of the virtual defaults.
 */
#include "chrome/CaptionButtons.h"


#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QThread>
#include <cstdio>

#include "chrome/GdiClass.h"
#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"

Merivox_WCB_Class::Merivox_WCB_Class() = default;

Merivox_WCB_Class::~Merivox_WCB_Class() { KILL(); }

// Trailing blanks are cut and the current thread id is put in front, so "x  " from thread 7
// becomes "7] x". The line goes to whatever is connected to trace, and to stderr only when nothing
// is.
void Merivox_WCB_Class::TRACE(const QString& text)
{
    QString t = text;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    const QString line = QStringLiteral("%1] %2").arg(quintptr(QThread::currentThreadId())).arg(t);
    if (isSignalConnected(QMetaMethod::fromSignal(&Merivox_WCB_Class::trace)))
        emit trace(line);
    else
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

int Merivox_WCB_Class::INIT(QWidget* window)
{
    // Only a QMdiSubWindow passes; a null window fails here too, with an empty title in the
    // message.
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    if (!sub) {
        const QString title = window ? window->windowTitle() : QString();
        vrt::message(QStringLiteral("Window Caption Buttons can only be used on MDI windows!\n\nWindow Title:  ") + title,
                     QStringLiteral("Notification..."));
        return 0;
    }
    m_window = sub;
    m_watched = sub;
    // m_opened starts as the window's visibility, so a window that is already showing gets no
    // ADDBUTTONS from a later Show; only a hidden one gets it when it first opens.
    m_opened = sub->isVisible();
    // The property names this object on the window while it is attached; KILL sets it back to an
    // empty value.
    sub->setProperty("Merivox_WCB_Class", QVariant::fromValue(static_cast<QObject*>(this)));
    INITDONE = true;
    sub->installEventFilter(this);
    return 1;
}

void Merivox_WCB_Class::ADDITEM(QWidget* window, WINDOWCAPTIONBUTTONS* handler)
{
    // The handler is stored only when INIT succeeds, so a rejected window leaves WCB as it was.
    if (INIT(window))
        WCB = handler;
}

// Without an outside handler this default does nothing; a descendant may override it.
void Merivox_WCB_Class::ADDBUTTONS()
{
    if (WCB)
        WCB->ADDBUTTONS();
}

void Merivox_WCB_Class::BUTTONCLICKEDON(long button)
{
    if (WCB)
        WCB->BUTTONCLICKEDON(button);
}

// Example: "MY~PIC.V1.ICO" becomes "MYPIC_V1.ICO", since only the first tilde and the first dot
// change, after the cut to 80 characters.
QString Merivox_WCB_Class::imageName(const QString& image)
{
    QString n = image.left(80);
    if (const int tilde = n.indexOf(QLatin1Char('~')); tilde >= 0)
        n.remove(tilde, 1);
    if (const int dot = n.indexOf(QLatin1Char('.')); dot >= 0)
        n[dot] = QLatin1Char('_');
    return n;
}

int Merivox_WCB_Class::ADDBUTTONFEQ(QObject* control, long rightBorder)
{
    if (!INITDONE || !control)
        return 0;
    QString image;
    // Only buttons, actions and labels name an image; an empty name then fails in ADDBUTTON as an
    // unknown type.
    if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAction*>(control))
        image = control->property("iconName").toString();
    else if (auto* label = qobject_cast<QLabel*>(control))
        image = label->text();
    else
        return 0;
    return ADDBUTTON(image, rightBorder);
}

int Merivox_WCB_Class::ADDBUTTONFEQ(long control, long rightBorder)
{
    // The number is turned into a control through the ButtonSource given to setButtons; without
    // one nothing is added.
    if (!INITDONE || !m_buttons)
        return 0;
    return ADDBUTTONFEQ(m_buttons->buttonOf(control), rightBorder);
}

int Merivox_WCB_Class::ADDBUTTON(const QString& image, long rightBorder)
{
    if (!INITDONE)
        return 0;
    // The type comes from a substring of the upper-cased name, with ICO tested first: "icon.bmp"
    // counts as an icon because "ICON" contains ICO.
    const QString upper = image.toUpper();
    TSBRWCB b;
    if (upper.contains(QLatin1String("ICO"))) {
        b.IMAGETYPE = 1;
    } else if (upper.contains(QLatin1String("BMP"))) {
        b.IMAGETYPE = 0;
    } else {
        TRACE(QStringLiteral("SBRWCB : AddButton : LoadImage : * FAILED * : ") + upper +
              QStringLiteral(" Unknown Image type - check extention"));
        return 0;
    }
    // The lookup uses the mangled upper-case name, so "play.ico" is asked for as "PLAY_ICO".
    const QString name = imageName(upper);
    b.HIMAGE = m_icons ? m_icons->iconOf(name) : QIcon();
    // Without an image of the window's own, the program's resources have it.
    if (b.HIMAGE.isNull())
        if (const QImage own = IconRegistry::load(QString(), name, b.WIDTH, b.HEIGHT); !own.isNull())
            b.HIMAGE = QIcon(QPixmap::fromImage(own));
    if (b.HIMAGE.isNull()) {
        // Each resource kind looked for, then the image, then the button.
        const QStringList kinds = b.IMAGETYPE == 1 ? QStringList{QStringLiteral("3")}
                                                   : QStringList{QStringLiteral("IMAGE"), QStringLiteral("2")};
        for (const QString& kind : kinds)
            TRACE(QStringLiteral("SBRWCB : LoadRscImage : FindResource RES: %1 pRscType=%2 hRscInfoBlock=0").arg(name, kind));
        TRACE(QStringLiteral("SBRWCB : %1 : * FAILED TO LOAD  RES: %2 hImage=00000000")
                  .arg(b.IMAGETYPE == 1 ? QStringLiteral("ImageFromICO") : QStringLiteral("ImageFromBMP"), name));
        TRACE(QStringLiteral("SBRWCB : AddButton : LoadImage : * FAILED * : ") + upper);
        return 0;
    }
    // Eight places: a ninth button is refused rather than written past them.
    if (BUTTONCNT >= int(BUTTONS.size())) {
        TRACE(QStringLiteral("SBRWCB : InsertButton : * FAILED * : (SBRWCB &= NULL)"));
        return 0;
    }
    // RIGHTBORDER is extra space kept to the right of this button; buttonRect subtracts it when
    // placing this button, and so it also moves every button added after it.
    b.RIGHTBORDER = int(rightBorder);
    BUTTONS[size_t(BUTTONCNT++)] = b;
    // Repainted so the new button shows at once; the window may already be gone, hence the check.
    if (m_window)
        m_window->update();
    return 1;
}

// Only the two suffixes are reported, and a type with no names is skipped. The type number is
// traced as eight upper-case hex digits, so 14 prints as 0000000E.
int Merivox_WCB_Class::ENUMRESOURCETYPES()
{
    // The program's images are its resources: icons (group icons) and bitmaps.
    const QStringList names = IconRegistry::programImages();
    struct Type {
        unsigned number;
        const char* name;
        QLatin1String suffix;
    };
    for (const Type& type : {Type{2, "RT_BITMAP", QLatin1String("_BMP")}, Type{14, "RT_GROUP_ICON", QLatin1String("_ICO")}}) {
        QStringList ofType;
        for (const QString& n : names)
            if (n.endsWith(type.suffix))
                ofType << n;
        if (ofType.isEmpty())
            continue;
        const QString number = QStringLiteral("%1").arg(type.number, 8, 16, QLatin1Char('0')).toUpper();
        TRACE(QStringLiteral("SBRWCB : EnumResType : Type=") + number + u' ' + QLatin1String(type.name));
        for (const QString& n : ofType)
            TRACE(QStringLiteral("SBRWCB : EnumResName :      Name=") + n);
    }
    return 1;
}

// Returns 0 in every case; without INIT it traces nothing and changes nothing. WCB, m_window and
// m_opened are kept, but buttons can only be added again after a new INIT.
int Merivox_WCB_Class::KILL()
{
    if (!INITDONE)
        return 0;
    TRACE(QStringLiteral("SBRWCB : Kill  ") + (m_window ? m_window->windowTitle() : QString()));
    if (m_window) {
        m_window->setProperty("Merivox_WCB_Class", QVariant());
        m_window->removeEventFilter(this);
        // The repaint takes the buttons off the title bar, since the filter no longer paints them.
        m_window->update();
    }
    INITDONE = false;
    for (TSBRWCB& b : BUTTONS)
        b = TSBRWCB();
    BUTTONCNT = 0;
    // MOUSEDOWN is dropped so a press cut short by the close leaves no drag to finish.
    MOUSEDOWN = false;
    return 0;
}

// Each button ends where the one before it starts: its left edge is the previous left minus size
// minus its RIGHTBORDER plus 2. With systemLeft 200, size 20 and no borders, button 1 starts at
// 182 and button 2 at 164, each 18 wide and 16 high.
QRect Merivox_WCB_Class::buttonRect(int n, int systemLeft, int top, int size) const
{
    int right = systemLeft;
    int left = right;
    for (int i = 1; i <= n && i <= BUTTONCNT; ++i) {
        left = right - size - BUTTONS[size_t(i - 1)].RIGHTBORDER + 2;
        if (i < n)
            right = left;
    }
    return QRect(left, top, size - 2, size - 4);
}

// The layout comes from the window's style, through a title-bar option as wide as the window and
// as high as the style's title bar.
QRect Merivox_WCB_Class::buttonRect(int n) const
{
    if (!m_window)
        return {};
    QStyleOptionTitleBar opt;
    opt.initFrom(m_window);
    opt.rect = QRect(0, 0, m_window->width(), m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, m_window));
    opt.titleBarFlags = m_window->windowFlags();
    opt.subControls = QStyle::SC_All;
    int systemLeft = opt.rect.right();
    // systemLeft ends at the left edge of the leftmost standard button the style places; with none
    // it stays at the bar's right edge.
    for (QStyle::SubControl sc : {QStyle::SC_TitleBarCloseButton, QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarMinButton,
                                  QStyle::SC_TitleBarNormalButton, QStyle::SC_TitleBarContextHelpButton})
        if (const QRect r = m_window->style()->subControlRect(QStyle::CC_TitleBar, &opt, sc, m_window); r.isValid())
            systemLeft = std::min(systemLeft, r.left());
    // Buttons are never smaller than 16 pixels, whatever the style reports.
    const int size = std::max(16, m_window->style()->pixelMetric(QStyle::PM_TitleBarButtonSize, &opt, m_window));
    // As the title bar's own buttons stand: two pixels in from the top and the bottom of a
    // button's height.
    const int top = std::max(0, (opt.rect.height() - size) / 2 + 2);
    // With a 24-pixel bar and size 16, top is (24 - 16) / 2 + 2 = 6.
    return buttonRect(n, systemLeft, top, size);
}

// Buttons are tested from 1 up, each with two extra pixels above and below, so the first one
// containing p wins; 0 means none.
int Merivox_WCB_Class::hit(const QPoint& p) const
{
    for (int n = 1; n <= BUTTONCNT; ++n)
        if (buttonRect(n).adjusted(0, -2, 0, 2).contains(p))
            return n;
    return 0;
}

// Each button gets a style-drawn command panel, sunken while PRESSED, and its image in a rectangle
// inset by 2 at the top-left and 3 at the bottom-right, moved one pixel down and right while
// pressed.
void Merivox_WCB_Class::paintButtons()
{
    QPainter p(m_window);
    for (int n = 1; n <= BUTTONCNT; ++n) {
        const TSBRWCB& b = BUTTONS[size_t(n - 1)];
        const QRect r = buttonRect(n);
        QStyleOptionButton opt;
        opt.initFrom(m_window);
        opt.rect = r;
        opt.state = QStyle::State_Enabled | (b.PRESSED ? QStyle::State_Sunken : QStyle::State_Raised);
        m_window->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, m_window);
        QRect inner = r.adjusted(2, 2, -3, -3);
        if (b.PRESSED)
            inner.translate(1, 1);
        // Centred at its own size; an image wider than the button fills it with its middle.
        QPixmap image = b.HIMAGE.pixmap(b.WIDTH, b.HEIGHT);
        // The icon may give a pixmap of another size; it is scaled so that the centring below
        // works on WIDTH and HEIGHT.
        if (!image.isNull() && image.size() != QSize(b.WIDTH, b.HEIGHT))
            image = image.scaled(b.WIDTH, b.HEIGHT);
        // With size 20 the button is 18 by 16 and inner is 13 by 11; a 16-by-16 image gives dx =
        // -1 and dy = -2, so the source rectangle (1, 2, 13, 11) shows its middle.
        const int dx = (inner.width() - b.WIDTH) / 2, dy = (inner.height() - b.HEIGHT) / 2;
        if (b.WIDTH < inner.width())
            p.drawPixmap(QRect(inner.left() + dx, inner.top() + dy, b.WIDTH, b.HEIGHT), image);
        else
            p.drawPixmap(inner, image, QRect(-dx, -dy, inner.width(), inner.height()));
    }
}

void Merivox_WCB_Class::openButtons()
{
    // The window is held in a local QPointer because the handler may delete this object and
    // m_window with it; INITDONE is checked because a close may have run KILL between the Show and
    // this queued call.
    const QPointer<QMdiSubWindow> window = m_window;
    if (!INITDONE || !window)
        return;
    // An outside handler takes the place of ADDBUTTONS, even one a descendant overrides. It may
    // end this object or its window; the title bar shows what it added.
    if (CallOut(this, window).survives([&] { WCB ? WCB->ADDBUTTONS() : ADDBUTTONS(); }))
        window->update();
}

bool Merivox_WCB_Class::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as the object it was given as: a window being destroyed still sends its
    // children's events here, and is no longer a sub-window then.
    if (!INITDONE || m_window.isNull() || watched != m_watched)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // The window opening adds the buttons; showing it again adds none. They are added once
        // Qt's showing is over: the handler may close the window, which Qt would go on showing.
        if (!m_opened) {
            m_opened = true;
            QMetaObject::invokeMethod(this, &Merivox_WCB_Class::openButtons, Qt::QueuedConnection);
        }
        return false;
    case QEvent::Close:
        // Close is not consumed, so the window still closes; the buttons are removed first.
        KILL();
        return false;
    case QEvent::Paint:
        // The title bar first, the buttons over it.
        static_cast<QObject*>(m_window.data())->event(event);
        paintButtons();
        // Returning true keeps the window from painting again over the buttons.
        return true;
    // Only a left press on a button is taken, and consumed so the title bar does not also act on
    // it; other presses pass to the window.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const int n = e->button() == Qt::LeftButton ? hit(e->position().toPoint()) : 0;
        if (!n)
            return false;
        ACTIVEBUTTON = n;
        BUTTONS[size_t(n - 1)].PRESSED = true;
        MOUSEDOWN = true;
        m_window->update();
        return true;
    }
    // While a button is held, moves are consumed and the button shows pressed only while the
    // pointer is over it, with the same 2-pixel margin as hit.
    case QEvent::MouseMove: {
        if (!MOUSEDOWN)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const bool on = buttonRect(ACTIVEBUTTON).adjusted(0, -2, 0, 2).contains(e->position().toPoint());
        if (on != BUTTONS[size_t(ACTIVEBUTTON - 1)].PRESSED) {
            BUTTONS[size_t(ACTIVEBUTTON - 1)].PRESSED = on;
            m_window->update();
        }
        return true;
    }
    // The click is reported only when the release lands on the held button; either way the button
    // comes up and the press ends.
    case QEvent::MouseButtonRelease: {
        if (!MOUSEDOWN)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        // n is copied because ACTIVEBUTTON may change before the queued call runs; with this
        // object as the context, the call is dropped if it is deleted first.
        const int n = ACTIVEBUTTON;
        if (buttonRect(n).adjusted(0, -2, 0, 2).contains(e->position().toPoint()))
            // Reported after the release is done, as a posted notification would be.
            QMetaObject::invokeMethod(this, [this, n] { BUTTONCLICKEDON(n); }, Qt::QueuedConnection);
        BUTTONS[size_t(n - 1)].PRESSED = false;
        MOUSEDOWN = false;
        m_window->update();
        return true;
    }
    default:
        return false;
    }
}
