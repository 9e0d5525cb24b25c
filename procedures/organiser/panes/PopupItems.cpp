/*
 * Builds the organiser's popup menus, one per Popup kind, and ties each item to a closure that
 * forwards its click to MenuActions: a pane button press, a command code, a routine, a calendar
 * request or a Gantt link type. Each item's icon file name is kept under its popup and item id, so
 * icon() can return it later. Before a menu is shown, prepare() enables every item and clears
 * every tick; prepareLinks() then ticks the link type in use. translate() passes the texts of
 * every menu through the given function.
 */
#include "procedures/organiser/panes/PopupItems.h"

#include "controls/Images.h"
#include "data/Globals.h"
#include "procedures/organiser/window/Commands.h"

namespace organiser {

// An empty data folder falls back to corvalde::dataFolder(); every item icon and the tick icon are
// loaded from the folder kept here.
OrganiserMenus::OrganiserMenus(MenuActions& actions, const QString& dataFolder)
    : m_actions(actions), m_dataFolder(dataFolder.isEmpty() ? corvalde::dataFolder() : dataFolder)
{
    // Each helper takes its argument now and returns the closure that uses it at click time; the
    // closures reach m_actions through `this`, so the actions object must still be alive when an
    // item is clicked.
    const auto post = [this](int control) { return [this, control] { m_actions.postAccepted(control); }; };
    const auto command = [this](int code) { return [this, code] { m_actions.dispatch(code); }; };
    const auto routine = [this](Routine r) { return [this, r] { m_actions.run(r); }; };
    const auto calendar = [this](int del) { return [this, del] { m_actions.calendarRequest(del); }; };
    // The start and end values given here must match the pairs in prepareLinks, or the wrong item
    // is ticked for a link.
    const auto link = [this](int start, int end) { return [this, start, end] { m_actions.linkType(start, end); }; };

    using P = Popup;
    // Each entry shows the icon of the button it presses.
    add(P::ContactGroups, "Unos", "i.ico", post(ctl::ContactGroupInsertButton), "UnosKonGrupe");
    // Items with a name (the last argument) can be found later by idOf; prepare looks up
    // "DodajUKontakte" this way.
    add(P::ContactGroups, "Unos podgrupe", {}, post(ctl::ContactSubgroupInsertButton), "UnosKonPodGrupe");
    separator(P::ContactGroups);
    add(P::ContactGroups, "Izmjena", "c.ico", post(ctl::ContactGroupChangeButton), "IzmjenaKonGrupe");
    add(P::ContactGroups, "Brisanje", "d.ico", post(ctl::ContactGroupDeleteButton), "BrisanjeKonGrupe");

    add(P::Mail, "Novi email", "1309363638_mail.ico", command(cmd::MailNew));
    add(P::Mail, "Odgovori", "1309363855_Reply.ico", command(cmd::MailReply));
    add(P::Mail, "Odgovori svima", "1309364762_forward.ico", command(cmd::MailReplyAll));
    add(P::Mail, "Proslijedi", "1309363864_email_forward.ico", command(cmd::MailForward));
    separator(P::Mail);
    add(P::Mail, "Dodaj u kontakte", {}, routine(Routine::InsertContact), "DodajUKontakte");
    add(P::Mail, "Dodaj u zadatke", "KasniDatumi16.ico", routine(Routine::AddToTasks));
    separator(P::Mail);
    add(P::Mail, "Šalji/Primaj", "1309365103_Gnome-Network-Receive-48.ico", command(cmd::MailSendReceive));
    separator(P::Mail);
    add(P::Mail, "Označi kao nepročitano", {}, routine(Routine::MarkUnread));
    add(P::Mail, "Označi kao smeće", {}, routine(Routine::MoveMailToJunk));
    add(P::Mail, "Premjesti u direktorij...", {}, routine(Routine::MoveMailToFolder));
    separator(P::Mail);
    add(P::Mail, "Obriši email", "1309365145_onebit_33.ico", routine(Routine::DeleteEmail));

    add(P::MailFolders, "Novi poddirektorij", "i.ico", routine(Routine::InsertMailFolder));
    add(P::MailFolders, "Izmjena", "c.ico", routine(Routine::ChangeMailFolder));
    separator(P::MailFolders);
    add(P::MailFolders, "Brisanje", "d.ico", routine(Routine::DeleteMailFolder));
    separator(P::MailFolders);
    add(P::MailFolders, "Označi sve pročitano", "closedfolder.ico", routine(Routine::MarkFolderRead));
    add(P::MailFolders, "Isprazni direktorij", "1309365145_onebit_33.ico", routine(Routine::EmptyMailFolder));

    // Insert and change send the same request, 0; only delete sends 1.
    add(P::Calendar, "Unos novog zadatka", "i.ico", calendar(0));
    add(P::Calendar, "Izmjena", "c.ico", calendar(0));
    add(P::Calendar, "Brisanje", "d.ico", calendar(1));
    separator(P::Calendar);
    add(P::Calendar, "Ispis", "printer.ico", command(cmd::CalendarPrint));
    separator(P::Calendar);
    add(P::Calendar, "Osvježi", "OtvoriSve.ico", command(cmd::CalendarRefresh));

    add(P::FinanceCategories, "Unos poddirektorija", "i.ico", routine(Routine::InsertFinanceCategory));
    add(P::FinanceCategories, "Izmjena", "c.ico", routine(Routine::ChangeFinanceCategory));
    add(P::FinanceCategories, "Brisanje", "d.ico", routine(Routine::DeleteFinanceCategory));

    // The names FS, FF, SS and SF are the keys prepareLinks uses to find these four items.
    add(P::GanttLinks, "FS (Završetak-početak)", {}, link(2, 0), "FS");
    add(P::GanttLinks, "FF (Završetak-završetak)", {}, link(2, 2), "FF");
    add(P::GanttLinks, "SS (Početak-početak)", {}, link(0, 0), "SS");
    add(P::GanttLinks, "SF (Početak-završetak)", {}, link(0, 2), "SF");
    separator(P::GanttLinks);
    add(P::GanttLinks, "Odgoda", {}, routine(Routine::EditLinkDelay));

    // This runs after every add above, so each menu built here gets the same tick icon.
    const QIcon ticked = controls::imageIcon(m_dataFolder, tickedIcon());
    for (auto& [p, m] : m_menus)
        m.setTickIcon(ticked);
}

// m_menus[p] creates the menu on its first item, and items appear in call order. Every item is
// made checkable so that prepare and prepareLinks can tick it. An icon name is recorded only when
// one is given, so icon() returns an empty string for the other items.
void OrganiserMenus::add(Popup p, const QString& text, const QString& icon, std::function<void()> action, const QString& name)
{
    vrt::PopupMenu& m = m_menus[p];
    const int id = m.addItem(text, name, std::move(action));
    m.item(id)->checkable = true;
    if (!icon.isEmpty()) {
        m_icons[{p, id}] = icon;
        m.setIcon(id, controls::imageIcon(m_dataFolder, icon));
    }
}

void OrganiserMenus::separator(Popup p) { m_menus[p].addSeparator(); }

// Returns an empty string for an item without an icon and for an unknown popup or id.
QString OrganiserMenus::icon(Popup p, int id) const
{
    const auto it = m_icons.find({p, id});
    return it == m_icons.end() ? QString() : it->second;
}

// Every item is enabled and unticked first, so state from an earlier showing does not linger. Only
// the mail menu goes further: its "add to contacts" item is disabled when the sender is already a
// contact.
void OrganiserMenus::prepare(Popup p, bool senderIsContact)
{
    vrt::PopupMenu& m = menu(p);
    for (const vrt::PopupMenu::Item& i : m.items()) {
        m.setEnabled(i.id, true);
        m.setChecked(i.id, false);
    }
    if (p == Popup::Mail)
        m.setEnabled(m.idOf(QStringLiteral("DodajUKontakte")), !senderIsContact);
}

// After the reset, only the item whose (start, end) pair equals the arguments is ticked. For
// example, startType 2 and endType 0 tick FS. A pair not in the table leaves every item unticked.
void OrganiserMenus::prepareLinks(int startType, int endType)
{
    prepare(Popup::GanttLinks);
    static const std::pair<const char*, std::pair<int, int>> types[] = {
        {"FS", {2, 0}}, {"FF", {2, 2}}, {"SS", {0, 0}}, {"SF", {0, 2}}};
    vrt::PopupMenu& m = menu(Popup::GanttLinks);
    for (const auto& [name, pos] : types)
        m.setChecked(m.idOf(QLatin1String(name)), pos == std::pair{startType, endType});
}

void OrganiserMenus::translate(const std::function<QString(const QString&)>& fn)
{
    for (auto& [p, m] : m_menus)
        m.translate(fn);
}

} // namespace organiser
