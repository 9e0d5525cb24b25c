#include "chrome/VorovevevClass.h"

#include "chrome/ChromeGlobals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "chrome/TooltipControl.h"
#include "runtime/CallOut.h"
#include <QVBoxLayout>

using namespace ptb;

namespace {

std::function<long(const QStringList&)>& popupHookRef()
{
    static std::function<long(const QStringList&)> hook;
    return hook;
}

std::function<void(QMenu&, const VOROVEVEVCLASS&)>& popupStylerRef()
{
    static std::function<void(QMenu&, const VOROVEVEVCLASS&)> styler;
    return styler;
}

QRect toQRect(const Rect& r) { return QRect(int(r.left), int(r.top), int(r.width()), int(r.height())); }

int dpiOf(const QWidget* w)
{
    const QScreen* s = w->screen();
    return s ? int(s->logicalDotsPerInchY()) : 96;
}

// ---------------------------------------------------------------- fields with a prompt

// A widget the toolbar hosts (a combo box, an entry field or a window control), with an
// optional prompt drawn before it.
class PromptedFieldClass : public ControlClass {
public:
    PromptedFieldClass(VOROVEVEVCLASS* tb, const QString& prompt, long promptWidth)
        : m_tb(tb), SZPROMPT(prompt.left(99)), NPROMPTWIDTH(promptWidth)
    {
    }

    void DRAW(PaintContext& ctx, const Band&, const Item&, const Rect&) const override
    {
        if (NPROMPTWIDTH > 0)
            ctx.drawText(SZPROMPT, RPROMPT, false, RGB(0, 0, 0), ctx.font);
    }

    // The widget shows only while its band does.
    void SETVISIBLE(Model&, Item& item, bool on) override
    {
        const Band* b = m_tb->GETBAND(m_tb->GETCONTROLBANDID(item.ID));
        if (QWidget* w = field())
            w->setVisible(on && (!b || b->shown()));
    }
    void SETENABLED(Model&, Item&, bool on) override
    {
        if (QWidget* w = field())
            w->setEnabled(on);
    }

    VOROVEVEVCLASS* m_tb;
    QString SZPROMPT;
    long NPROMPTWIDTH;
    Rect RPROMPT;

protected:
    // The hosted widget; null once it is gone.
    virtual QWidget* field() const = 0;
};

// ---------------------------------------------------------------- combo boxes and entry fields

// A toolbar combo box's list: rows 7 pixels lower than the field (15 on a band of full
// height), the list 15 a row and one more, for at most its number of visible rows.
class ComboRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
    }
    int rowHeight = 15;
};

class ToolbarCombo : public QComboBox {
public:
    explicit ToolbarCombo(QWidget* parent) : QComboBox(parent), m_rows(new ComboRows(this)) { setItemDelegate(m_rows); }
    // The field was placed: its list's rows follow its height.
    void fieldPlaced()
    {
        if (const int rows = std::max(1, height() - 7); rows != m_rows->rowHeight) {
            m_rows->rowHeight = rows;
            emit m_rows->sizeHintChanged({});
        }
    }
    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget* list = view()->window();
        if (list && list != window())
            list->resize(list->width(), int(comboListHeight(count(), maxVisibleItems())));
    }

private:
    ComboRows* m_rows;
};

class DropComboClass : public PromptedFieldClass {
public:
    explicit DropComboClass(VOROVEVEVCLASS* tb, bool simple, const QString& prompt, bool readOnly)
        : PromptedFieldClass(tb, prompt, -1), BSIMPLE(simple), BREADONLY(readOnly)
    {
    }

    bool INIT(Model& tb, Item& item) override
    {
        ControlClass::INIT(tb, item);
        NPROMPTWIDTH = -1;
        const long id = item.ID;
        if (BSIMPLE) {
            auto* edit = new QLineEdit(m_tb);
            edit->setMaxLength(1024);
            edit->setReadOnly(BREADONLY);
            QObject::connect(edit, &QLineEdit::textEdited, m_tb, [this, id] { edited(id); });
            m_widget = edit;
        } else {
            auto* combo = new ToolbarCombo(m_tb);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setMaxLength(1024);
            combo->lineEdit()->setReadOnly(BREADONLY);
            QObject::connect(combo, &QComboBox::activated, m_tb, [this, id, combo](int index) {
                BCHANGED = false;
                m_tb->TAKEEVENT(1, m_tb->GETCONTROLBANDID(id), id, combo->itemData(index).toLongLong(), 1);
            });
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, m_tb, [this, id] { edited(id); });
            m_widget = combo;
        }
        // Return moves on, in a combo box as in an entry field.
        QObject::connect(lineEdit(), &QLineEdit::returnPressed, m_tb, [this] { moveFocusOn(); });
        // The text as typed, for readers on other threads.
        QObject::connect(lineEdit(), &QLineEdit::textChanged, m_tb, [this](const QString& t) {
            std::lock_guard<std::recursive_mutex> lock(m_tb->CRIT());
            SZEDIT = t;
        });
        m_widget->setFont(m_tb->measurer().font());
        m_widget->installEventFilter(m_tb);
        if (QLineEdit* e = lineEdit())
            e->installEventFilter(m_tb);
        m_widget->setEnabled(item.BENABLED);
        if (!item.SZCAPTION.isEmpty())
            setText(item.SZCAPTION);
        m_widget->setVisible(item.BVISIBLE);
        BMOVE = true;
        return true;
    }

    // The field may be the one whose event is being delivered (its handler deleting the item,
    // or the whole toolbar, when the focus leaves it or a row is chosen): it is cut off from
    // the toolbar now, no longer its child, and deleted once that event is over.
    void KILL(Model&, Item&) override
    {
        if (!m_widget)
            return;
        QLineEdit* edit = lineEdit();
        QObject::disconnect(m_widget, nullptr, m_tb, nullptr);
        m_widget->removeEventFilter(m_tb);
        if (edit) {
            QObject::disconnect(edit, nullptr, m_tb, nullptr);
            edit->removeEventFilter(m_tb);
        }
        m_widget->hide();
        m_widget->setParent(nullptr);
        m_widget->deleteLater();
        m_widget = nullptr;
    }

    bool readText(QString& text) const override
    {
        text = SZEDIT;
        return true;
    }

    long MEASUREWIDTH(const Model&, const Band& band, const Item& item, const Measurer& m) const override
    {
        if (item.NFIXEDWIDTH != 0)
            return item.NFIXEDWIDTH;
        if (band.NFIXEDWIDTH > 0)
            return band.NFIXEDWIDTH;
        auto* self = const_cast<DropComboClass*>(this);
        if (NPROMPTWIDTH == -1)
            self->NPROMPTWIDTH = SZPROMPT.trimmed().isEmpty() ? 0 : m.textWidth(SZPROMPT) + m_tb->BTNPADDING;
        return 100 + std::max<long>(0, NPROMPTWIDTH);
    }

    void REPOSITION(Model&, Band&, Item&, const Rect& A) override
    {
        if (!m_widget)
            return;
        // The field follows the toolbar's font.
        if (const QFont f = m_tb->measurer().font(); m_widget->font() != f)
            m_widget->setFont(f);
        m_widget->setGeometry(toQRect(comboFieldArea(A, NPROMPTWIDTH, RPROMPT)));
        if (auto* combo = dynamic_cast<ToolbarCombo*>(m_widget.data())) {
            combo->setMaxVisibleItems(NMAXCOUNT > 0 ? int(NMAXCOUNT) : std::max(1, combo->count()));
            combo->fieldPlaced();
        }
    }

    QLineEdit* lineEdit() const
    {
        if (auto* combo = qobject_cast<QComboBox*>(m_widget.data()))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(m_widget.data());
    }
    QComboBox* combo() const { return qobject_cast<QComboBox*>(m_widget.data()); }
    QString text() const { return lineEdit() ? lineEdit()->text() : QString(); }
    void setText(const QString& t)
    {
        if (QLineEdit* e = lineEdit())
            e->setText(t.left(1024));
    }
    void setReadOnly(bool on)
    {
        BREADONLY = on;
        if (QLineEdit* e = lineEdit())
            e->setReadOnly(on);
    }
    void focusLeft(long id)
    {
        if (!BCHANGED)
            return;
        BCHANGED = false;
        long value = 0;
        if (QComboBox* c = combo(); c && c->currentIndex() >= 0 && c->currentText() == c->itemText(c->currentIndex()))
            value = c->itemData(c->currentIndex()).toLongLong();
        m_tb->TAKEEVENT(1, m_tb->GETCONTROLBANDID(id), id, value, 1);
    }
    bool owns(QObject* o) const { return o && (o == m_widget || o == lineEdit()); }

    // Style 2 lights a frame while the pointer is over the field or it has the focus.
    void trackBorder(QEvent::Type type)
    {
        if (m_tb->GETSTYLE() != 2 || !m_widget)
            return;
        const bool focused = m_widget->hasFocus() || (lineEdit() && lineEdit()->hasFocus());
        switch (type) {
        case QEvent::FocusIn:
        case QEvent::Enter:
        case QEvent::MouseMove: BBORDER = true; break;
        case QEvent::FocusOut: BBORDER = false; break;
        case QEvent::Leave: BBORDER = focused; break;
        default: return;
        }
        if (BBORDER != BLASTBORDER)
            m_widget->update();
        BLASTBORDER = BBORDER;
    }
    // TAKEPAINT: with themes active, a one-pixel frame around the field, white or colour 39.
    void paintFrame()
    {
        COLORREF colour = 0;
        if (BBORDER && !CallOut(m_tb).survives([&] { colour = COLORREF(m_tb->GETCOLOR(39)); }))
            return;
        QPainter p(m_widget);
        p.setPen(BBORDER ? toQColor(colour) : QColor(Qt::white));
        p.drawRect(m_widget->rect().adjusted(0, 0, -1, -1));
    }
    bool BBORDER = false;
    bool BLASTBORDER = false;

    QPointer<QWidget> m_widget;
    bool BSIMPLE = false;
    bool BMOVE = false;
    bool BCHANGED = false;
    QString SZEDIT;
    bool BREADONLY = false;
    long NMAXCOUNT = 0;
    long NNUMITEMS = 0;

