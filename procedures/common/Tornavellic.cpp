/*
 * Turns labels, entries and the columns of item views into clickable links, and opens what they
 * point to. AddItem records each link as an Item, styles it, and filters its control's events; a
 * list column gets a LinkDelegate that paints its cells. eventFilter and handleListEvent follow
 * hover and focus, and on a left release RunItem reads the text and RunURL starts it through the
 * opener. CheckHandler asks the handler lookup which program opens a text. Calls to the program's
 * hooks go through CallOut, and nothing of a link is touched after a call that did not survive.
 */
#include "procedures/common/Tornavellic.h"

#include "procedures/common/VelmoraDll.h"
#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/Text.h"
#include "services/Quilvo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>
#include <QStyledItemDelegate>

namespace VelmoraDll {

namespace {

// Colours are kept as integers in BGR order: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor fromBgr(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
// The inverse of fromBgr; the alpha is dropped.
int toBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The text of a label, an entry or a button; any other widget gives an empty text, so its link
// needs a URL.
QString controlText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

// All three text roles are set, so the colour shows whichever role the widget's style paints its
// text with.
void setTextColour(QWidget* w, int bgr)
{
    QPalette p = w->palette();
    const QColor c = fromBgr(bgr);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void setUnderline(QWidget* w, bool on)
{
    QFont f = w->font();
    f.setUnderline(on);
    w->setFont(f);
}

// A scheme ("http:", "mailto:") means the text is no local file.
bool hasScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

} // namespace

// Paints a link column in its colour, underlined, and the row under the mouse bright.
class Tornavellic::LinkDelegate : public QStyledItemDelegate {
public:
    // Parented to the view, so it goes with the view. It keeps the view and the 1-based column so
    // it can find its Item again on each paint.
    LinkDelegate(Tornavellic* owner, QAbstractItemView* view, int column)
        : QStyledItemDelegate(view), m_owner(owner), m_view(view), m_column(column)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The links may have gone before the list they marked.
        const Item* it = m_owner ? m_owner->findItem(m_view, m_column) : nullptr;
        // Each cell shows its own text as a link; what a click starts is GetURL's.
        if (!it || !it->ACTIVE || index.data(Qt::DisplayRole).toString().trimmed().isEmpty())
            return;
        // WORKING is the 1-based row under the mouse, or 0. A BRIGHT of -1 falls back to NORMAL,
        // and a colour of -1 leaves the cell unstyled.
        const bool bright = it->WORKING == index.row() + 1;
        const int colour = bright && it->BRIGHT != -1 ? it->BRIGHT : it->NORMAL;
        if (colour != -1) {
            option->palette.setColor(QPalette::Text, fromBgr(colour));
            option->font.setUnderline(true);
        }
    }

private:
    // Guarded, because the delegate may outlive the Tornavellic that made it.
    QPointer<Tornavellic> m_owner;
    QAbstractItemView* m_view;
    int m_column;
};

// A null lookup or opener is replaced by the desktop lookup, or by a detached opener that reports
// failed opens through tellUnopened.
Tornavellic::Tornavellic(std::unique_ptr<links::HandlerLookup> lookup, std::unique_ptr<links::LinkOpener> opener,
                         QObject* parent)
    : QObject(parent),
      m_lookup(lookup ? std::move(lookup) : links::makeDesktopLookup()),
      m_opener(opener ? std::move(opener) : links::makeDetachedOpener(&Tornavellic::tellUnopened))
{
    // The arguments are kept so that debugSwitch can look for switches such as /TNDebug.
    COMMANDLINE = QCoreApplication::arguments();
}

Tornavellic::~Tornavellic() = default;

void Tornavellic::Init()
{
    // INITED stays false when links are disabled or when FindHandlers failed.
    if (DISABLE || !FindHandlers())
        return;
    INITED = true;
}

bool Tornavellic::debug(const QString& text)
{
    // False when the call to Debug did not survive, as CallOut judges it; callers then return
    // without touching the links.
    return CallOut(this).survives([&] { Debug(text); });
}

bool Tornavellic::FindHandlers()
{
    HYPERBROWSER.clear();
    HYPEREMAIL.clear();
    const QString htmlType = m_lookup->read(QStringLiteral(".htm"));
    // A two-step lookup: .htm gives a type name T, and T\shell\open\command gives the browser's
    // command.
    HYPERBROWSER = htmlType.isEmpty() ? QString() : m_lookup->read(htmlType + QStringLiteral("\\shell\\open\\command"));
    if (HYPERBROWSER.isEmpty() && !debug(QStringLiteral("No Browser found in the registry.")))
        return false;
    // When GetQuoted finds a part of the command, that part alone, wrapped in double quotes,
    // becomes the browser.
    const QString quoted = links::GetQuoted(HYPERBROWSER);
    if (!quoted.isEmpty())
        HYPERBROWSER = QLatin1Char('"') + quoted + QLatin1Char('"');
    HYPEREMAIL = m_lookup->read(QStringLiteral("mailto\\shell\\open\\command"));
    // A missing mail program still succeeds, unless the Debug call did not survive.
    return !HYPEREMAIL.isEmpty() || debug(QStringLiteral("No Email program found"));
}

// A list has one Item per column, so both the control and the column must match; for any other
// control the column is ignored and the first Item wins.
Tornavellic::Item* Tornavellic::findItem(QWidget* control, int column)
{
    for (Item& it : m_items)
        if (it.CONTROL == control && (!qobject_cast<QAbstractItemView*>(control) || it.COLUMN == column))
            return &it;
    return nullptr;
}

void Tornavellic::AddItem(QWidget* control, const QString& text, std::optional<int> normal, std::optional<int> style,
                          std::optional<int> bright, int action)
{
    if (DISABLE || !control)
        return;
    Item item;
    item.CONTROL = control;
    // The present text colour is kept, so that ApplyLook can restore it when the link turns
    // inactive.
    item.INACTIVECOLOR = toBgr(control->palette().color(QPalette::WindowText));
    // Example: a control whose links have the styles 2 and 4 gives the new link 6.
    int highest = 0;
    for (const Item& it : m_items)
        if (it.CONTROL == control)
            highest = std::max(highest, it.STYLE);
    if (highest > 0)
        item.STYLE = highest + 2; // each link column of a list gets its own pair of styles

    // A -1 for normal or bright means no colour, as if the value were left out.
    if (normal && *normal != -1)
        item.NORMAL = *normal;
    if (bright && *bright != -1)
        item.BRIGHT = *bright;
    const bool coloured = item.NORMAL != -1 || item.BRIGHT != -1;

    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        // For a list, text carries the 1-based column: " 3 " gives 3. A text that is no number
        // gives 0, and no delegate is attached.
        item.COLUMN = text.trimmed().toInt();
        if (!style) {
            if (item.STYLE == 0 && coloured)
                item.STYLE = 2;
        } else {
            // A negative style asks for the hand cursor, and its absolute value is the style. A
            // value of 0 or 1 becomes 2 only when the link is coloured and has no style yet.
            const int s = std::abs(*style);
            if (s > item.STYLE && s > 1)
                item.STYLE = s;
            else if (item.STYLE == 0 && coloured)
                item.STYLE = 2;
            item.HANDCURSOR = *style < 0;
        }
        // Tracking on the viewport delivers moves without a held button, and these move the bright
        // row.
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
        setLinkColumn(view, item, item.COLUMN);
    } else {
        item.URL = text;
        if (item.NORMAL != -1)
            setTextColour(control, item.NORMAL);
        // Bit 1 of style underlines, and the remaining bits go to USEEVENT: a style of 3
        // underlines and gives USEEVENT 2. A USEEVENT above 1 keeps a release from running the
        // link.
        const int s = style.value_or(0);
        item.UNDERLINE = (s & 1) != 0;
        item.USEEVENT = s & ~1;
        setUnderline(control, item.UNDERLINE);
        if (auto* entry = qobject_cast<QLineEdit*>(control)) {
            // With a standard action, the entry's releases go through entryClick instead of
            // running the link straight away.
            if (action != NoAction) {
                item.USESTDACTION = action;
                item.USEEVENT = EntryClick;
            }
            // What an entry starts is its text: a checked link follows what is typed.
            connect(entry, &QLineEdit::textChanged, this, [this, entry](const QString& text) {
                // The entry's first Item is looked up anew on each change, since the entry may
                // have lost its links after the connection was made.
                const Item* checked = findItem(entry, 0);
                if (DISABLE || !CHECKURLS || !checked)
                    return;
                // The program's check may end these links or add to them: the item is found again.
                bool active = false;
                if (!CallOut(this).survives([&] { active = CheckHandler(text, checked->SKYPEFUNCTION); }))
                    return;
                if (Item* it = findItem(entry, 0)) {
                    it->ACTIVE = active;
                    ApplyLook(*it);
                }
            });
        }
        control->installEventFilter(this);
    }
    m_items.push_back(item);
    // By index: the program's Debug may end these links or add to them.
    const size_t added = m_items.size() - 1;
    // When Debug did not survive, the Item stays added but gets no look.
    if (!debug(QStringLiteral("In AddItem: Control: %1 Column: %2 URL: %3 Style: %4")
                   .arg(control->objectName()).arg(item.COLUMN).arg(item.URL).arg(item.STYLE)))
        return;
    ApplyLook(m_items[added]);
    m_items[added].SKYPEFUNCTION = 0;
}

