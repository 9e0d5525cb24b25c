// The organiser window's pages: every pane control under its number, with its rectangle at
// the window's design size. The window's resizer places them at every size from there, by
// the resize table's factors; the pane borders are the window's splitter bars.
#include "procedures/organiser/panes/OrganiserPanes.h"

#include <algorithm>
#include <numeric>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "chrome/ResizeWidgets.h"
#include "controls/Images.h"
#include "data/TableManagers.h"
#include "procedures/common/Tornavellic.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/panes/PaneLayout.h"
#include "procedures/organiser/panes/PaneWidgets.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"

namespace organiser {

namespace {

// The design size's edges: every page's controls lie within a margin of 4.
constexpr int Left = 4, Top = 4, Right = 756, Bottom = 416;
// Between a row of buttons and its list.
constexpr int Gap = 2;

// Builds one page's controls, registers each under its number and gives the resizer their
// design rectangles.
class Composer {
public:
    Composer(OrganiserWindow& window, OrganiserPanes& panes, QWidget* page) : m_w(window), m_p(panes), m_page(page)
    {
        QPushButton probe(QStringLiteral("Brisanje"));
        m_buttonHeight = probe.sizeHint().height();
    }

    QWidget* control(int n) { return m_w.manager().control(n); }
    void name(int n, QWidget* w) { m_w.manager().setControl(n, w); }
    QWidget* widget(int n)
    {
        if (QWidget* v = m_p.view(n))
            return v;
        if (QWidget* t = m_p.tree(n))
            return t;
        return control(n);
    }
    int buttonHeight() const { return m_buttonHeight; }

    // `w` on the page at `design`; a control outside the resize table follows `relative`.
    QWidget* put(int n, QWidget* w, QRect design, int relative = 0, bool shown = true)
    {
        if (w->parentWidget() != m_page)
            w->setParent(m_page);
        w->raise();
        w->setVisible(shown);
        m_placed.push_back({n, w, design, relative});
        return w;
    }

    QPushButton* button(int n, const QString& caption, QIcon icon = {})
    {
        auto* b = new QPushButton(icon, caption);
        b->setObjectName(QStringLiteral("Button%1").arg(n));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        name(n, b);
        QObject::connect(b, &QPushButton::clicked, &m_w, [w = &m_w, n] { w->manager().postAccepted(n); });
        return b;
    }
    // Room for the caption in either language.
    static int widthOf(QPushButton* b) { return std::max(b->sizeHint().width() + 16, 76); }
    // The least room that shows the caption whole, with a little over for the other language's
    // word ("Remove" is a shade wider than "Brisanje").
    static int leastOf(QPushButton* b) { return b->sizeHint().width() + 6; }
    static int sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