protected:
    QWidget* field() const override { return m_widget.data(); }

private:
    void edited(long id)
    {
        BCHANGED = true;
        m_tb->TAKEEVENT(2, m_tb->GETCONTROLBANDID(id), id, 0, 1);
    }
    // Return goes on to the window's next control after the toolbar, or to the toolbar.
    void moveFocusOn()
    {
        QWidget* next = m_tb->nextInFocusChain();
        while (next && next != m_tb &&
               (m_tb->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() ||
                !next->isVisible() || next->window() != m_tb->window()))
            next = next->nextInFocusChain();
        if (next && next != m_tb) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        m_tb->setFocus(Qt::TabFocusReason);
    }
};

// ---------------------------------------------------------------- hosted window controls

class CwContainerClass : public PromptedFieldClass {
public:
    CwContainerClass(VOROVEVEVCLASS* tb, QWidget* control, const QString& prompt)
        : PromptedFieldClass(tb, prompt, 0), m_control(control)
    {
    }

    bool INIT(Model& tb, Item& item) override
    {
        ControlClass::INIT(tb, item);
        if (!m_control)
            return false;
        m_oldParent = m_control->parentWidget();
        m_oldGeometry = m_control->geometry();
        m_wasVisible = !m_control->isHidden();
        m_oldLayout = m_oldParent && m_oldParent->layout() && m_oldParent->layout()->indexOf(m_control) >= 0
                          ? m_oldParent->layout()
                          : nullptr;
        ORGWIDTH = m_control->width();
        if (m_oldLayout) {
            m_placeholder = new QWidget(m_oldParent);
            m_placeholder->hide();
            delete m_oldLayout->replaceWidget(m_control, m_placeholder);
        }
        m_control->setParent(m_tb);
        m_control->setVisible(item.BVISIBLE);
        m_control->setEnabled(item.BENABLED);
        // Without themes the toolbar draws the control's border; with them the control blends in.
        BDRAWBORDER = !tb.GETPXPREFERENCES();
        m_control->installEventFilter(m_tb);
        return true;
    }

    // The control goes back where it was, as it was.
    void KILL(Model&, Item&) override
    {
        if (!m_control)
            return;
        m_control->removeEventFilter(m_tb);
        if (m_oldLayout && m_placeholder) {
            m_control->setParent(m_oldParent);
            delete m_oldLayout->replaceWidget(m_placeholder, m_control);
            delete m_placeholder.data();
        } else {
            m_control->setParent(m_oldParent);
            m_control->setGeometry(m_oldGeometry);
        }
        m_control->setVisible(m_wasVisible);
        m_control = nullptr;
    }

    long MEASUREWIDTH(const Model&, const Band&, const Item& item, const Measurer& m) const override
    {
        if (item.NFIXEDWIDTH != 0)
            return item.NFIXEDWIDTH;
        if (ORGWIDTH == 0)
            return 50;
        auto* self = const_cast<CwContainerClass*>(this);
        self->NPROMPTWIDTH = SZPROMPT.trimmed().isEmpty() ? 0 : m.textWidth(SZPROMPT) + 2 * m_tb->BTNPADDING;
        return ORGWIDTH + NPROMPTWIDTH;
    }

    void REPOSITION(Model& tb, Band&, Item&, const Rect& A) override
    {
        if (NPROMPTWIDTH > 0)
            RPROMPT = {A.left + 1, A.top + tb.BTNPADDING, A.left + NPROMPTWIDTH, A.bottom - 1};
        if (m_control)
            m_control->setGeometry(int(A.left + NPROMPTWIDTH + 2), int(A.top + 1), int(A.width() - NPROMPTWIDTH - 2),
                                   int(A.height() - 1));
    }

    void SETVISIBLE(Model& tb, Item& item, bool on) override
    {
        PromptedFieldClass::SETVISIBLE(tb, item, on);
        showSeparators(*m_tb, NSEPARATORID1, NSEPARATORID2, on);
    }
    long separatorBefore() const override { return NSEPARATORID1; }
    long separatorAfter() const override { return NSEPARATORID2; }

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_oldParent;
    QPointer<QLayout> m_oldLayout;
    QPointer<QWidget> m_placeholder;
    QRect m_oldGeometry;
    bool m_wasVisible = true;
    long ORGWIDTH = 0;
    long NSEPARATORID1 = 0;
    long NSEPARATORID2 = 0;
    bool BDRAWBORDER = false;

protected:
    QWidget* field() const override { return m_control.data(); }
};

// ---------------------------------------------------------------- mirroring buttons

class MimicButtonClass : public ButtonClass, public QObject {
public:
    MimicButtonClass(VOROVEVEVCLASS* tb, QAbstractButton* button, unsigned long flags)
        : m_tb(tb), m_button(button)
    {
        BMIMICTEXT = TESTFLAG(flags, PTB_MIMICTEXT);
        BMIMICICON = TESTFLAG(flags, PTB_MIMICICON);
        BMIMICTOOLTIP = TESTFLAG(flags, PTB_MIMICTOOLTIP);
        BMIMICENABLE = TESTFLAG(flags, PTB_MIMICENABLE);
        BMIMICSHOW = TESTFLAG(flags, PTB_MIMICSHOW);
    }

    bool INIT(Model& tb, Item& item) override
    {
        ButtonClass::INIT(tb, item);
        if (m_button)
            m_button->installEventFilter(this);
        return true;
    }

    void KILL(Model&, Item&) override
    {
        if (m_button)
            m_button->removeEventFilter(this);
        m_button = nullptr;
    }

    long MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const override
    {
        return ButtonClass::MEASUREWIDTH(tb, band, item, m);
    }

    // Copies what the flags ask for from the window button; a new caption or tooltip lays the
    // toolbar out again. False once the toolbar went (its hooks may take it away).
    bool UPDATEMIMIC()
    {
        if (!m_button)
            return true;
        Item* item = m_tb->GETCONTROL(ID);
        if (!item)
            return true;
        const CallOut life(m_tb);
        bool changed = false;
        if (BMIMICTEXT && m_button->text() != item->SZCAPTION) {
            item->SZCAPTION = m_button->text();
            changed = true;
        }
        if (BMIMICTOOLTIP && m_button->toolTip() != SZTOOLTIP) {
            SZTOOLTIP = m_button->toolTip();
            changed = true;
        }
        const QString iconName = m_button->property("iconName").toString();
        // The mirror goes with its item: what it copies is read before each step.
        const long id = ID;
        const QPointer<QAbstractButton> button = m_button;
        VOROVEVEVCLASS* tb = m_tb;
        const bool enable = BMIMICENABLE, show = BMIMICSHOW;
        if (BMIMICICON && iconName != item->SZICON)
            tb->SETICON(id, iconName);
        if (!life.alive() || !button)
            return life.alive();
        if (enable && button->isEnabled() != tb->GETENABLED(id))
            tb->SETENABLED(id, button->isEnabled());
        if (!life.alive() || !button)
            return life.alive();
        if (show && button->isHidden() == tb->GETVISIBLE(id))
            tb->SETVISIBLE(id, !button->isHidden());
        if (!life.alive())
            return false;
        return !changed || CallOut(tb).survives([&] { tb->REFRESH(true); });
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::EnabledChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ToolTipChange:
        case QEvent::DynamicPropertyChange: // its icon name
        case QEvent::Paint:
            // The button's text and icon have no change event of their own; its next paint shows them.
            QTimer::singleShot(0, m_tb, [p = QPointer<MimicButtonClass>(this)] {
                if (p)
                    p->UPDATEMIMIC();
            });
            break;
        default:
            break;
        }
        return false;
    }

    VOROVEVEVCLASS* m_tb;
    QPointer<QAbstractButton> m_button;
    bool BMIMICTEXT = false, BMIMICICON = false, BMIMICTOOLTIP = false, BMIMICENABLE = false, BMIMICSHOW = false;
};