bool Tornavellic::AddControl(QWidget* control, const QString& text, std::optional<int> normal, std::optional<int> bright,
                             std::optional<int> style)
{
    // Only labels are taken; the label's present colour and underline fill in any value not given.
    if (DISABLE || !qobject_cast<QLabel*>(control))
        return false;
    if (!normal)
        normal = toBgr(control->palette().color(QPalette::WindowText));
    if (!style)
        style = control->font().underline() ? 1 : 0;
    AddItem(control, text, normal, style, bright);
    return true;
}

void Tornavellic::setLinkColumn(QAbstractItemView* view, Item& item, int column)
{
    // Delegates sit at the 0-based column COLUMN-1, and only a LinkDelegate is removed. It is
    // deleted later, not at once, since the view may still be using it in the present event.
    if (item.COLUMN >= 1 && item.COLUMN != column)
        if (auto* old = dynamic_cast<LinkDelegate*>(view->itemDelegateForColumn(item.COLUMN - 1))) {
            view->setItemDelegateForColumn(item.COLUMN - 1, nullptr);
            old->deleteLater();
        }
    item.COLUMN = column;
    // Column 0 only detaches. A LinkDelegate already on the target column is kept, so two links on
    // one column share it.
    if (column >= 1 && !dynamic_cast<LinkDelegate*>(view->itemDelegateForColumn(column - 1)))
        view->setItemDelegateForColumn(column - 1, new LinkDelegate(this, view, column));
}