    // Buttons in a row from (x, y) within `room` pixels, each following `relative`; returns
    // them. A row wider than its room shares the room out, each button keeping its caption
    // whole, without its icon where the room is too small for both; it never reaches into the
    // row beside it.
    std::vector<QWidget*> row(const std::vector<std::pair<int, QPushButton*>>& buttons, int x, int y, int room,
                              int relative, bool shown = true)
    {
        const auto measure = [&buttons](int (*of)(QPushButton*)) {
            std::vector<int> out;
            for (const auto& [n, b] : buttons)
                out.push_back(of(b));
            return out;
        };
        std::vector<int> widths = measure(widthOf);
        const int left = room - RowGap * int(buttons.size() - 1);
        if (sum(widths) > left) {
            std::vector<int> least = measure(leastOf);
            if (sum(least) > left) {
                // A cut caption reads as another word ("Izmjen"); the icon only repeats it.
                for (const auto& [n, b] : buttons)
                    b->setIcon(QIcon());
                least = measure(leastOf);
            }
            if (sum(least) <= left) {
                // What is over beyond the least goes out evenly, no button past its own ease.
                int over = left - sum(least);
                for (size_t i = 0; i < least.size(); ++i) {
                    const int more = std::min(widths[i] - least[i], over / int(least.size() - i));
                    widths[i] = least[i] + std::max(0, more);
                    over -= std::max(0, more);
                }
            }
        }
        fitRow(widths, room);
        std::vector<QWidget*> out;
        for (size_t i = 0; i < buttons.size(); ++i) {
            out.push_back(put(buttons[i].first, buttons[i].second, {x, y, widths[i], m_buttonHeight}, relative, shown));
            x += widths[i] + RowGap;
        }
        return out;
    }
    static constexpr int RowGap = 4;
    static void fitRow(std::vector<int>& widths, int room)
    {
        if (widths.empty())
            return;
        int left = room - RowGap * int(widths.size() - 1);
        int total = 0;
        for (int w : widths)
            total += w;
        if (total <= left)
            return;
        // The widest give way first, down to an equal share of what the narrow ones leave.
        std::vector<int> order(widths.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&widths](int a, int b) { return widths[size_t(a)] < widths[size_t(b)]; });
        for (size_t k = 0; k < order.size(); ++k) {
            const int share = std::max(1, left / int(order.size() - k));
            int& w = widths[size_t(order[k])];
            w = std::min(w, share);
            left -= w;
        }
    }
    // A list's insert, change and delete buttons above it at (x, y), within `room` pixels.
    std::vector<QWidget*> listButtons(int list, int x, int y, int room, bool shown = true)
    {
        std::vector<std::pair<int, QPushButton*>> buttons;
        for (const ListButton& b : organiser::listButtons())
            if (b.list == list)
                buttons.push_back({b.button, button(b.button, QString::fromUtf8(b.caption), requestIcon(b.request))});
        return row(buttons, x, y, room, list, shown);
    }
    // Insert, change and delete buttons show "i", "c" and "d" wherever they stand.
    QIcon requestIcon(int request) const
    {
        static const char* const icons[] = {"i.ico", "c.ico", "d.ico"};
        return request >= 1 && request <= 3 ? controls::imageIcon(m_w.dataFolder(), QLatin1String(icons[request - 1])) : QIcon();
    }
    // A list under its buttons, filling `area`; returns the list and its buttons.
    std::vector<QWidget*> listColumn(int list, QRect area, bool shown = true)
    {
        std::vector<QWidget*> out = listButtons(list, area.x(), area.y(), area.width(), shown);
        const int below = m_buttonHeight + Gap;
        out.push_back(put(list, widget(list), area.adjusted(0, below, 0, 0), 0, shown));
        return out;
    }
    // The up, down, left and right buttons from `first` at the bottom of `x`'s column, with
    // the arrows the ribbon's move commands show: drawn ahead beside the start, where the
    // style's own would first look through the desktop's icon theme.
    std::vector<QWidget*> arrows(int first, int x, bool shown = true)
    {
        static const char* const icons[] = {"1311021117_Up-64.ico", "1311020795_Down-64.ico",
                                            "1311020806_Backward-64.ico", "1311021047_Forward-64.ico"};
        // A button that shows only its arrow says what it does to a screen reader and under
        // the pointer, in the window's language.
        static const char* const names[] = {"Gore", "Dolje", "Lijevo", "Desno"};
        std::vector<QWidget*> out;
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = button(first + i, {}, controls::imageIcon(m_w.dataFolder(), QLatin1String(icons[i])));
            b->setAccessibleName(QString::fromUtf8(names[i]));
            b->setToolTip(QString::fromUtf8(names[i]));
            out.push_back(put(first + i, b, {x + i * 34, arrowsTop(), 32, m_buttonHeight}, 0, shown));
        }
        return out;
    }
    int arrowsTop() const { return Bottom - m_buttonHeight; }