DropComboClass* comboOf(const Item* item)
{
    return item && item->NTYPE == KIND_DROPCOMBO ? static_cast<DropComboClass*>(item->PCONTROL.get()) : nullptr;
}
CwContainerClass* containerOf(const Item* item)
{
    return item && item->NTYPE == KIND_CWCONTAINER ? static_cast<CwContainerClass*>(item->PCONTROL.get()) : nullptr;
}

// The top strip of a main window the toolbar owns: the toolbar above the window's contents.
class ToolbarStrip : public QWidget {
};

// ---------------------------------------------------------------- the customize dialog

class CustomizeDialog : public QDialog {
public:
    CustomizeDialog(VOROVEVEVCLASS* tb)
        : QDialog(tb->window())
        , m_tb(tb)
    {
        setWindowTitle(tr("Customize"));
        setObjectName(QStringLiteral("ptbCustomizeDialog"));
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("LIST1"));
        m_hideShow = new QPushButton(tr("&Hide/Show"), this);
        m_hideShow->setObjectName(QStringLiteral("HIDESHOW"));
        m_up = new QPushButton(tr("&Up"), this);
        m_up->setObjectName(QStringLiteral("MOVEUP"));
        m_down = new QPushButton(tr("&Down"), this);
        m_down->setObjectName(QStringLiteral("MOVEDOWN"));
        auto* close = new QPushButton(tr("&Close"), this);
        close->setObjectName(QStringLiteral("CLOSE"));
        auto* buttons = new QVBoxLayout;
        for (QPushButton* b : {m_hideShow, m_up, m_down, close})
            buttons->addWidget(b);
        buttons->addStretch();
        auto* row = new QHBoxLayout(this);
        row->addWidget(m_list, 1);
        row->addLayout(buttons);
        for (long band : customizableBands(tb->BANDQ)) {
            const Band* b = tb->GETBAND(band);
            auto* line = new QListWidgetItem(b->SZNAME, m_list);
            line->setData(Qt::UserRole, qlonglong(band));
        }
        refreshIcons();
        connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { hideShow(); });
        connect(m_hideShow, &QPushButton::clicked, this, [this] { hideShow(); });
        connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
        connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        // The dialog belongs to the window: a toolbar going while it is open closes it.
        connect(tb, &QObject::destroyed, this, &QDialog::reject);
        updateButtons();
    }

private:
    static QIcon checkIcon(bool on)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 11, 11);
        if (on) {
            p.setPen(QPen(QColor(0, 0, 0), 2));
            p.drawLine(4, 8, 7, 11);
            p.drawLine(7, 11, 12, 4);
        }
        return QIcon(QPixmap::fromImage(image));
    }
    void refreshIcons()
    {
        for (int i = 0; i < m_list->count(); ++i) {
            const Band* b = m_tb->GETBAND(long(m_list->item(i)->data(Qt::UserRole).toLongLong()));
            // The icon follows the user's own choice.
            m_list->item(i)->setIcon(checkIcon(b && !b->BUSERHIDDEN));
            m_list->item(i)->setData(Qt::UserRole + 1, b && !b->BUSERHIDDEN);
        }
    }
    void updateButtons()
    {
        const int row = m_list->currentRow();
        m_hideShow->setEnabled(row >= 0);
        m_up->setEnabled(row >= 1);
        m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
    }
    void hideShow()
    {
        QListWidgetItem* line = m_list->currentItem();
        if (!line) {
            updateButtons();
            return;
        }
        // The toolbar's hooks may take it away, and this dialog, its child, with it.
        const CallOut life(this);
        if (m_tb->toggleUserHidden(long(line->data(Qt::UserRole).toLongLong())) && life.alive())
            refreshIcons();
    }
    void move(int direction)
    {
        const int row = m_list->currentRow();
        if (row < 0) {
            updateButtons();
            return;
        }
        const int to = row + direction;
        if (to < 0 || to >= m_list->count())
            return;
        const long band = long(m_list->item(row)->data(Qt::UserRole).toLongLong());
        const long other = long(m_list->item(to)->data(Qt::UserRole).toLongLong());
        // Bands not listed keep their places: the two listed bands change places.
        {
            std::lock_guard<std::recursive_mutex> lock(m_tb->CRIT());
            size_t a = 0, b = 0;
            for (size_t i = 0; i < m_tb->BANDQ.size(); ++i) {
                if (m_tb->BANDQ[i].ID == band)
                    a = i;
                if (m_tb->BANDQ[i].ID == other)
                    b = i;
            }
            std::swap(m_tb->BANDQ[a], m_tb->BANDQ[b]);
        }
        QListWidgetItem* line = m_list->takeItem(row);
        m_list->insertItem(to, line);
        m_list->setCurrentRow(to);
        // The repaint is a hook: the toolbar, or the window and this dialog with it, may go.
        if (CallOut(this, m_tb).survives([&] { m_tb->REFRESH(true); }))
            updateButtons();
    }

    VOROVEVEVCLASS* m_tb;
    QListWidget* m_list;
    QPushButton* m_hideShow;
    QPushButton* m_up;
    QPushButton* m_down;
};

} // namespace

// ---------------------------------------------------------------- the toolbar

// Qt runs the entry chosen in a popup inside the popup's own loop, still inside OPENMENU,
// where a command that takes the toolbar or its window away would pull them from under it.
// From the moment the popup starts closing its entries, menus and the window's menu bar keep
// their signals (and a check entry its mark) to themselves; the command then runs once,
// posted, after the menu band is done with it.
class ptb::HeldCommands {
public:
    HeldCommands() = default;
    HeldCommands(const HeldCommands&) = delete;
    HeldCommands& operator=(const HeldCommands&) = delete;
    ~HeldCommands() { release(); }

    void hold(const QList<QPointer<QMenu>>& tree, QMenuBar* bar)
    {
        if (m_held)
            return;
        m_held = true;
        for (const QPointer<QMenu>& menu : tree) {
            if (!menu)
                continue;
            block(menu);
            for (QAction* a : menu->actions()) {
                block(a);
                if (a->isCheckable())
                    m_checks.emplace_back(a, a->isChecked());
            }
        }
        if (bar)
            block(bar);
    }
    // The check marks as they were, then the signals.
    void release()
    {
        for (auto& [action, on] : m_checks)
            if (action && action->isChecked() != on)
                action->setChecked(on);
        m_checks.clear();
        for (auto it = m_blocked.rbegin(); it != m_blocked.rend(); ++it)
            if (it->first)
                it->first->blockSignals(it->second);
        m_blocked.clear();
        m_held = false;
    }

private:
    void block(QObject* o) { m_blocked.emplace_back(o, o->blockSignals(true)); }

    bool m_held = false;
    std::vector<std::pair<QPointer<QObject>, bool>> m_blocked;
    std::vector<std::pair<QPointer<QAction>, bool>> m_checks;
};

// The chosen command, once whatever runs now is over: the action's own trigger, which its
// menus pass on to their own listeners.
static void runLater(QAction* chosen)
{
    QTimer::singleShot(0, chosen, [action = QPointer<QAction>(chosen)] {
        if (action)
            action->trigger();
    });
}

namespace {

// The toolbar's keyboard mode as its popups read it while open.
class ToolbarKeyboardMode : public ptb::KeyboardMode {
public:
    explicit ToolbarKeyboardMode(const VOROVEVEVCLASS& toolbar) : m_toolbar(toolbar) {}
    bool keyboardActive() const override { return m_toolbar.BHOTKEYACTIVE; }

private:
    const VOROVEVEVCLASS& m_toolbar;
};

} // namespace

VOROVEVEVCLASS::VOROVEVEVCLASS(QWidget* parent)
    : QWidget(parent), m_keyboardMode(std::make_shared<ToolbarKeyboardMode>(*this))
{
    loadToolbarFonts();
    const long colours = GETDESKTOPPALETTESIZE();
    NOGRADIENT = colours >= 1 && colours <= 256;
    SETSTYLE(STYLE);
    SETFONT(QStringLiteral("Tahoma"), 8);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(100);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] { hoverTick(); });
}

QSize VOROVEVEVCLASS::sizeHint() const
{
    // Auto-resized: the height of its rows (one row until laid out); else the host's own.
    if (!m_autoResize && m_hostHint.isValid())
        return m_hostHint;
    return QSize(QWidget::sizeHint().width(), m_lastHeight > 0 ? int(m_lastHeight) : 27);
}

