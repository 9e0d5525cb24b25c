#include "procedures/plan/GanttRoutines.h"

#include <QDir>

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "controls/GanttModel.h"
#include "controls/GanttProjectXml.h"
#include "controls/GanttView.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/common/Utf8Writer.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "procedures/plan/GanttLinkDelay.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"

#include <pwd.h>
#include <unistd.h>

namespace panes {

using controls::GanttModel;
using controls::GanttView;

QString GanttRoutines::userName()
{
    // The account's full name as the system keeps it, else its log-in name.
    if (const passwd* pw = ::getpwuid(::getuid())) {
        const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        return full.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : full;
    }
    return {};
}

QString GanttRoutines::projectXmlPath(const QString& dataFolder) { return vrt::joinPath(dataFolder, QStringLiteral("MyXml.xml")); }

int GanttRoutines::readNonworkingMask(const QString& dataFolder)
{
    const vrt::IniFile ini(vrt::joinPath(dataFolder, QStringLiteral("Standard.ini")));
    int sum = 0;
    // As the settings window reads them: a missing key has its default, one present but empty
    // is 0 (Sunday a working day).
    for (int i = 1; i <= 7; ++i) {
        const auto v = ini.value(QStringLiteral("Gantt"), QStringLiteral("NonWorking%1").arg(i));
        sum += v ? v->trimmed().toInt() : i == 7 ? 1 : 0;
    }
    return sum & 0xFF;
}

namespace {
constexpr int kDefaultPaneWidth = organiser::kGanttPaneWidth;
bool usablePaneWidth(int width) { return width >= 100 && width <= 750; }
} // namespace

int GanttRoutines::savedPaneWidth(const QString& dataFolder)
{
    const vrt::IniFile ini(vrt::joinPath(dataFolder, QStringLiteral("Standard.ini")));
    const int width = int(ini.getInt(QStringLiteral("Gantt"), QStringLiteral("PaneWidth"), kDefaultPaneWidth));
    return usablePaneWidth(width) ? width : kDefaultPaneWidth;
}

void GanttRoutines::keepPaneWidth(const QString& dataFolder, int width)
{
    if (!usablePaneWidth(width))
        return;
    vrt::IniFile ini(vrt::joinPath(dataFolder, QStringLiteral("Standard.ini")));
    if (ini.getInt(QStringLiteral("Gantt"), QStringLiteral("PaneWidth"), 0) != width)
        ini.put(QStringLiteral("Gantt"), QStringLiteral("PaneWidth"), QString::number(width)); // the main layout's save reports a file it cannot write
}

int GanttRoutines::SetupGantt()
{
    GanttView* v = view();
    if (!v)
        return 0;
    v->setEventHandler(this);
    v->BeginUpdate();
    v->setDefaultItemHeight(20);
    // The width the user left is kept through a new project; the first set-up takes the saved one.
    if (!m_paneWidthRead) {
        v->setPaneWidth(0, savedPaneWidth(m_dataFolder));
        m_paneWidthRead = true;
    }
    v->setMonthNames(tr(QStringLiteral("Siječanj Veljača Ožujak Travanj Svibanj Lipanj Srpanj Kolovoz Rujan Listopad Studeni Prosinac"))
                         .split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The zoom strip's units as the overview names them: day, week, month.
    const QStringList units = tr(QStringLiteral("Godina|1Godina|1Godina|Mjesec|Trećina|Tjedan|Dan|Sat|Min|Sek")).split(QLatin1Char('|'));
    if (units.size() >= 7)
        v->setZoomCaptions({units[6], units[5], units[3]});
    NonworkingDays = readNonworkingMask(m_dataFolder);
    v->model().setNonworkingDays(NonworkingDays);
    QStringList captions;
    for (const char* c : {"Aktivnosti", "Početak", "Završetak", "Trajanje", "Rbr", "Oznaka", "Razina"})
        captions << tr(QString::fromUtf8(c));
    v->setColumnCaptions(captions);
    v->setColumnWidths({250, 90, 90, 60, 30, 50, 50});
    v->setAutoEdit(true);
    v->EndUpdate();
    return 0;
}

int GanttRoutines::RenumberGanttWbs()
{
    if (GanttView* v = view()) {
        v->model().RenumberWbs();
        v->refresh();
    }
    return 0;
}

int GanttRoutines::outline(const std::function<void(GanttModel&)>& work)
{
    GanttView* v = view();
    if (!v)
        return 0;
    v->EditClose();
    const int pos = v->scrollPos();
    v->BeginUpdate();
    work(v->model());
    v->EndUpdate();
    v->setScrollPos(pos);
    v->EnsureVisibleItem(v->model().FocusItem());
    return RenumberGanttWbs();
}

int GanttRoutines::IndentGanttActivity() { return outline([](GanttModel& m) { m.IndentSelection(); }); }
int GanttRoutines::OutdentGanttActivity() { return outline([](GanttModel& m) { m.OutdentSelection(); }); }
int GanttRoutines::MoveGanttActivityUp() { return outline([](GanttModel& m) { m.MoveFocusUp(); }); }
int GanttRoutines::MoveGanttActivityDown() { return outline([](GanttModel& m) { m.MoveFocusDown(); }); }
int GanttRoutines::RebuildSummaryBars() { return outline([](GanttModel& m) { m.RebuildSummaryBars(); }); }

int GanttRoutines::ExportProjectXml()
{
    GanttView* v = view();
    if (!v)
        return 0;
    GanttModel& m = v->model();
    // Every row is written, so every row is shown opened, as the numbering shows them.
    v->BeginUpdate();
    for (long h : m.treeOrder())
        m.setExpandItem(h, true);
    m.RenumberWbs();
    v->EndUpdate();
    v->refresh();
    const QDate today = m_side.today();
    // The writer says when the file cannot be written; written, the user is told where.
    const QString path = projectXmlPath(m_dataFolder);
    ExportResult = VelmoraDll::S_WriteUTF8File(controls::buildProjectXmlLines(m, today, m.NonworkingDays(), userName()), path);
    if (ExportResult)
        vrt::message(tr(QStringLiteral("Plan je izvezen u datoteku %1.")).arg(QDir::toNativeSeparators(path)), QString(),
                     vrt::Icon::Information);
    return 0;
}

void GanttRoutines::reschedule(long item)
{
    GanttView* v = view();
    if (!v)
        return;
    GanttModel& m = v->model();
    m.beginChange(true);
    const int rc = m.SchedulePDM(item);
    m.endChange();
    if (rc < 0) {
        // The change that met the cycle goes at once, so the message says so: a user told to
        // press Ctrl Z would take back one step more.
        m.Undo();
        vrt::message(tr(QString::fromUtf8("Ciklički linkovi! Promjena je poništena.")), QString(), vrt::Icon::Exclamation);
    }
}

void GanttRoutines::takeLink(const QString& key)
{
    GanttView* v = view();
    if (!v || !v->model().link(key))
        return;
    const GanttModel& m = v->model();
    LinkKey = key;
    LinkStartPos = m.Link(key, controls::LinkStartPos).toInt();
    LinkEndPos = m.Link(key, controls::LinkEndPos).toInt();
    LinkMenuRequest = long(m.Link(key, controls::LinkStartItem).toLongLong());
    MN_ODGODA = m.Link(key, controls::LinkDelay).toInt();
    LinkRescheduleItem = LinkMenuRequest;
    m_side.showLinkMenu(LinkMenuRequest, LinkStartPos, LinkEndPos);
}

void GanttRoutines::setLinkType(int startPos, int endPos)
{
    GanttView* v = view();
    if (!v || !v->model().link(LinkKey))
        return;
    v->model().setLinkType(LinkKey, startPos, endPos);
    LinkStartPos = startPos;
    LinkEndPos = endPos;
    reschedule(LinkRescheduleItem);
}

int GanttRoutines::EditLinkDelay()
{
    GanttView* v = view();
    if (!v || !v->model().link(LinkKey))
        return 0;
    // "Prekid" leaves the link and the plan as they were.
    const std::optional<int> delay = m_side.askDelay(MN_ODGODA);
    if (!delay)
        return 0;
    MN_ODGODA = *delay;
    v->model().setLink(LinkKey, controls::LinkDelay, MN_ODGODA);
    reschedule(LinkRescheduleItem);
    return 0;
}

void GanttRoutines::askDeleteLink(const QString& key)
{
    GanttView* v = view();
    if (!v || !v->model().link(key))
        return;
    if (vrt::message(tr(QStringLiteral("Želite li obrisati link?")), tr(QStringLiteral("Info")), vrt::Icon::Question,
                     vrt::BUTTON_YES | vrt::BUTTON_NO) != vrt::BUTTON_YES)
        return;
    v->model().RemoveLink(key);
    reschedule(0);
}

int GanttRoutines::S_GanttEvents(const QString& name, QVariantList& params)
{
    const auto param = [&params](int n) { return n >= 1 && n <= params.size() ? params[n - 1] : QVariant(); };
    const bool busy = m_side.busy();
    GanttView* v = view();
    if (name == QLatin1String("EditOpen")) {
        GanttEditing = 1;
    } else if (name == QLatin1String("EditClose")) {
        GanttEditing = 0;
    } else if (name == QLatin1String("AllowLink")) {
        if (v && (v->model().isSummary(long(param(1).toLongLong())) || v->model().isSummary(long(param(3).toLongLong()))))
            params[5] = 1;
    } else if (name == QLatin1String("AddLink")) {
        if (!busy && v) {
            const QString key = param(1).toString();
            reschedule(long(v->model().Link(key, controls::LinkStartItem).toLongLong()));
            takeLink(key);
        }
    } else if (name == QLatin1String("BarResize")) {
        if (!busy)
            reschedule(long(param(1).toLongLong()));
    } else if (name == QLatin1String("KeyDown")) {
        const int code = param(1).toInt();
        if (code == 45)
            m_side.keyAction(QStringLiteral("Insert"));
        else if (code == 46 && GanttEditing == 0)
            m_side.keyAction(QStringLiteral("Delete"));
    } else if (name == QLatin1String("KeyPress")) {
        if (v) {
            // Enter goes on down the column while a cell is edited; Enter, Tab and the arrows
            // open the editor of the focused cell; Esc ends editing.
            v->BeginUpdate();
            switch (const int code = param(1).toInt()) {
            case 13:
                if (GanttEditing == 1) {
                    v->EditClose();
                    v->focusNextRow();
                }
                [[fallthrough]];
            case 9: case 37: case 38: case 39: case 40:
                v->setAutoEdit(true);
                v->Edit(v->focusedCell());
                break;
            case 27:
                v->EditClose();
                v->setAutoEdit(false);
                break;
            default:
                (void)code;
                break;
            }
            v->EndUpdate();
        }
    } else if (name == QLatin1String("MouseDown")) {
        if (v) {
            v->BeginUpdate();
            // With Shift or Ctrl the click picks rows; a plain one lets typing edit the cell.
            if (param(2).toInt() & 3) {
                v->EditClose();
                v->setAutoEdit(false);
            } else {
                v->setAutoEdit(true);
            }
            v->EndUpdate();
        }
    } else if (name == QLatin1String("Click")) {
        if (v && v->AutoEdit())
            v->setAutoEdit(false);
    } else if (name == QLatin1String("DblClick")) {
        // Outside a link a double click edits the focused cell, once the plan was given an
        // activity or a WBS element in this run.
        if (const QString key = param(1).toString(); !key.isEmpty())
            takeLink(key);
        else if (v && GanttNewItem != 0)
            v->Edit(v->focusedCell());
    } else if (name == QLatin1String("RClick")) {
        if (const QString key = param(1).toString(); !key.isEmpty()) {
            LinkKey = key;
            GanttClickKind = 1;
            askDeleteLink(key);
            GanttClickKind = 0;
        }
    }
    return 1;
}

// ---- the dispatcher's chart -----------------------------------------------------------------

void GanttControl::beginUpdate()
{
    if (GanttView* v = view())
        v->BeginUpdate();
}

void GanttControl::endUpdate()
{
    if (GanttView* v = view())
        v->EndUpdate();
}

void GanttControl::removeAllItems()
{
    if (GanttView* v = view())
        v->model().RemoveAllItems();
}

bool GanttControl::loadXml(const QString& path, QString* error)
{
    GanttView* v = view();
    return v && v->model().load(path, error);
}

bool GanttControl::saveXml(const QString& path, QString* error)
{
    GanttView* v = view();
    return v && v->model().save(path, error);
}

int GanttControl::itemCount()
{
    GanttView* v = view();
    return v ? v->model().ItemCount() : 0;
}

long GanttControl::itemByIndex(int index)
{
    GanttView* v = view();
    return v ? v->model().ItemByIndex(index) : 0;
}

long GanttControl::insertItem()
{
    GanttView* v = view();
    if (!v)
        return 0;
    // The new row and the values the command then gives it are one step to take back.
    GanttModel& m = v->model();
    m.beginChange();
    QMetaObject::invokeMethod(v, [v] { v->model().endChange(); }, Qt::QueuedConnection);
    const long item = m.InsertItem();
    if (m_routines)
        m_routines->GanttNewItem = item;
    return item;
}

void GanttControl::setCellValue(long item, int column, const QVariant& value)
{
    if (GanttView* v = view())
        v->model().setCellValue(item, column, value);
}

bool GanttControl::isNonworkingDate(const QDate& date)
{
    GanttView* v = view();
    return v && v->model().IsNonworkingDate(date);
}

void GanttControl::selectItem(long item)
{
    if (GanttView* v = view()) {
        // The chart selects one row at a time: the selected row is the focused one, whose
        // cell the next edit opens.
        v->model().UnselectAll();
        v->model().SelectItem(item);
        v->model().setFocusItem(item);
        v->refresh();
    }
}

void GanttControl::ensureVisibleItem(long item)
{
    if (GanttView* v = view())
        v->EnsureVisibleItem(item);
}

void GanttControl::addBar(long item, const QString& kind, const QDate& start, const QDate& end)
{
    if (GanttView* v = view())
        v->model().AddBar(item, kind, start, end);
}

void GanttControl::setAutoEdit(bool on)
{
    if (GanttView* v = view())
        v->setAutoEdit(on);
}

void GanttControl::edit()
{
    if (GanttView* v = view())
        v->Edit();
}

long GanttControl::focusItem()
{
    GanttView* v = view();
    return v ? v->model().FocusItem() : 0;
}

long GanttControl::itemChild(long item)
{
    GanttView* v = view();
    return v ? v->model().ItemChild(item) : 0;
}

void GanttControl::removeLinksOf(long item)
{
    if (GanttView* v = view())
        v->model().RemoveLinksOf(item);
}

void GanttControl::removeItem(long item)
{
    if (GanttView* v = view())
        v->model().RemoveItem(item);
}

int GanttControl::paneWidth(int pane)
{
    GanttView* v = view();
    return v ? v->PaneWidth(pane) : 0;
}

void GanttControl::setPaneWidth(int pane, int width)
{
    if (GanttView* v = view())
        v->setPaneWidth(pane, width);
}

void GanttControl::keepLayout()
{
    if (GanttView* v = madeView(); v && m_routines)
        GanttRoutines::keepPaneWidth(m_routines->dataFolder(), v->PaneWidth(0));
}

bool GanttControl::isModified()
{
    GanttView* v = madeView(); // closing on another page makes no chart just to ask
    return v && v->model().isModified();
}

void GanttControl::markSaved()
{
    if (GanttView* v = view())
        v->model().setModified(false);
}

// ---- wiring ---------------------------------------------------------------------------------

namespace {
class UnsavedPlanGuard : public QObject {
public:
    UnsavedPlanGuard(std::function<bool()> handled, QObject* parent) : QObject(parent), m_handled(std::move(handled))
    {
        // "No" to the held-database question ends the program at once: the plan is offered
        // for saving first there too.
        m_previous = W_First::setLeavingCheck(m_handled);
    }
    ~UnsavedPlanGuard() override { W_First::setLeavingCheck(std::move(m_previous)); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A session end asks nobody: no one is there to answer, and the session must end.
        // What was not saved of the plan is not kept.
        if (event->type() == QEvent::Close && !vrt::terminationRequested() && !m_handled()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_handled;
    W_First::LeavingCheck m_previous;
};
// The organiser window behind the routines: the link menu and the chart's keys go through its
// panes' event pump.
class WindowGanttSide : public GanttSide {
public:
    WindowGanttSide(organiser::OrganiserWindow& window, organiser::OrganiserPanes& panes) : m_window(window), m_panes(panes) {}

    GanttView* view() override { return qobject_cast<GanttView*>(m_window.hostedOn(organiser::page::Planning).gantt); }
    GanttView* madeView() override { return qobject_cast<GanttView*>(m_window.hosted().gantt); }
    QString translate(const QString& text) override { return m_window.translated(text); }
    QDate today() override { return QDate::currentDate(); }
    bool busy() override { return m_window.dispatcher().ganttUpdating(); }
    void showLinkMenu(long startItem, int startPos, int endPos) override
    {
        m_panes.buttons().PendingLinkStartType = startPos;
        m_panes.buttons().PendingLinkEndType = endPos;
        m_panes.pump().PendingLinkEdit = startItem;
        m_panes.pumpEvents();
    }
    void keyAction(const QString& action) override
    {
        m_panes.pump().PendingGanttKey = action;
        m_panes.pumpEvents();
    }
    std::optional<int> askDelay(int delay) override
    {
        return F_LinkOdgoda(delay, &m_window, [this](const QString& t) { return m_window.translated(t); });
    }

private:
    organiser::OrganiserWindow& m_window;
    organiser::OrganiserPanes& m_panes;
};
} // namespace

GanttControl* makeGanttControl() { return new GanttControl(); }

void attachGantt(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    GanttControl& control = dynamic_cast<GanttControl&>(host.gantt);
    control.setParent(&window);

    auto* routines = control.setRoutines(std::make_unique<WindowGanttSide>(window, panes), window.dataFolder());

    host.routines.attach(organiser::Routine::SetupGantt, [routines] { return routines->SetupGantt(); });
    host.routines.attach(organiser::Routine::RenumberGanttWbs, [routines] { return routines->RenumberGanttWbs(); });
    host.routines.attach(organiser::Routine::IndentGanttActivity, [routines] { return routines->IndentGanttActivity(); });
    host.routines.attach(organiser::Routine::OutdentGanttActivity, [routines] { return routines->OutdentGanttActivity(); });
    host.routines.attach(organiser::Routine::MoveGanttActivityUp, [routines] { return routines->MoveGanttActivityUp(); });
    host.routines.attach(organiser::Routine::MoveGanttActivityDown, [routines] { return routines->MoveGanttActivityDown(); });
    host.routines.attach(organiser::Routine::ExportProjectXml, [routines] { return routines->ExportProjectXml(); });
    // Closing the program asks first, as a new or opened plan does.
    QWidget* top = window.window();
    top->installEventFilter(new UnsavedPlanGuard([&window] { return window.dispatcher().unsavedPlanHandled(); }, &control));

    // The link menu's items act on the pending link.
    vrt::PopupMenu& links = panes.menus().menu(organiser::Popup::GanttLinks);
    static const std::pair<const char*, std::pair<int, int>> types[] = {
        {"FS", {2, 0}}, {"FF", {2, 2}}, {"SS", {0, 0}}, {"SF", {0, 2}}};
    for (const auto& [name, pos] : types)
        links.setAction(links.idOf(QLatin1String(name)), [routines, pos = pos] { routines->setLinkType(pos.first, pos.second); });
    host.routines.attach(organiser::Routine::EditLinkDelay, [routines] { return routines->EditLinkDelay(); });
}

} // namespace panes