    // A splitter bar: `direction` 1 a vertical bar moving across, 2 a horizontal one.
    QWidget* bar(int n, int direction, QRect design, bool shown = true)
    {
        auto* b = new MH::SplitterBar(direction == 1 ? Qt::Horizontal : Qt::Vertical);
        b->setObjectName(QStringLiteral("Bar%1").arg(n));
        b->setFillColor(b->palette().color(QPalette::Dark));
        name(n, b);
        return put(n, b, design, 0, shown);
    }

    // Hands the page's controls to the resizer, which places them at the window's size.
    void done() { m_p.splitters().addPage(m_placed); }

    QTabWidget* tabs(int sheet) { return static_cast<QTabWidget*>(control(sheet)); }

    OrganiserWindow& m_w;
    OrganiserPanes& m_p;
    QWidget* m_page;
    std::vector<PageSplitters::Placed> m_placed;
    int m_buttonHeight = 24;
};

QLabel* caption(Composer& c, int n, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    c.name(n, l);
    return l;
}

// The overview: the task panel beside the notes, the finance chart below them.
void overview(Composer& c, TaskPanelWidget* panel)
{
    c.name(8, panel);
    c.put(8, panel, {Left, Top, 280, Bottom - Top});
    c.bar(9, 1, {284, Top, 4, Bottom - Top});
    const int x = 288, w = Right - x;
    QLabel* notes = caption(c, 18, "Napomene");
    const int captionHeight = notes->sizeHint().height();
    c.put(18, notes, {x, Top, w, captionHeight});
    const int buttons = Top + captionHeight + Gap;

    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("Sprvi"));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabBar(sheet);
    tabs->setExpanding(false);
    tabs->addTab(controls::imageIcon(c.m_w.dataFolder(), QStringLiteral("1310402407_Gnome-System-Log-Out-48.ico")),
                 QString::fromUtf8("Prihod/trošak"));
    tabs->addTab(controls::imageIcon(c.m_w.dataFolder(), QStringLiteral("1310292583_kchart.ico")),
                 QString::fromUtf8("Izlaz/ulaz"));
    sheetLayout->addWidget(tabs);
    sheetLayout->addStretch(1);
    c.name(ctl::OverviewSheet, sheet);
    const QRect sheetAt(x, Bottom - 240, w, 240);
    const int finance = sheetAt.y() - Gap - captionHeight;
    c.listColumn(ctl::Notes, {x, buttons, w, finance - Gap - buttons});
    c.put(19, caption(c, 19, "Financijski podaci"), {x, finance, w, captionHeight});
    c.put(ctl::OverviewSheet, sheet, sheetAt);
    // The chart lies on the sheet under its tabs; the first fill of the task panel shows it.
    const int tabHeight = tabs->sizeHint().height();
    c.put(ctl::Chart, c.control(ctl::Chart), sheetAt.adjusted(0, tabHeight, 0, 0), 0, false);
    c.done();
}

void mail(Composer& c)
{
    const int h = Bottom - Top;
    c.arrows(ctl::MailFolderArrows, Left);
    c.put(ctl::MailFolderTree, c.widget(ctl::MailFolderTree), {Left, Top, 150, c.arrowsTop() - Gap - Top});
    c.bar(31, 1, {154, Top, 4, h});
    c.put(ctl::Email, c.widget(ctl::Email), {158, Top, 292, h});
    c.bar(22, 1, {450, Top, 4, h});
    const int header = 64;
    c.put(ctl::HeaderPanel, c.control(ctl::HeaderPanel), {454, Top, Right - 454, header});
    c.put(ctl::Preview, c.control(ctl::Preview), {454, Top + header, Right - 454, h - header});
    c.done();
}

void tasks(Composer& c)
{
    const int h = Bottom - Top;
    c.listColumn(ctl::TaskCategory, {Left, Top, 236, h});
    c.bar(41, 1, {240, Top, 4, h});
    c.listColumn(ctl::Zadaci, {244, Top, Right - 244, h});
    c.done();
}