VOROVEVEVCLASS::~VOROVEVEVCLASS()
{
    // An open popup of the menu band closes with its toolbar: its keys went through the toolbar.
    closeMenuTree();
    // Other threads stop reaching this toolbar before any of it goes.
    if (PGLOBALHOOK* g = global())
        g->toolbarGone(this);
    m_hoverTimer->stop();
    // Item objects first (hosted widgets go back to their windows), then the window's menu bar.
    for (auto b = BANDQ.rbegin(); b != BANDQ.rend(); ++b)
        for (Item& item : b->CONTROLQ)
            if (item.PCONTROL) {
                item.PCONTROL->KILL(*this, item);
                item.PCONTROL.reset();
            }
    if (m_menuBar)
        m_menuBar->show();
    if (QWidget* w = window(); w && w != this)
        w->removeEventFilter(this);
    // The window's own contents go back to being its central widget, unless the window is
    // going (its strip is then mid-destruction and no longer a strip).
    if (auto* strip = dynamic_cast<ToolbarStrip*>(parentWidget()); strip && m_mainWindow &&
                                                                    m_mainWindow->centralWidget() == strip) {
        setParent(nullptr);
        if (m_central) {
            m_central->setParent(nullptr);
            m_mainWindow->setCentralWidget(m_central); // deletes the strip
        } else {
            m_mainWindow->setCentralWidget(nullptr);
        }
    }
    if (m_host) {
        // The host takes its slot back.
        if (QWidget* parent = parentWidget(); parent && parent->layout() && parent->layout()->indexOf(this) >= 0 &&
                                             m_host->parentWidget() == parent)
            delete parent->layout()->replaceWidget(this, m_host);
        m_host->show();
    }
}

void VOROVEVEVCLASS::setPopupHook(std::function<long(const QStringList&)> hook) { popupHookRef() = std::move(hook); }
const std::function<long(const QStringList&)>& VOROVEVEVCLASS::popupHook() { return popupHookRef(); }

void VOROVEVEVCLASS::setPopupStyler(std::function<void(QMenu&, const VOROVEVEVCLASS&)> styler)
{
    popupStylerRef() = std::move(styler);
}

ptb::PopupLook VOROVEVEVCLASS::popupLook() const
{
    ptb::PopupLook look;
    look.menuStyle = int(MENUSTYLE);
    look.menuHeight = NMENUHEIGHT;
    auto* self = const_cast<VOROVEVEVCLASS*>(this);
    // The colours are a hook: once the toolbar went, its callers find it gone and use no look.
    for (long i = 1; i <= 60; ++i)
        if (!CallOut(this).survives([&] { look.colors[size_t(i)] = COLORREF(self->GETCOLOR(i)); }))
            return look;
    look.font = measurer().font();
    look.checkFont = marlettFont(18);
    look.keyboard = m_keyboardMode;
    return look;
}

std::unique_ptr<ptb::PopupStyleScope> VOROVEVEVCLASS::stylePopup(QMenu& popup) const
{
    if (MENUSTYLE < 0)
        return nullptr;
    if (popupStylerRef()) {
        popupStylerRef()(popup, *this);
        return nullptr;
    }
    return std::make_unique<ptb::PopupStyleScope>(popup, popupLook());
}

long VOROVEVEVCLASS::CALCULATEMENUHOTKEYX(const QMenu& popup) const
{
    return ptb::PopupStyle(popupLook()).hotKeyX(popup);
}

// Hosted controls are reached with Tab in the order they stand on the toolbar.
void VOROVEVEVCLASS::REVERSECWTABORDER()
{
    QWidget* previous = nullptr;
    for (const Band& b : BANDQ)
        for (const Item& i : b.CONTROLQ) {
            QWidget* w = nullptr;
            if (const CwContainerClass* h = containerOf(&i))
                w = h->m_control;
            else if (const DropComboClass* c = comboOf(&i))
                w = c->m_widget;
            if (!w)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

void VOROVEVEVCLASS::INITCONTROL(QMainWindow* window, bool autoResize)
{
    if (INITED || !window || m_host)
        return;
    // The window's toolbar: the strip at the top of its client area, above its own contents.
    m_autoResize = autoResize;
    m_mainWindow = window;
    ISTOOLBAR = true;
    setFixedHeight(27); // until the first layout gives the rows' height
    m_central = window->takeCentralWidget();
    auto* strip = new ToolbarStrip;
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(this);
    if (m_central)
        layout->addWidget(m_central, 1);
    else
        layout->addStretch(1);
    window->setCentralWidget(strip);
    bound();
    window->installEventFilter(this);
}

// Bound to its window: the style and menu style are checked against the desktop again and
// the colours made afresh at the first paint.
void VOROVEVEVCLASS::bound()
{
    SETSTYLE(STYLE);
    SETMENUSTYLE(MENUSTYLE);
    m_colorsSet = false;
    FIRSTCALCULATE = true;
}

void VOROVEVEVCLASS::INITCONTROL(QWidget* host, bool autoResize)
{
    if (auto* main = qobject_cast<QMainWindow*>(host)) {
        INITCONTROL(main, autoResize);
        return;
    }
    if (INITED || !host || m_mainWindow)
        return;
    m_autoResize = autoResize;
    m_host = host;
    if (autoResize) {
        setFixedHeight(27); // until the first layout gives the rows' height
    } else {
        // The program sized the host: the toolbar keeps that size and rules.
        setSizePolicy(host->sizePolicy());
        setMinimumSize(host->minimumSize());
        setMaximumSize(host->maximumSize());
        m_hostHint = host->sizeHint();
    }
    QWidget* parent = host->parentWidget();
    if (parent && parent->layout() && parent->layout()->indexOf(host) >= 0) {
        delete parent->layout()->replaceWidget(host, this);
    } else {
        setParent(parent);
        setGeometry(host->geometry());
    }
    host->hide();
    show();
    bound();
    if (QWidget* w = window(); w && w != this)
        w->installEventFilter(this);
}

void VOROVEVEVCLASS::INIT()
{
    const CallOut life(this);
    Model::INIT();
    if (!life.alive())
        return; // its first repaint took the toolbar away
    REVERSECWTABORDER();
    if (layoutNow())
        update();
}


void VOROVEVEVCLASS::SETDEFAULTCOLORS()
{
    bool follow = false;
    if (USETHEMECOLORS && !CallOut(this).survives([&] { follow = themesActive(); }))
        return;
    ptb::SETDEFAULTCOLORS(m_colors, follow, [this](long i) { return m_pxp ? m_pxp->GETCOLOR(i) : 0; });
    m_colorsSet = true;
}

bool VOROVEVEVCLASS::colorsReady()
{
    return m_colorsSet || CallOut(this).survives([&] { SETDEFAULTCOLORS(); });
}

const ColorTable& VOROVEVEVCLASS::colors()
{
    colorsReady();
    return m_colors;
}

long VOROVEVEVCLASS::GETCOLOR(long index)
{
    return index >= 1 && index <= 60 && colorsReady() ? m_colors[size_t(index)] : 0;
}

void VOROVEVEVCLASS::DRAWBACKGROUND(PaintContext& ctx, const Rect& area) { PaintHooks::DRAWBACKGROUND(ctx, area); }

void VOROVEVEVCLASS::DRAWBAND(PaintContext& ctx, const Band& band, const Rect& area)
{
    PaintHooks::DRAWBAND(ctx, band, area);
}

void VOROVEVEVCLASS::DRAWGRIP(PaintContext& ctx, long left, long top, long bottom, long right)
{
    PaintHooks::DRAWGRIP(ctx, left, top, bottom, right);
}

FontMeasurer VOROVEVEVCLASS::measurer() const { return FontMeasurer(FONTNAME, FONTSIZE, dpiOf(this)); }

void VOROVEVEVCLASS::REFRESH(bool recalculate)
{
    if (BDELAYREFRESH)
        return;
    Model::REFRESH(recalculate);
    update();
    // A new layout, style or band visibility: the fields paint their frames afresh.
    if (recalculate)
        for (const Band& b : BANDQ)
            for (const Item& i : b.CONTROLQ)
                if (const DropComboClass* c = comboOf(&i); c && c->m_widget && c->m_widget->isVisible())
                    c->m_widget->update();
}

// The child the window's MDI buttons stand for: the active one, which is the one on top.
QMdiSubWindow* VOROVEVEVCLASS::activeMdiChild() const
{
    QWidget* w = window();
    auto* area = w ? w->findChild<QMdiArea*>() : nullptr;
    if (!area)
        return nullptr;
    // While another program is active the area keeps the child it will activate again.
    if (QMdiSubWindow* current = area->currentSubWindow())
        return current;
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    return stack.isEmpty() ? nullptr : stack.last();
}

void VOROVEVEVCLASS::updateMdiState()
{
    const bool was = BMDIVISIBLE;
    BMDIVISIBLE = false;
    if (QWidget* w = window())
        if (auto* area = w->findChild<QMdiArea*>()) {
            // The child windows tell when they are maximised or restored, the area when
            // another child comes on top.
            for (QMdiSubWindow* sub : area->subWindowList())
                sub->installEventFilter(this);
            connect(area, &QMdiArea::subWindowActivated, this, &VOROVEVEVCLASS::updateMdiState,
                    Qt::UniqueConnection);
            if (QMdiSubWindow* active = activeMdiChild())
                BMDIVISIBLE = active->isMaximized();
        }
    if (was != BMDIVISIBLE)
        update();
}

bool VOROVEVEVCLASS::layoutNow()
{
    updateMdiState();
    const FontMeasurer m = measurer();
    const long h = CALCULATE(*this, {0, 0, width(), height()}, m);
    if (h < 0)
        return false;
    FIRSTCALCULATE = RECALCULATE = false;
    if (m_balloon)
        syncBalloonTools();
    // Auto-resized, the toolbar is as high as its rows. Without it a window's toolbar strip
    // takes the height of its first layout and keeps it; a host's place keeps the host's size.
    if ((m_autoResize || (m_mainWindow && m_lastHeight < 0)) && h != m_lastHeight) {
        m_lastHeight = h;
        setFixedHeight(int(h));
    }
    return true;
}

void VOROVEVEVCLASS::paintEvent(QPaintEvent*)
{
    if (INITED && (FIRSTCALCULATE || RECALCULATE) && !layoutNow())
        return;
    bool themes = false;
    if (!colorsReady() || !CallOut(this).survives([&] { themes = themesActive(); }))
        return;
    QPainter painter(this);
    const FontMeasurer m = measurer();
    PaintContext ctx{painter, *this, m_colors, m.font(), marlettFont(m.font().pixelSize()), dpiOf(this), themes, this};
    TAKEPAINTEVENT(ctx, {0, 0, width(), height()});
}

void VOROVEVEVCLASS::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RECALCULATE = true;
    update();
}

void VOROVEVEVCLASS::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
        SETSTYLE(STYLE);
        SETMENUSTYLE(MENUSTYLE);
        m_colorsSet = false;
        update();
    }
    QWidget::changeEvent(e);
}