void Tornavellic::TrackColumns(QAbstractItemView* list)
{
    if (DISABLE || !list || !list->model())
        return;
    // Each column's header is kept with its 1-based number, up to 1024 columns, so that
    // RemapColumns can find the header again after the columns move.
    std::vector<Tracked>& tracked = m_tracker[list];
    tracked.clear();
    const int columns = std::min(list->model()->columnCount(), 1024);
    for (int c = 0; c < columns; ++c)
        tracked.push_back({list->model()->headerData(c, Qt::Horizontal).toString(), c + 1});
}

QString Tornavellic::RemapColumns(QAbstractItemView* list)
{
    const auto tracked = m_tracker.find(list);
    if (DISABLE || !list || !list->model() || tracked == m_tracker.end())
        return {};
    QAbstractItemModel* model = list->model();
    // The 1-based column of the first header equal to the given one, or 0 when it is gone.
    const auto columnNow = [model](const QString& header) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == header)
                return c + 1;
        return 0;
    };
    struct Move {
        Item* item;
        int to;
    };
    std::vector<Move> moves;
    QStringList log;
    for (Item& it : m_items) {
        // No more than 64 moves are collected in one call; links past that keep their columns.
        if (it.CONTROL != list || moves.size() >= 64)
            continue;
        for (const Tracked& t : tracked->second)
            if (t.COLUMNNO == it.COLUMN) {
                // A link on column 2 whose tracked header now stands third moves to 3; a header
                // that is gone or unmoved leaves the link where it is.
                const int to = columnNow(t.OLDFORMATCOL);
                if (to != 0 && to != it.COLUMN) {
                    moves.push_back({&it, to});
                    log << QStringLiteral("%1: %2 -> %3").arg(t.OLDFORMATCOL).arg(it.COLUMN).arg(to);
                }
                break;
            }
    }
    // Every moved link leaves its column before any takes a new one: two links may swap.
    for (Move& m : moves)
        setLinkColumn(list, *m.item, 0);
    for (Move& m : moves)
        setLinkColumn(list, *m.item, m.to);
    // One line per move, such as "Price: 2 -> 3".
    const QString changes = log.join(QLatin1Char('\n'));
    // The program's tracking may end these links or the list: the moves are answered as made.
    if (!CallOut(this, list).survives([&] { TrackColumns(list); }))
        return changes;
    // After the retracking, the present order is the base for the next call; the repaint shows the
    // delegates at their new columns.
    list->viewport()->update();
    // With /XPCheck on the command line, the moves are also shown in a box.
    if (!changes.isEmpty() && debugSwitch("/XPCheck"))
        vrt::message(QStringLiteral("Link columns moved:\n") + changes, QStringLiteral("Info"), vrt::Icon::Information);
    return changes;
}