void calendar(Composer& c)
{
    c.put(ctl::Calendar, c.control(ctl::Calendar), {Left, Top, 500, Bottom - Top});
    c.put(ctl::DatePicker, c.control(ctl::DatePicker), {Right - 250, Top, 250, Bottom - Top});
    c.done();
}

void planning(Composer& c)
{
    // The plan's item list; the planning pane fills it.
    auto* items = new QTreeWidget;
    items->setObjectName(QStringLiteral("ItemsQ"));
    items->setHeaderHidden(true);
    c.name(ctl::GanttItems, items);
    c.put(ctl::Gantt, c.control(ctl::Gantt), {Left, Top, 550, Bottom - Top});
    c.put(ctl::GanttItems, items, {Right - 200, Top, 200, Bottom - Top});
    c.done();
}

// The state page of the finance sheet: the totals, the kind of chart, its list and the chart.
std::vector<QWidget*> financeState(Composer& c)
{
    struct Field {
        int prompt;
        const char* text;
        int value;
    };
    auto group = [&c](int n, const char* title, std::initializer_list<Field> fields) {
        auto* g = new QGroupBox(QString::fromUtf8(title));
        auto* form = new QFormLayout(g);
        for (const Field& f : fields) {
            auto* label = new QLabel(QString::fromUtf8(f.text));
            c.name(f.prompt, label);
            auto* value = new QLineEdit;
            value->setReadOnly(true);
            value->setAlignment(Qt::AlignRight);
            c.name(f.value, value);
            form->addRow(label, value);
        }
        c.name(n, g);
        return g;
    };
    QWidget* personal = group(89, "Osobne financije", {{90, "Prihodi:", 91}, {92, "Troškovi:", 93}, {95, "Stanje:", 94}});
    QWidget* documents = group(96, "Ulazni i izlazni dokumenti", {{97, "Ulazni:", 98}, {99, "Izlazni:", 100}, {101, "Stanje:", 102}});
    auto* option = new QGroupBox(QString::fromUtf8("Prikaz grafikona"));
    auto* optionLayout = new QVBoxLayout(option);
    for (auto [n, text] : {std::pair{106, "Osobne financije"}, std::pair{107, "Financijski dokumenti"}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text));
        radio->setChecked(n == 106);
        c.name(n, radio);
        optionLayout->addWidget(radio);
        QObject::connect(radio, &QRadioButton::toggled, &c.m_w, [&w = c.m_w](bool on) {
            if (on)
                w.manager().postAccepted(ctl::StateChartKind);
        });
    }
    c.name(ctl::StateChartKind, option);
    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("List1"));
    list->setHeaderHidden(true);
    c.name(ctl::StateList, list);
    auto* chart = new QWidget;
    chart->setObjectName(QStringLiteral("Stanje"));
    c.name(ctl::StateChart, chart);
    std::vector<QWidget*> out;
    int y = Top;
    for (auto [n, w] : {std::pair<int, QWidget*>{89, personal}, std::pair<int, QWidget*>{96, documents}, std::pair<int, QWidget*>{ctl::StateChartKind, option}}) {
        const int h = w->sizeHint().height();
        out.push_back(c.put(n, w, {Left, y, 300, h}, 0, false));
        y += h + Gap;
    }
    out.push_back(c.put(ctl::StateList, list, {Left, y, 300, Bottom - y}, 0, false));
    out.push_back(c.put(ctl::StateChart, chart, {308, Top, Right - 308, Bottom - Top}, 0, false));
    return out;
}

// Adds `more` to `all`.
void join(std::vector<QWidget*>& all, const std::vector<QWidget*>& more) { all.insert(all.end(), more.begin(), more.end()); }