void VOROVEVEVCLASS::startHoverTimer()
{
    if (!m_hoverTimer->isActive())
        m_hoverTimer->start();
}

void VOROVEVEVCLASS::hoverTick()
{
    const QPoint global = QCursor::pos();
    const QPoint local = mapFromGlobal(global);
    const bool over = rect().contains(local) && (!QApplication::widgetAt(global) || QApplication::widgetAt(global) == this);
    if (HASOPENMENU && m_openPopup)
        return; // the open popup's own loop decides; the next tick after it closes opens the next
    const auto life = lifeToken();
    TAKETIMEREVENT(over, local.x(), local.y());
    if (life.expired())
        return;
    if (!NTRACKINGMODE && !over)
        m_hoverTimer->stop();
}

void VOROVEVEVCLASS::mouseMoveEvent(QMouseEvent* e)
{
    startHoverTimer();
    TAKEMOUSEMOVEEVENT(long(e->position().x()), long(e->position().y()));
}

void VOROVEVEVCLASS::mousePressEvent(QMouseEvent* e)
{
    const long x = long(e->position().x()), y = long(e->position().y());
    if (e->button() == Qt::LeftButton) {
        if (!TAKEMOUSEMOVEEVENT(x, y))
            return;
        BLEFTFLAG = true;
        // A title clicked runs its command when it has no popup.
        m_clicking = true;
        const QPointer<VOROVEVEVCLASS> self(this);
        TAKEMOUSEBUTTONEVENT(1, x, y);
        if (self)
            m_clicking = false;
    } else if (e->button() == Qt::RightButton) {
        BRIGHTFLAG = true;
        CallOut(this).survives([&] { CUSTOMIZEMENU(); });
    }
}

void VOROVEVEVCLASS::mouseReleaseEvent(QMouseEvent* e)
{
    const long x = long(e->position().x()), y = long(e->position().y());
    if (e->button() == Qt::LeftButton) {
        BLEFTFLAG = false;
        TAKEMOUSEBUTTONEVENT(1, x, y);
    } else if (e->button() == Qt::RightButton && BRIGHTFLAG) {
        BRIGHTFLAG = false;
        TAKEMOUSEBUTTONEVENT(2, x, y);
    }
}

void VOROVEVEVCLASS::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    startHoverTimer();
}

bool VOROVEVEVCLASS::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Balloon tips come from the tooltip control, which watches the toolbar itself; an
        // event that reaches here had no tool under it, or the tools were not made yet.
        const bool hadBalloon = bool(m_balloon);
        syncBalloonTools();
        if (TOOLTIPMODE == 2) {
            QToolTip::hideText();
            if (!hadBalloon && m_balloon)
                CallOut(this).survives([&] { QCoreApplication::sendEvent(this, e); });
            return true;
        }
        if (TOOLTIPMODE == 0) {
            QToolTip::hideText();
            return true;
        }
        for (const Band& b : BANDQ) {
            if (!b.shown())
                continue;
            for (const Item& i : b.CONTROLQ)
                if (i.BVISIBLE && i.RAREA.contains(help->pos().x(), help->pos().y())) {
                    const QFontMetrics metrics(QToolTip::font());
                    const QString tip =
                        i.PCONTROL ? wrapTooltip(i.PCONTROL->GETTOOLTIP(), NTIPMAXWIDTH,
                                                 [&](const QString& t) { return metrics.horizontalAdvance(t); })
                                   : QString();
                    if (tip.isEmpty())
                        break;
                    QToolTip::showText(help->globalPos(), tip, this, toQRect(i.RAREA));
                    return true;
                }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

bool VOROVEVEVCLASS::eventFilter(QObject* watched, QEvent* e)
{
    // Combo boxes and entry fields: focus leaving after an edit reports it; Return and Tab move on.
    for (Band& b : BANDQ)
        for (Item& i : b.CONTROLQ)
            if (DropComboClass* c = comboOf(&i); c && c->owns(watched)) {
                const long id = i.ID;
                if (e->type() == QEvent::FocusOut && c->BCHANGED) {
                    // Qt is moving the focus and goes on using the widgets it moves it between,
                    // which the item's handler may delete (the field, the toolbar, the whole
                    // window): the edit is reported once the move is over, if the field is
                    // still this item's.
                    QMetaObject::invokeMethod(
                        this,
                        [this, id, field = QPointer<QWidget>(c->m_widget)] {
                            if (DropComboClass* now = comboOf(GETCONTROL(id)); now && field && now->m_widget == field)
                                now->focusLeft(id);
                        },
                        Qt::QueuedConnection);
                }
                c->trackBorder(e->type());
                if (e->type() == QEvent::Paint && watched == c->m_widget && !m_paintingFrame && GETPXPREFERENCES()) {
                    // The field paints itself first; the frame goes on top, if the field's own
                    // handlers left the toolbar and the item.
                    const QPointer<QObject> field(watched);
                    m_paintingFrame = true;
                    if (!CallOut(this).survives([&] { QCoreApplication::sendEvent(watched, e); }))
                        return true;
                    m_paintingFrame = false;
                    if (DropComboClass* now = comboOf(GETCONTROL(id)); field && now && now->m_widget == watched)
                        now->paintFrame();
                    return true;
                }
                return false;
            }
    // Hosted controls: without themes a grey frame one pixel inside, over the control's own paint.
    if (e->type() == QEvent::Paint && !m_paintingFrame)
        for (Band& b : BANDQ)
            for (Item& i : b.CONTROLQ)
                if (CwContainerClass* h = containerOf(&i); h && h->BDRAWBORDER && watched == h->m_control) {
                    const long id = i.ID;
                    const QPointer<QObject> control(watched);
                    m_paintingFrame = true;
                    if (!CallOut(this).survives([&] { QCoreApplication::sendEvent(watched, e); }))
                        return true;
                    m_paintingFrame = false;
                    h = containerOf(GETCONTROL(id));
                    if (!control || !h || h->m_control != watched)
                        return true;
                    QPainter p(h->m_control);
                    p.setPen(QColor(136, 136, 136));
                    p.drawRect(h->m_control->rect().adjusted(1, 1, -2, -2));
                    return true;
                }
    if (m_openPopup && isOpenMenuTree(watched)) {
        auto* menu = static_cast<QMenu*>(watched);
        if (e->type() == QEvent::Hide && menu == m_openPopup && m_heldCommands)
            m_heldCommands->hold(m_menuTree, m_menuBar);
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            BHOTKEYACTIVE = true;
            const bool sub = menu->activeAction() && menu->activeAction()->menu();
            // Left leaves for the previous title from the title's own popup (in a submenu it
            // closes the submenu); Right on an entry without a submenu goes to the next title
            // from any depth.
            const bool left = k->key() == Qt::Key_Left && menu == m_openPopup;
            const bool right = k->key() == Qt::Key_Right && !sub;
            if (left || right) {
                const long next = GETNEXTORPREVIOUSCONTROL(OPENMENUID, left);
                if (next && next != OPENMENUID) {
                    CLEARMENUACTIVE(0);
                    REOPENMENUID = next;
                    BSELECTFIRST = true;
                    const QPoint c = mapFromGlobal(QCursor::pos());
                    PMOUSEKEYX = c.x();
                    PMOUSEKEYY = c.y();
                    closeMenuTree();
                    return true;
                }
            } else if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                       (k->key() == Qt::Key_1 && (k->modifiers() & Qt::KeypadModifier))) {
                // Keypad 1 leaves menu mode too, as it always has.
                if (k->key() == Qt::Key_Escape ? menu == m_openPopup : !sub)
                    leaveMenuMode();
            }
        } else if (e->type() == QEvent::MouseMove) {
            // The popup holds the mouse: a sweep over the menu band switches to that title.
            const QPoint p = mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            BHOTKEYACTIVE = false;
            if (RMENUBAR.contains(p.x(), p.y()))
                TAKEMOUSEMOVEEVENT(p.x(), p.y());
        }
        return false;
    }
    if (watched == window() && e->type() == QEvent::Close && e->isAccepted()) {
        std::lock_guard<std::recursive_mutex> lock(CRIT());
        BISCLOSING = true;
    }
    if (watched == window() && (e->type() == QEvent::Resize || e->type() == QEvent::WindowStateChange)) {
        updateMdiState();
        update();
    }
    if (qobject_cast<QMdiSubWindow*>(watched) && e->type() == QEvent::WindowStateChange) {
        updateMdiState();
        update();
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- popups

long VOROVEVEVCLASS::showPopup(const QStringList& texts, const QPoint& global, const QList<bool>& checked,
                                const QStringList& icons)
{
    if (popupHookRef())
        return popupHookRef()(texts);
    // Its owner may go while it is open (the program's own timers run in its loop): the menu
    // goes with it and the answer is "none".
    const QPointer<VOROVEVEVCLASS> self(this);
    QPointer<QMenu> owned = new QMenu(this);
    QMenu& menu = *owned;
    auto styled = stylePopup(menu);
    if (!self)
        return 0;
    QList<QAction*> actions;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i] == QLatin1String("-")) {
            menu.addSeparator();
            actions << nullptr;
            continue;
        }
        QAction* a = menu.addAction(texts[i]);
        if (i < icons.size() && !icons[i].isEmpty())
            if (const QImage icon = LOADICON(icons[i], 16, 16, APPNAME); !icon.isNull())
                a->setIcon(QIcon(QPixmap::fromImage(icon)));
        if (i < checked.size()) {
            a->setCheckable(true);
            a->setChecked(checked[i]);
        }
        actions << a;
    }
    QAction* chosen = menu.exec(global);
    if (!self || !owned)
        return 0;
    styled.reset();
    const std::unique_ptr<QMenu> done(owned.data());
    long position = 0;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i])
            ++position;
        if (actions[i] && actions[i] == chosen)
            return position;
    }
    return 0;
}