void Tornavellic::ApplyLook(Item& item)
{
    QWidget* w = item.CONTROL;
    if (!w)
        return;
    // A list's look lives in its delegate, so a repaint is all it needs.
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        view->viewport()->update();
        return;
    }
    if (item.ACTIVE) {
        setUnderline(w, item.UNDERLINE);
        w->setCursor(Qt::PointingHandCursor);
        // WORKING is nonzero while the mouse is over the control, and then BRIGHT is used when it
        // is set.
        if (item.NORMAL != -1)
            setTextColour(w, item.WORKING && item.BRIGHT != -1 ? item.BRIGHT : item.NORMAL);
    } else {
        setUnderline(w, false);
        if (qobject_cast<QLineEdit*>(w))
            w->setCursor(Qt::IBeamCursor); // an entry's own cursor
        else
            w->unsetCursor();
        // An inactive link goes back to the colour its control had when the link was added.
        setTextColour(w, item.INACTIVECOLOR);
    }
}

void Tornavellic::CheckItems(QWidget* control)
{
    if (DISABLE)
        return;
    // By index: the program's check may end these links or add to them.
    for (size_t i = 0; i < m_items.size(); ++i) {
        // A null control checks every link.
        if (control && m_items[i].CONTROL != control)
            continue;
        // Every control checked is shown.
        if (m_items[i].CONTROL)
            m_items[i].CONTROL->show();
        // Lists are never checked, since their texts differ from row to row.
        if (CHECKURLS && !qobject_cast<QAbstractItemView*>(m_items[i].CONTROL.data())) {
            // The URL, when set, wins over the control's own text.
            const QString text = m_items[i].URL.isEmpty() ? controlText(m_items[i].CONTROL) : m_items[i].URL;
            bool active = false;
            if (!CallOut(this).survives([&] { active = CheckHandler(text, m_items[i].SKYPEFUNCTION); }))
                return;
            m_items[i].ACTIVE = active;
        }
        ApplyLook(m_items[i]);
    }
}

QString Tornavellic::GetURL(QWidget* control, int column, int row)
{
    if (DISABLE || !control)
        return {};
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        if (!view->model())
            return {};
        // row and column are 1-based; an index out of range gives an empty text.
        return view->model()->index(row - 1, column - 1).data(Qt::DisplayRole).toString().trimmed();
    }
    if (Item* it = findItem(control, 0))
        return it->URL.isEmpty() ? controlText(control) : it->URL;
    return {};
}

void Tornavellic::SetURL(QWidget* control, const QString& text)
{
    // Setting a URL rechecks that control, so its activity and look follow the new address.
    if (Item* it = findItem(control, 0)) {
        it->URL = text;
        CheckItems(control);
    }
}

bool Tornavellic::SetActive(QWidget* control, bool active)
{
    bool found = false;
    // Every Item of the control changes, so all link columns of a list turn on or off together;
    // false when the control has none.
    for (Item& it : m_items)
        if (it.CONTROL == control) {
            it.ACTIVE = active;
            ApplyLook(it);
            found = true;
        }
    return found;
}