void finance(Composer& c)
{
    // The sheet only says which of its pages is shown: the controls of each lie over it.
    QTabWidget* sheet = c.tabs(ctl::FinanceSheet);
    c.put(ctl::FinanceSheet, sheet, {Left, Top, Right - Left, Bottom - Top}, ctl::MainSheet);
    const int h = Bottom - Top, x = 264, w = Right - x;
    std::vector<std::vector<QWidget*>> pages(4);
    join(pages[0], c.arrows(ctl::CategoryArrows, Left, false));
    pages[0].push_back(c.put(ctl::CategoryTree, c.widget(ctl::CategoryTree),
                             {Left, Top, 256, c.arrowsTop() - Gap - Top}, 0, false));
    pages[0].push_back(c.bar(62, 1, {260, Top, 4, h}, false));
    join(pages[0], c.listColumn(ctl::Pr, {x, Top, w, h}, false));

    join(pages[1], c.listColumn(ctl::UDK, {Left, Top, 256, h}, false));
    pages[1].push_back(c.bar(66, 1, {260, Top, 4, h}, false));
    join(pages[1], c.listColumn(ctl::UD, {x, Top, w, h}, false));

    // The documents over their items, a bar between them.
    join(pages[2], c.listColumn(ctl::IDK, {Left, Top, 256, h}, false));
    pages[2].push_back(c.bar(86, 1, {260, Top, 4, h}, false));
    const QRect items(x, Bottom - 100 - c.buttonHeight() - Gap, w, 100 + c.buttonHeight() + Gap);
    const int bar = items.y() - Gap - 4;
    join(pages[2], c.listColumn(ctl::ID, {x, Top, w, bar - Gap - Top}, false));
    pages[2].push_back(c.bar(87, 2, {x, bar, w, 4}, false));
    join(pages[2], c.listColumn(ctl::Stavke, items, false));

    pages[3] = financeState(c);
    for (int i = 0; i < 4; ++i)
        c.m_p.splitters().addTab(sheet, i, pages[size_t(i)]);
    c.done();
}

void passwords(Composer& c)
{
    const int h = Bottom - Top;
    c.listColumn(ctl::PKat, {Left, Top, 256, h});
    c.bar(112, 1, {260, Top, 4, h});
    c.listColumn(ctl::Pass, {264, Top, Right - 264, h});
    c.done();
}

QPlainTextEdit* addressBook(Composer& c)
{
    const int h = Bottom - Top, bh = c.buttonHeight();
    c.row({{ctl::ContactGroupInsertButton, c.button(ctl::ContactGroupInsertButton, QStringLiteral("Unos"), c.requestIcon(1))},
           {ctl::ContactSubgroupInsertButton, c.button(ctl::ContactSubgroupInsertButton, QStringLiteral("Unos podgrupe"))}},
          Left, Top, 256, ctl::ContactGroupTree);
    c.row({{ctl::ContactGroupChangeButton, c.button(ctl::ContactGroupChangeButton, QStringLiteral("Izmjena"), c.requestIcon(2))},
           {ctl::ContactGroupDeleteButton, c.button(ctl::ContactGroupDeleteButton, QStringLiteral("Brisanje"), c.requestIcon(3))}},
          Left, Top + bh + Gap, 256, ctl::ContactGroupTree);
    c.arrows(ctl::ContactGroupArrows, Left);
    const int treeTop = Top + 2 * (bh + Gap);
    c.put(ctl::ContactGroupTree, c.widget(ctl::ContactGroupTree), {Left, treeTop, 256, c.arrowsTop() - Gap - treeTop});
    c.bar(132, 1, {260, Top, 4, h});

    const int x = 264, w = Right - x;
    const QRect sheetAt(x, Bottom - 140, w, 140);
    const int bar = sheetAt.y() - Gap - 4;
    c.listColumn(ctl::Kontakti, {x, Top, w, bar - Gap - Top});
    // The contact's e-mail button after the list's own (the last placed before the list).
    const QRect last = c.m_placed[c.m_placed.size() - 2].design;
    auto* mailTo =
        c.button(ctl::MailToContact, QStringLiteral("Email"), controls::imageIcon(c.m_w.dataFolder(), QStringLiteral("mail.ico")));
    c.put(ctl::MailToContact, mailTo, {last.right() + 1 + 4, Top, Composer::widthOf(mailTo), bh}, ctl::Kontakti);
    c.bar(151, 2, {x, bar, w, 4});

    QTabWidget* sheet = c.tabs(ctl::ContactSheet);
    c.put(ctl::ContactSheet, sheet, sheetAt);
    // Each tab's controls lie over the sheet's page area.
    const int tabHeight = sheet->tabBar()->sizeHint().height();
    const QRect area = sheetAt.adjusted(3, tabHeight + 3, -3, -3);
    auto* note = new QPlainTextEdit;
    note->setObjectName(QStringLiteral("ConNapomena"));
    c.name(ctl::ContactNote, note);
    c.m_p.splitters().addTab(sheet, 0, {c.put(ctl::ContactNote, note, area, 0, false)});
    int tab = 1;
    for (int list : {ctl::PZadaci, ctl::PUD, ctl::PID})
        c.m_p.splitters().addTab(sheet, tab++, c.listColumn(list, area, false));
    c.done();
    return note;
}