DropAnswer VOROVEVEVCLASS::DROPDOWNMENU(long id)
{
    Item* item = GETCONTROL(id);
    DropButtonClass* d = item ? item->dropButton() : nullptr;
    if (!d || d->ITEMQ.empty() || MENUISCLOSING)
        return {};
    QStringList texts, icons;
    for (const DropEntry& e : d->ITEMQ) {
        texts << e.SZTXT;
        icons << e.SZICON;
    }
    d->BHASOPENMENU = true;
    update();
    const QPoint at = mapToGlobal(QPoint(int(item->RAREA.left), int(item->RAREA.bottom)));
    const auto life = lifeToken();
    const long position = showPopup(texts, at, {}, icons);
    if (life.expired())
        return {DropAnswer::Cancelled, 0};
    closingGuard();
    item = GETCONTROL(id);
    d = item ? item->dropButton() : nullptr;
    if (!d)
        return {DropAnswer::Cancelled, 0};
    d->BHASOPENMENU = false;
    if (position <= 0)
        return {DropAnswer::Cancelled, 0};
    return {DropAnswer::Chosen, d->answerFor(position)};
}

void VOROVEVEVCLASS::closingGuard()
{
    MENUISCLOSING = true;
    QTimer::singleShot(300, this, [this] { MENUISCLOSING = false; });
}

void VOROVEVEVCLASS::CUSTOMIZEMENU()
{
    if (!BRIGHTCLICKCUSTOMIZE)
        return;
    QStringList texts;
    QList<bool> checked;
    for (long band : customizableBands(BANDQ)) {
        const Band* b = GETBAND(band);
        texts << b->SZNAME;
        checked << !b->BUSERHIDDEN;
    }
    texts << QStringLiteral("-") << tr("Customize");
    const auto life = lifeToken();
    const long choice = showPopup(texts, QCursor::pos(), checked);
    if (life.expired())
        return;
    BRIGHTFLAG = false;
    takeCustomizeChoice(choice);
}

void VOROVEVEVCLASS::CUSTOMIZEDIALOG()
{
    // The dialog belongs to the window, which may go while it is open, the toolbar with it.
    const auto life = lifeToken();
    const QPointer<CustomizeDialog> dialog = new CustomizeDialog(this);
    dialog->exec();
    const std::unique_ptr<CustomizeDialog> done(dialog.data());
    if (!life.expired())
        refreshed(true);
}

QAction* VOROVEVEVCLASS::menuAction(long entryId) const
{
    const Item* item = GETCONTROL(entryId);
    const MenuClass* m = item ? item->menu() : nullptr;
    if (!m || m->NMENUPOS < 0 || m->NMENUPOS >= m_menuActions.size())
        return nullptr;
    return m_menuActions[int(m->NMENUPOS)];
}

void VOROVEVEVCLASS::ADDMENU(long band, unsigned long flags, QMenuBar* bar)
{
    if (NMENUBANDID || GETBAND(band))
        return;
    if (!bar)
        if (auto* main = qobject_cast<QMainWindow*>(window()))
            bar = main->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    NMENUBANDID = band;
    m_menuBar = bar;
    bar->hide();
    ADDBAND(band, BAND_FULL | BAND_NOTLISTED | (flags & (BAND_FLAT | BAND_NOGRIP)), {}, BAND_MENU);
    Band* b = GETBAND(band);
    b->BSHOWICONS = false;
    b->BCUSTOMIZE = false;
    b->NFIXEDHEIGHT = 23;
    NMENUHEIGHT = 23;
    m_menuActions.clear();
    long pos = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        const long id = band + pos;
        Item item;
        item.ID = id;
        item.NTYPE = KIND_MENU;
        item.SZCAPTION = a->text().left(99);
        item.BVISIBLE = a->isVisible();
        item.BENABLED = a->isEnabled();
        auto obj = std::make_unique<MenuClass>();
        obj->hasPopup = a->menu() != nullptr;
        obj->NMENUPOS = pos;
        obj->SZHOTKEY = GETMENUCHAR(a->text());
        item.PCONTROL = std::move(obj);
        if (!insertItem(band, std::move(item), -1))
            return; // the toolbar went while its entry took it in
        m_menuActions << a;
        if (const QChar c = hotKeyChar(a->text()); !c.isNull())
            altShortcut(c);
        // The entries follow the window menu's shown and enabled states.
        connect(a, &QAction::changed, this, [this, id, a] {
            if (Item* i = GETCONTROL(id)) {
                if (i->BVISIBLE != a->isVisible())
                    SETVISIBLE(id, a->isVisible());
                if (i->BENABLED != a->isEnabled())
                    SETENABLED(id, a->isEnabled());
            }
        });
        ++pos;
    }
    // The window buttons; each step's hooks may take the toolbar away.
    const CallOut life(this);
    ADDSPACER(band, -4, -1);
    for (const auto& [id, glyph] : {std::pair{-1L, "0"}, std::pair{-2L, "2"}, std::pair{-3L, "r"}}) {
        if (!life.alive())
            return;
        ADDBUTTON(band, id, QString::fromLatin1(glyph));
    }
    if (life.alive())
        refreshed(true);
}