bool Tornavellic::CheckHandler(const QString& text, int skypeFunction)
{
    if (DISABLE)
        return false;
    // A trace that ended these links stops the look-up, and nothing of them is touched after.
    const auto trace = [this](const QString& t) { return !debugSwitch("/TNdbgReg") || debug(t); };
    // A lookup ended by the trace gives no value, and CheckHandler then returns false without
    // touching the links.
    const auto findFile = [&](const QString& name) {
        return CallOut(this).answerOr(std::optional<QString>(), [&] {
            return std::optional<QString>(links::findFileHandler(*m_lookup, name, trace));
        });
    };
    switch (links::kindOf(text, skypeFunction, URLISNOTANEMAIL)) {
    case links::Kind::Web:
        // The browser found at Init is reused; only an empty one brings a new lookup through the
        // .htm file handler.
        if (HYPERBROWSER.isEmpty()) {
            const std::optional<QString> found = findFile(QStringLiteral(".htm"));
            if (!found)
                return false;
            HYPERBROWSER = *found;
        }
        OPENPROGRAM = HYPERBROWSER;
        return !OPENPROGRAM.isEmpty();
    case links::Kind::Mail:
        // A missing mail program is looked up again on every check.
        if (HYPEREMAIL.isEmpty())
            HYPEREMAIL = m_lookup->read(QStringLiteral("mailto\\shell\\open\\command"));
        // It stops early only when /TNdbg is set and Debug did not survive; otherwise an empty
        // HYPEREMAIL just gives false below.
        if (HYPEREMAIL.isEmpty() && debugSwitch("/TNdbg") && !debug(QStringLiteral("No Email program found")))
            return false;
        OPENPROGRAM = HYPEREMAIL;
        return !OPENPROGRAM.isEmpty();
    case links::Kind::Skype:
        // The callto handler is read anew on each check.
        OPENPROGRAM = m_lookup->read(QStringLiteral("callto\\shell\\open\\command"));
        return !OPENPROGRAM.isEmpty();
    case links::Kind::File: {
        // The text is given whole to the file handler lookup.
        const std::optional<QString> found = findFile(text);
        if (!found)
            return false;
        OPENPROGRAM = *found;
        return !OPENPROGRAM.isEmpty();
    }
    case links::Kind::None:
        break;
    }
    return false;
}

void Tornavellic::RunURL(QWidget* control, int limit)
{
    if (DISABLE)
        return;
    // A limit of 0 takes LIMITURL.
    if (limit == 0)
        limit = LIMITURL;
    const QString text = URLTORUN.trimmed();
    if (text.isEmpty())
        return;
    const QString opener = QStringLiteral("xdg-open");
    int code = 0;
    QString command;
    if (links::kindOf(text, 0, URLISNOTANEMAIL) == links::Kind::Mail
        && !text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        QString address = text;
        // The program's Debug may end these links: nothing of them is touched after.
        if (ENCODEEMAILS) {
            if (!debug(QStringLiteral("b4 MakeEmailURLSafe self.URLToRun:\r\n") + address))
                return;
            address = links::MakeEmailURLSafe(address);
            if (!debug(QStringLiteral("b4 MakeEmailURLSafe self.URLToRun:\r\n") + address))
                return;
        }
        command = links::mailCommand(address, limit, static_cast<int>(HYPEREMAIL.size()));
        if (!debug(QStringLiteral("Command to run: ") + command))
            return;
        // A failed start gives code 31, which shellError turns into the box's text.
        if (!m_opener->start(opener, {command}))
            code = 31;
    } else {
        command = text;
        // The desktop's handler needs a scheme where the old shell guessed one.
        if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            command = QStringLiteral("http://") + text;
        const bool web = links::kindOf(text) == links::Kind::Web;
        // A file: address names a local file as a path does, and gets the same checks.
        QUrl url = !web && hasScheme(command) ? QUrl(command) : QUrl();
        // A file URL naming localhost counts as local, like one with no host.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        // Plain paths and file URLs are checked on disk. A missing file gives 2 and an executable
        // file gives 5, and either stops the open with an error box.
        if (!web && (!hasScheme(command) || url.isLocalFile())) {
            const QFileInfo file(url.isLocalFile() ? url.toLocalFile() : command);
            if (!file.exists())
                code = 2;
            else if (file.isFile() && file.isExecutable())
                code = 5; // a link never runs a program directly
        }
        if (code == 0) {
            // A browser whose command contains iexplore is started by its own path with the link,
            // unless an existing window is to be tried; all other links go to xdg-open.
            if (!TRYTOSTARTINEXISTINGWINDOW && web && HYPERBROWSER.contains(QLatin1String("iexplore"), Qt::CaseInsensitive)) {
                if (!debug(QStringLiteral("Command to run: [") + HYPERBROWSER + QStringLiteral("] [") + command + QLatin1Char(']')))
                    return;
                // The quoted part of the browser's command is the program when there is one;
                // otherwise the whole command is.
                if (!m_opener->start(links::GetQuoted(HYPERBROWSER).isEmpty() ? HYPERBROWSER : links::GetQuoted(HYPERBROWSER), {command}))
                    code = 2;
            } else {
                if (!debug(QStringLiteral("Command to run: [") + command + QLatin1Char(']')))
                    return;
                if (!m_opener->start(opener, {command}))
                    code = 31;
            }
        }
    }
    if (code != 0) {
        // shellError gives the box's text and caption for the code and the command.
        const links::ShellError e = links::shellError(code, command);
        ErrorBox(e.text, e.caption, code);
    }
}