// The window's links: the password list's location column, whose link is the selected
// row's location while the mouse is over that column.
class OrganiserLinks : public VelmoraDll::Tornavellic {
public:
    OrganiserLinks(OrganiserPanes& panes) : Tornavellic(nullptr, nullptr, &panes), m_panes(panes) {}

    QString GetURL(QWidget* control, int, int) override
    {
        if (DISABLE || !control || control != m_panes.madeView(ctl::Pass))
            return {};
        return m_panes.lists().passwordLink(mouseColumn(control) - 1);
    }

private:
    OrganiserPanes& m_panes;
};

} // namespace

void OrganiserPanes::place(OrganiserWindow& window)
{
    // The task panel is filled from the start (the overview's fill runs the backup) and waits
    // with the lists for its page.
    m_taskPanelWidget = new TaskPanelWidget(m_taskPanel, m_parking);
    // The password list's location column is a link: blue, the hand over it, opened on a click.
    m_links = new OrganiserLinks(*this);
    m_links->Init();
    if (OrganiserListView* passwords = madeView(ctl::Pass)) // else its making adds it
        m_links->AddItem(passwords, QStringLiteral("4"), 0xFF0000, -2, 0xFF0000);
    m_links->CheckItems();
    // The sheet of pages is the resizer's from now on, as is everything the pages hold.
    auto* sheet = static_cast<QStackedWidget*>(window.manager().control(ctl::MainSheet));
    delete window.layout();
    m_splitters->addPage({{ctl::MainSheet, sheet, QRect(QPoint(0, 0), designSize())}});
    // Each page is composed as it is first shown.
    for (int i = 0; i < sheet->count(); ++i)
        sheet->widget(i)->installEventFilter(this);
    // A command that turns the finance or the contact sheet (shown or not) finds its controls.
    for (auto [control, page] : {std::pair{ctl::FinanceSheet, int(page::Finance)}, std::pair{ctl::ContactSheet, int(page::AddressBook)}})
        if (auto* tabs = qobject_cast<QTabWidget*>(window.manager().control(control)))
            connect(tabs, &QTabWidget::currentChanged, this, [this, page = page] { buildPage(page); });
}

void OrganiserPanes::buildPage(int index)
{
    auto* window = qobject_cast<OrganiserWindow*>(parent());
    if (!window || index < 0 || index >= int(m_built.size()) || m_built[size_t(index)])
        return;
    m_built[size_t(index)] = true;
    composePage(*window, index);
    auto* sheet = static_cast<QStackedWidget*>(window->manager().control(ctl::MainSheet));
    sheet->widget(index)->removeEventFilter(this);
    window->pageComposed(sheet->widget(index));
    emit pageComposed(index);
}