void VOROVEVEVCLASS::OPENMENU(long id)
{
    Model::OPENMENU(id);
    QAction* action = menuAction(id);
    Item* item = GETCONTROL(id);
    if (!action || !item)
        return;
    QMenu* popup = action->menu();
    if (!popup) {
        const bool run = m_clicking || m_commandEntry == id;
        m_commandEntry = 0;
        HASOPENMENU = false; // nothing is open that could close
        if (!run) {
            // Reached by sweeping or by Left/Right: the entry shows open; from the keyboard the
            // toolbar takes the keys (Left, Right, Return, Escape) while it is.
            if (BSELECTFIRST) {
                BSELECTFIRST = false;
                BHOTKEYACTIVE = true;
                setFocus(Qt::OtherFocusReason);
            }
            startHoverTimer();
            refreshed(false);
            return;
        }
        runMenuCommand(action);
        return;
    }
    BLEFTFLAG = BRIGHTFLAG = false;
    const QPoint at = mapToGlobal(QPoint(int(item->RAREA.left), int(item->RAREA.bottom + (STYLE == 0 ? 1 : 0))));
    repaint();
    const QPoint c = mapFromGlobal(QCursor::pos());
    PMOUSEKEYX = c.x();
    PMOUSEKEYY = c.y();
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    const bool fade = QApplication::isEffectEnabled(Qt::UI_FadeMenu);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    m_openPopup = popup;
    const CallOut styling(this);
    auto styled = stylePopup(*popup);
    if (!styling.alive()) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animate);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, fade);
        return;
    }
    watchMenuTree(popup);
    startHoverTimer();
    QAction* chosen = nullptr;
    const bool selectFirst = BSELECTFIRST;
    BSELECTFIRST = false;
    if (popupHookRef()) {
        QStringList texts;
        for (QAction* a : popup->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        const long n = popupHookRef()(texts);
        if (n >= 1 && n <= popup->actions().size())
            chosen = popup->actions()[int(n - 1)];
    } else {
        QAction* first = nullptr;
        for (QAction* a : popup->actions())
            if (!a->isSeparator() && a->isEnabled() && a->isVisible()) {
                first = a;
                break;
            }
        // Opened from the keyboard, the popup highlights its first entry.
        if (selectFirst && first)
            QTimer::singleShot(0, popup, [popup, first] { popup->setActiveAction(first); });
        HeldCommands held;
        m_heldCommands = &held;
        const QPointer<VOROVEVEVCLASS> self(this);
        chosen = popup->exec(at);
        held.release();
        if (!self) {
            // Taken away while the popup was open: the choice still runs.
            if (chosen)
                runLater(chosen);
            QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animate);
            QApplication::setEffectEnabled(Qt::UI_FadeMenu, fade);
            return;
        }
        m_heldCommands = nullptr;
    }
    unwatchMenuTree();
    styled.reset(); // the window's menu keeps its own look elsewhere
    m_openPopup = nullptr;
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animate);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, fade);
    HASOPENMENU = false;
    OPENMENUID = 0;
    // Posted, as a menu command is: its handler may close the window and the toolbar with it,
    // which must not happen while this toolbar still finishes its menu mode.
    if (chosen)
        runLater(chosen);
    if (chosen || !REOPENMENUID) {
        leaveMenuMode();
        closingGuard();
        const QPoint now = mapFromGlobal(QCursor::pos());
        NLASTHOVEREDID = 0;
        RLASTHOVEREDRECT = {};
        if (!TAKEMOUSEMOVEEVENT(now.x(), now.y()))
            return;
    }
    refreshed(false);
}

// A top-level entry without a popup is a command: it runs, and the menu band leaves menu mode
// as after any menu command, the hover following the pointer again.
void VOROVEVEVCLASS::runMenuCommand(QAction* action)
{
    OPENMENUID = 0;
    REOPENMENUID = 0;
    HASOPENMENU = false;
    leaveMenuMode();
    // Posted, as a menu command is: its handler may close the window and the toolbar.
    runLater(action);
    const QPoint now = mapFromGlobal(QCursor::pos());
    NLASTHOVEREDID = 0;
    RLASTHOVEREDRECT = {};
    if (!TAKEMOUSEMOVEEVENT(now.x(), now.y()))
        return;
    startHoverTimer();
    refreshed(false);
}