void Tornavellic::tellUnopened(const QStringList& arguments, int code)
{
    // xdg-open's own codes: 3, no program for the link; 4, the program it started failed.
    // Any other is the opened program's, and no word of the link.
    const char* text = code == 3   ? "Nijedan program na ovom računalu ne otvara ovu poveznicu:"
                       : code == 4 ? "Program koji otvara ovu poveznicu javio je grešku:"
                                   : nullptr;
    if (!text)
        return;
    // arguments.value(0) is the link, shown below the text; it is empty when there are no
    // arguments.
    vrt::message(VelmoraDll::translator().QVSTR(QString::fromUtf8(text)) + QLatin1Char('\n') + arguments.value(0),
                 QStringLiteral("Velmora"), vrt::Icon::Information);
}

void Tornavellic::ErrorBox(const QString& text, const QString& caption, int)
{
    vrt::message(text, caption, vrt::Icon::Information);
}

bool Tornavellic::debugSwitch(const char* name) const
{
    // A case-insensitive match against whole arguments: /tndebug turns on /TNDebug.
    return COMMANDLINE.contains(QLatin1String(name), Qt::CaseInsensitive);
}

int Tornavellic::mouseColumn(QWidget* list) const
{
    const auto it = m_mouseColumn.find(list);
    // 0 when the mouse was never over the list, or has left its cells.
    return it == m_mouseColumn.end() ? 0 : it->second;
}

void Tornavellic::Debug(const QString& text)
{
    // The /TNDebug switch is read once and then kept.
    if (!m_debugOn)
        m_debugOn = debugSwitch("/TNDebug");
    // The text is cut by clipTrailing and then to 1024 characters.
    if (*m_debugOn)
        qDebug().noquote() << QStringLiteral("Tornavellic: ") + vrt::clipTrailing(text).left(1024);
}

bool Tornavellic::RunItem(Item item, int row)
{
    // A copy: the program's GetURL and RunURL may add links, delete the control, its list or
    // these links; nothing is touched once they did.
    QWidget* w = item.CONTROL;
    QString text;
    // An entry runs its typed text and never its URL; a list runs its cell; any other control runs
    // its URL, or else its text.
    if (qobject_cast<QLineEdit*>(w))
        text = controlText(w);
    else if (qobject_cast<QAbstractItemView*>(w)) {
        if (!CallOut(this, item.CONTROL).survives([&] { text = GetURL(w, item.COLUMN, row); }))
            return false;
    } else
        text = item.URL.isEmpty() ? controlText(w) : item.URL;
    // A SKYPEFUNCTION from 1 to 5 rewrites the text into a call link; any other value leaves it.
    if (!text.isEmpty() && item.SKYPEFUNCTION >= 1 && item.SKYPEFUNCTION <= 5)
        text = links::skypeLink(text, item.SKYPEFUNCTION);
    URLTORUN = text;
    if (!CallOut(this, item.CONTROL).survives([&] {
            Debug(QStringLiteral("Before Run: Control: ") + (w ? w->objectName() : QString()) + QStringLiteral(" URL: ") + text);
        }))
        return false;
    // An empty text runs nothing and counts as survived.
    return text.isEmpty() || CallOut(this, item.CONTROL).survives([&] { RunURL(w, 0); });
}