void OrganiserPanes::whenPageBuilt(int index, QObject* context, std::function<void()> then)
{
    if (pageBuilt(index)) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &OrganiserPanes::pageComposed, context, [index, connection, then = std::move(then)](int built) {
        if (built != index)
            return;
        QObject::disconnect(*connection);
        then();
    });
}

void OrganiserPanes::composePage(OrganiserWindow& window, int index)
{
    auto* sheet = static_cast<QStackedWidget*>(window.manager().control(ctl::MainSheet));
    Composer c(window, *this, sheet->widget(index));
    switch (index) {
    case page::Overview: overview(c, m_taskPanelWidget); break;
    case page::Mail: mail(c); break;
    case page::Tasks: tasks(c); break;
    case page::Calendar: calendar(c); break;
    case page::Planning: planning(c); break;
    case page::Finance: finance(c); break;
    case page::Passwords: passwords(c); break;
    case page::AddressBook:
        m_contactNote = addressBook(c);
        // The note is saved when the user leaves it after a change.
        m_contactNote->installEventFilter(this);
        m_noteShownFor = -1;
        showContactNote();
        break;
    }
    // The list buttons that need a row follow their lists from the first look.
    updateButtons();
}

bool OrganiserPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched != m_contactNote)
        if (auto* sheet = qobject_cast<QStackedWidget*>(watched->parent()))
            buildPage(sheet->indexOf(static_cast<QWidget*>(watched)));
    // Saved at once: the click that took the focus away may select another contact next.
    if (watched == m_contactNote && event->type() == QEvent::FocusOut && m_contactNote->document()->isModified()) {
        m_contactNote->document()->setModified(false);
        if (auto* window = qobject_cast<OrganiserWindow*>(parent()))
            window->manager().accept(ctl::ContactNote);
    }
    return QObject::eventFilter(watched, event);
}

void OrganiserPanes::showContactNote()
{
    const long id = m_lists->SelectedContactID;
    if (!m_contactNote)
        return;
    // The shown contact is read again after a write to the contacts (a form of this program's
    // own among them) while nothing is typed in its note, so the note's save starts from the row
    // as it now stands and is not taken for a change made meanwhile.
    const quint64 writes = vrt::odbc::writesTo(Access(Tbl::CON_Contacts).SqlName());
    if (id == m_noteShownFor && (writes == m_noteWrites || m_contactNote->document()->isModified()))
        return;
    m_noteShownFor = id;
    m_noteWrites = writes;
    // Only a contact that is there takes a note ("no contact" has several values).
    QString text;
    bool found = false;
    m_noteRow.forget();
    if (id > 0) {
        vrt::FileManager& f = Access(Tbl::CON_Contacts);
        f.clearBuffer();
        CON().ID = int32_t(id);
        found = f.TryFetch(CON.IDKey) == 0;
        if (found) {
            text = QString::fromStdString(CON().NAPOMENA);
            m_noteRow.keep(f);
        }
    }
    if (m_contactNote->toPlainText() != text)
        m_contactNote->setPlainText(text);
    m_contactNote->setEnabled(found);
    m_contactNote->document()->setModified(false);
}

void OrganiserPanes::updateButtons()
{
    // Change and delete need a row, as the ribbon's commands that press them expect.
    auto* window = qobject_cast<OrganiserWindow*>(parent());
    if (!window)
        return;
    for (const ListButton& b : listButtons()) {
        if (b.request == vrt::INSERT_RECORD)
            continue;
        // A list whose read is still to come (its page just composed, or not yet) is not read
        // for this: its buttons follow at the pass after that read.
        QWidget* button = window->manager().control(b.button);
        if (OrganiserList* list = m_lists->find(b.list); button && list && !list->browse().readPending())
            button->setEnabled(list->selected() >= 0);
    }
}

} // namespace organiser