void VOROVEVEVCLASS::keyPressEvent(QKeyEvent* e)
{
    // Menu mode on an entry without a popup: the keys a popup would have taken.
    if (NTRACKINGMODE && OPENMENUID && !m_openPopup) {
        BHOTKEYACTIVE = true;
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (const long next = GETNEXTORPREVIOUSCONTROL(OPENMENUID, e->key() == Qt::Key_Left);
                next && next != OPENMENUID) {
                CLEARMENUACTIVE(0);
                REOPENMENUID = next;
                BSELECTFIRST = true;
                startHoverTimer();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            if (QAction* a = menuAction(OPENMENUID)) {
                runMenuCommand(a);
                return;
            }
            break;
        case Qt::Key_Escape:
            OPENMENUID = 0;
            leaveMenuMode();
            refreshed(false);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(e);
}

void VOROVEVEVCLASS::cancelMode()
{
    closeMenuTree();
}

void VOROVEVEVCLASS::watchMenuTree(QMenu* popup)
{
    if (!popup || m_menuTree.contains(popup))
        return;
    m_menuTree << popup;
    popup->installEventFilter(this);
    for (QAction* a : popup->actions())
        if (QMenu* sub = a->menu())
            watchMenuTree(sub);
}

void VOROVEVEVCLASS::unwatchMenuTree()
{
    for (const QPointer<QMenu>& m : std::as_const(m_menuTree))
        if (m)
            m->removeEventFilter(this);
    m_menuTree.clear();
}

bool VOROVEVEVCLASS::isOpenMenuTree(QObject* o) const
{
    for (const QPointer<QMenu>& m : m_menuTree)
        if (m && m == o)
            return true;
    return false;
}

// Closes the open submenus and the title's popup, innermost first.
bool VOROVEVEVCLASS::closeMenuTree()
{
    // A closing menu tells the window's own handlers, which may take the toolbar away.
    const QList<QPointer<QMenu>> tree = m_menuTree;
    for (auto it = tree.crbegin(); it != tree.crend(); ++it)
        if (QMenu* menu = *it; menu && menu->isVisible() && menu != m_openPopup &&
                               !CallOut(this).survives([&] { menu->close(); }))
            return false;
    if (QMenu* open = m_openPopup)
        return CallOut(this).survives([&] { open->close(); });
    return true;
}

void VOROVEVEVCLASS::mdiCommand(int which)
{
    QMdiSubWindow* active = activeMdiChild();
    if (!active)
        return;
    if (which == 1)
        active->showMinimized();
    else if (which == 2)
        active->showNormal();
    else if (!CallOut(this).survives([&] { active->close(); })) // the child's handlers may close the window
        return;
    updateMdiState();
    refreshed(true);
}

void VOROVEVEVCLASS::tooltipChanged(long)
{
    if (m_balloon)
        syncBalloonTools();
}

QString VOROVEVEVCLASS::needText(long tool)
{
    const auto it = m_balloonItems.find(tool);
    const Item* item = it == m_balloonItems.end() ? nullptr : GETCONTROL(it->second);
    if (!item || !item->PCONTROL)
        return QString();
    const QFontMetrics metrics(QToolTip::font());
    return wrapTooltip(item->PCONTROL->GETTOOLTIP(), NTIPMAXWIDTH,
                       [&](const QString& t) { return metrics.horizontalAdvance(t); });
}

void VOROVEVEVCLASS::syncBalloonTools()
{
    if (TOOLTIPMODE != 2) {
        m_balloon.reset();
        m_balloonItems.clear();
        return;
    }
    if (!m_balloon) {
        m_balloon = std::make_unique<CFCTOOLTIPSCLASS>();
        m_balloon->INIT(this);
        m_balloon->CREATETOOLTIP(CFCTOOLTIPSCLASS::TTS_BALLOON | CFCTOOLTIPSCLASS::TTS_NOPREFIX);
        m_balloon->setTexts(this);
    }
    // Tools follow the items: kept (with the new area) while the item shows a tip, else removed.
    std::map<long, QRect> wanted; // item id -> area
    for (const Band& b : BANDQ) {
        if (!b.shown())
            continue;
        for (const Item& i : b.CONTROLQ)
            if (i.BVISIBLE && i.PCONTROL && !i.PCONTROL->GETTOOLTIP().isEmpty() && i.RAREA.width() > 0)
                wanted[i.ID] = toQRect(i.RAREA);
    }
    for (auto it = m_balloonItems.begin(); it != m_balloonItems.end();) {
        if (const auto w = wanted.find(it->second); w != wanted.end()) {
            m_balloon->SETNEWTOOLRECT(it->first, w->second);
            wanted.erase(w);
            ++it;
        } else {
            m_balloon->DELTOOL(it->first);
            it = m_balloonItems.erase(it);
        }
    }
    for (const auto& [item, area] : wanted)
        if (const long tool = m_balloon->ADDTOOL(area); tool >= 0)
            m_balloonItems[tool] = item;
}

// One shortcut per Alt key, whatever holds it: the items with that key first (the first usable
// one runs), then the menu band's entry. Two shortcuts of one key would each silence the other.
void VOROVEVEVCLASS::altShortcut(QChar key)
{
    const QChar upper = key.toUpper();
    const long code = 0x400 + long(upper.unicode());
    if (m_altShortcuts.count(code))
        return;
    auto* sc = new QShortcut(QKeySequence(Qt::ALT | QKeyCombination(Qt::Key(upper.unicode())).key()), this);
    connect(sc, &QShortcut::activated, this, [this, code, upper] {
        if (TAKEHOTKEY(code))
            return;
        TAKEMENUCHAR(upper);
        // The entry's Alt key runs it when it has no popup.
        m_commandEntry = REOPENMENUID;
        if (REOPENMENUID)
            startHoverTimer();
    });
    m_altShortcuts[code] = sc;
}

void VOROVEVEVCLASS::hotKeyAdded(long, QChar key) { altShortcut(key); }

void VOROVEVEVCLASS::hotKeyRemoved(long)
{
    // A key no item and no menu entry holds any more lets its shortcut go.
    for (auto it = m_altShortcuts.begin(); it != m_altShortcuts.end();) {
        const long code = it->first;
        bool held = std::any_of(hotKeys().begin(), hotKeys().end(), [&](const HotKey& h) { return h.NKEYCODE == code; });
        if (const Band* b = GETBAND(NMENUBANDID); b && !held)
            for (const Item& i : b->CONTROLQ)
                if (const MenuClass* m = i.menu(); m && !m->SZHOTKEY.isEmpty() &&
                                                   0x400 + long(m->SZHOTKEY.at(0).toUpper().unicode()) == code)
                    held = true;
        if (held) {
            ++it;
        } else {
            delete it->second;
            it = m_altShortcuts.erase(it);
        }
    }
}

void VOROVEVEVCLASS::TAKEEVENT(long event, long band, long id, long value, int button)
{
    const CallOut life(*this);
    Model::TAKEEVENT(event, band, id, value, button);
    if (life.alive())
        CallOut(this).survives([&] { emit itemEvent(event, band, id, value, button); });
}

// ---------------------------------------------------------------- combo boxes, hosted controls, mirrors

void VOROVEVEVCLASS::ADDCOMBO(long band, long id, const QString& text, const QString& prompt, unsigned long flags,
                              long after)
{
    addField(band, id, text, prompt, flags, after, false);
}

void VOROVEVEVCLASS::ADDENTRY(long band, long id, const QString& text, const QString& prompt, unsigned long flags,
                              long after)
{
    addField(band, id, text, prompt, flags, after, true);
}

// A combo box, or with `simple` an entry field.
void VOROVEVEVCLASS::addField(long band, long id, const QString& text, const QString& prompt, unsigned long flags,
                              long after, bool simple)
{
    if (!GETBAND(band))
        return;
    Item item;
    item.ID = id;
    item.NTYPE = KIND_DROPCOMBO;
    item.SZCAPTION = text;
    item.BENABLED = !TESTFLAG(flags, PTB_DISABLED);
    item.BVISIBLE = !TESTFLAG(flags, PTB_HIDDEN);
    item.PCONTROL = std::make_unique<DropComboClass>(this, simple, prompt, TESTFLAG(flags, PTB_READONLY));
    if (insertItem(band, std::move(item), after))
        refreshed(true);
}

void VOROVEVEVCLASS::ADDCOMBOITEM(long id, const QString& text, long userData)
{
    if (DropComboClass* c = comboOf(GETCONTROL(id)); c && c->combo()) {
        QString t = text;
        while (t.endsWith(u' '))
            t.chop(1);
        // Adding a string leaves the field's text as it is.
        QComboBox* combo = c->combo();
        const QString typed = combo->lineEdit()->text();
        const bool first = combo->count() == 0;
        {
            const QSignalBlocker quiet(combo);
            combo->addItem(t.left(1023), qlonglong(userData));
            if (first)
                combo->setCurrentIndex(-1);
        }
        if (combo->lineEdit()->text() != typed)
            combo->lineEdit()->setText(typed);
        c->NNUMITEMS = 0;
        refreshed(true);
    }
}

void VOROVEVEVCLASS::SETMAXCOMBOITEMS(long id, long count)
{
    if (DropComboClass* c = comboOf(GETCONTROL(id))) {
        c->NMAXCOUNT = count;
        refreshed(true);
    }
}

bool VOROVEVEVCLASS::GETREADONLY(long id) const
{
    const DropComboClass* c = comboOf(GETCONTROL(id));
    return c && c->BREADONLY;
}

void VOROVEVEVCLASS::SETREADONLY(long id, bool on)
{
    if (DropComboClass* c = comboOf(GETCONTROL(id)))
        c->setReadOnly(on);
}

QString VOROVEVEVCLASS::GETPROMPT(long id) const
{
    const Item* item = GETCONTROL(id);
    if (!item)
        return QStringLiteral("0");
    const DropComboClass* c = comboOf(item);
    return c ? c->SZPROMPT : QString();
}

void VOROVEVEVCLASS::SETPROMPT(long id, const QString& prompt)
{
    Item* item = GETCONTROL(id);
    DropComboClass* c = comboOf(item);
    CwContainerClass* h = containerOf(item);
    if (!c && !h)
        return;
    // The prompt is the item's caption too.
    {
        std::lock_guard<std::recursive_mutex> lock(CRIT());
        item->SZCAPTION = prompt.left(255);
    }
    PromptedFieldClass* field = c ? static_cast<PromptedFieldClass*>(c) : h;
    field->SZPROMPT = prompt.left(99);
    if (c)
        c->NPROMPTWIDTH = -1;
    refreshed(true);
}

long VOROVEVEVCLASS::GETPROMPTWIDTH(long id) const
{
    const Item* item = GETCONTROL(id);
    if (const DropComboClass* c = comboOf(item))
        return c->NPROMPTWIDTH;
    if (const CwContainerClass* h = containerOf(item))
        return h->NPROMPTWIDTH;
    return 0;
}

void VOROVEVEVCLASS::SETPROMPTWIDTH(long id, long width)
{
    if (DropComboClass* c = comboOf(GETCONTROL(id))) {
        c->NPROMPTWIDTH = (width == 0 || width == -1) ? -1 : width;
        refreshed(true);
    }
}

void VOROVEVEVCLASS::SETFOCUS(long id)
{
    if (DropComboClass* c = comboOf(GETCONTROL(id)); c && c->m_widget)
        c->m_widget->setFocus();
}

QString VOROVEVEVCLASS::GETTEXT(long id) const
{
    if (const DropComboClass* c = comboOf(GETCONTROL(id)))
        return c->text();
    return Model::GETTEXT(id);
}

void VOROVEVEVCLASS::SETTEXT(long id, const QString& text)
{
    Model::SETTEXT(id, text);
    if (DropComboClass* c = comboOf(GETCONTROL(id)))
        c->setText(text);
}

long VOROVEVEVCLASS::GETITEMID(long id, long position) const
{
    const DropComboClass* c = comboOf(GETCONTROL(id));
    if (!c || !c->combo())
        return Model::GETITEMID(id, position);
    // The string at the 1-based position, or the selection (none: the first).
    QComboBox* combo = c->combo();
    const int index = position > 0 ? int(position - 1) : std::max(0, combo->currentIndex());
    if (index < 0 || index >= combo->count())
        return -1;
    return long(combo->itemData(index).toLongLong());
}

QString VOROVEVEVCLASS::GETITEMTEXT(long id, long position) const
{
    const DropComboClass* c = comboOf(GETCONTROL(id));
    if (!c || !c->combo())
        return Model::GETITEMTEXT(id, position);
    return position >= 1 && position <= c->combo()->count() ? c->combo()->itemText(int(position - 1)) : QString();
}

void VOROVEVEVCLASS::DELETEITEM(long id, long key)
{
    DropComboClass* c = comboOf(GETCONTROL(id));
    if (!c || !c->combo()) {
        Model::DELETEITEM(id, key);
        return;
    }
    QComboBox* combo = c->combo();
    const QString typed = combo->lineEdit()->text();
    for (int i = 0; i < combo->count(); ++i)
        if (long(combo->itemData(i).toLongLong()) == key) {
            const QSignalBlocker quiet(combo);
            combo->removeItem(i);
            break;
        }
    if (combo->lineEdit()->text() != typed)
        combo->lineEdit()->setText(typed);
    c->NNUMITEMS = 0;
    refreshed(true);
}

void VOROVEVEVCLASS::DELETEITEMS(long id)
{
    DropComboClass* c = comboOf(GETCONTROL(id));
    if (!c || !c->combo()) {
        Model::DELETEITEMS(id);
        return;
    }
    QComboBox* combo = c->combo();
    const QString typed = combo->lineEdit()->text();
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
    combo->lineEdit()->setText(typed);
    c->NNUMITEMS = 0;
    refreshed(true);
}

void VOROVEVEVCLASS::ADDNORVECCONTROL(long band, long id, QWidget* control, const QString& prompt,
                                      unsigned long flags, long after)
{
    if (!control || !GETBAND(band))
        return;
    Item item = makeItem(id, KIND_CWCONTAINER, {}, {}, flags);
    auto obj = std::make_unique<CwContainerClass>(this, control, prompt);
    setSeparatorIds(*obj, id, flags);
    if (TESTFLAG(flags, PTB_READONLY))
        control->setProperty("readOnly", true);
    item.PCONTROL = std::move(obj);
    if (insertSeparated(band, std::move(item), flags, after))
        refreshed(true);
}

void VOROVEVEVCLASS::ADDMIMICBUTTON(long band, long id, QAbstractButton* button, unsigned long flags, long after)
{
    if (!button || !GETBAND(band))
        return;
    Item item = makeItem(id, KIND_MIMIC, {}, {}, flags);
    auto obj = std::make_unique<MimicButtonClass>(this, button, flags);
    setSeparatorIds(*obj, id, flags);
    MimicButtonClass* mimic = obj.get();
    item.PCONTROL = std::move(obj);
    // The insert position is honoured, as for the other buttons.
    if (insertSeparated(band, std::move(item), flags, after) && mimic->UPDATEMIMIC())
        refreshed(true);
}