bool Tornavellic::handleListEvent(QAbstractItemView* view, QEvent* event)
{
    // Only moves, left releases and Leave matter. Leave finds no cell, so it clears every bright
    // row of the list.
    const bool move = event->type() == QEvent::MouseMove;
    const bool release = event->type() == QEvent::MouseButtonRelease
                         && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() == QEvent::Leave || move || release) {
        const QModelIndex index = (move || release)
                                      ? view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint())
                                      : QModelIndex();
        // The 1-based column under the mouse is kept for mouseColumn.
        m_mouseColumn[view] = index.isValid() ? index.column() + 1 : 0;
        bool overLink = false;
        // By index: the program's GetURL and RunURL may add links, or delete the list or these
        // links, and the event is taken once the list went.
        const QPointer<QAbstractItemView> list(view);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].CONTROL != view)
                continue;
            const int column = m_items[i].COLUMN;
            const bool inColumn = index.isValid() && index.column() + 1 == column;
            QString url;
            // Only an active link is read. An inactive one keeps an empty url, so it gets no
            // bright row and no run.
            if (inColumn && m_items[i].ACTIVE
                && !CallOut(this, list).survives([&] { url = GetURL(view, column, index.row() + 1); }))
                return !list;
            if (inColumn && debugSwitch("/TNDebugList")
                && !CallOut(this, list).survives([&] {
                       Debug(QStringLiteral("List: %1 Event: %2 Row: %3 Column: %4 Link: %5")
                                 .arg(view->objectName())
                                 .arg(int(event->type()))
                                 .arg(index.row() + 1)
                                 .arg(column)
                                 .arg(url));
                   }))
                return !list;
            // A cell counts as a link only when its text is not empty.
            const bool here = !url.isEmpty();
            Item& it = m_items[i];
            const int working = here ? index.row() + 1 : 0;
            // The viewport repaints only when the bright row changes, so moving within one cell
            // paints nothing.
            if (working != it.WORKING) {
                it.WORKING = working;
                view->viewport()->update();
            }
            if (here) {
                // The hand cursor shows when any link under the mouse asks for it.
                overLink = overLink || it.HANDCURSOR;
                if (release && !RunItem(it, index.row() + 1))
                    return !list;
            }
        }
        if (overLink)
            view->viewport()->setCursor(Qt::PointingHandCursor);
        else
            view->viewport()->unsetCursor();
    }
    return false;
}

bool Tornavellic::eventFilter(QObject* watched, QEvent* event)
{
    if (DISABLE)
        return false;
    // A list's events come from its viewport, where AddItem installed the filter.
    if (auto* viewport = qobject_cast<QWidget*>(watched)) {
        if (auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget()); view && view->viewport() == viewport)
            return handleListEvent(view, event);
    }
    auto* w = qobject_cast<QWidget*>(watched);
    Item* it = w ? findItem(w, 0) : nullptr;
    // An inactive link gets no hover, focus or click handling.
    if (!it || !it->ACTIVE)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // Any focus sets LASTFIELDSELECTED; only a mouse focus sets m_focusedByClick, which
        // entryClick reads.
        LASTFIELDSELECTED = w;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            m_focusedByClick = w;
        break;
    case QEvent::Enter:
        // A link with only a bright colour first keeps its present colour as NORMAL, so leaving
        // restores it.
        if (it->BRIGHT != -1 && it->NORMAL == -1)
            it->NORMAL = toBgr(w->palette().color(QPalette::WindowText));
        it->WORKING = 1;
        ApplyLook(*it);
        break;
    case QEvent::Leave:
        it->WORKING = 0;
        ApplyLook(*it);
        break;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        // The program's hooks may delete the control or these links: a release whose control
        // went is taken, as Qt would hand it to the control next.
        const QPointer<QWidget> control(w);
        // EntryClick goes to entryClick. Any other USEEVENT above 1 counts as handled without
        // running, and the rest run the link.
        const bool stayed = it->USEEVENT == EntryClick ? entryClick(*it) : it->USEEVENT > 1 || RunItem(*it, 0);
        if (!stayed)
            return !control;
        break;
    }
    default:
        break;
    }
    return false;
}

// False when the link's hooks deleted the control or these links.
bool Tornavellic::entryClick(Item& item)
{
    // The click that gave the entry the focus only selects it, so its text can be edited.
    const bool justFocused = m_focusedByClick == item.CONTROL;
    // Cleared on every release, so only the first release after a mouse focus just selects.
    m_focusedByClick = nullptr;
    if (justFocused && item.USESTDACTION == SelectFirst) {
        if (auto* e = qobject_cast<QLineEdit*>(item.CONTROL.data()))
            e->selectAll();
        return true;
    }
    return RunItem(item, 0);
}

} // namespace VelmoraDll
