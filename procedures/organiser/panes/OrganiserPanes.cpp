#include "procedures/organiser/panes/OrganiserPanes.h"

#include <QLabel>

#include <algorithm>

#include <QAbstractButton>

#include "data/TableManagers.h"

#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include "chrome/WindowPainter.h"
#include "controls/Images.h"
#include "controls/OrganiserControls.h"
#include "procedures/common/Tornavellic.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/panes/PaneWidgets.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"
#include "procedures/organiser/panes/TaskPanelFill.h"
#include "runtime/Paths.h"
#include "services/Quilvo.h"
#include "runtime/Dialogs.h"

namespace organiser {

// The lists as the window shows them.
class OrganiserPanes::ListSide : public ListSetSide {
public:
    explicit ListSide(OrganiserWindow& window) : m_window(window), m_folder(window.dataFolder()) {}
    // The selected mail is the one in the record buffer: the replies, the double click and
    // the read mark work on it, and its read mark counts from its selection.
    void mailSelected(OrganiserList& l) override
    {
        if (l.selected() < 0 || !l.source().load(l.selectedId()))
            Access(Tbl::EMAIL).clearBuffer();
        m_window.heartbeat().shownMailChanged(EM().ID);
    }
    void financeChanged() override {} // nothing on the window's side computes the totals again
    bool contactStored() override { return m_panes && m_panes->showContactGroupsAgain(); }
    // The tree read again, on the row chosen before when it is still there (the lists follow).
    void parentGone(int control) override
    {
        if (!m_panes)
            return;
        if (control == ctl::Kontakti) {
            if (VelmoraDll::TreeTableSource* groups = m_window.contactGroups())
                VelmoraDll::S_FillContactGroupTree(*groups);
            m_panes->selectTreeRow(tree::ContactGroups, 0);
        } else if (control == ctl::Pr) {
            m_window.paneRoutines().FillFinanceCategoryTree();
            m_panes->selectTreeRow(tree::Categories, 0);
        }
    }
    OrganiserPanes* m_panes = nullptr;
    QIcon icon(const QString& name) override { return controls::imageIcon(m_folder, name); }
    bool shows(int control) override { return m_window.manager().madeControl(control) != nullptr; }

private:
    OrganiserWindow& m_window;
    QString m_folder;
};

// The context menus' entries, run by the window.
class OrganiserPanes::MenuSide : public MenuActions {
public:
    MenuSide(OrganiserPanes& panes, OrganiserWindow& window) : m_panes(panes), m_window(window) {}
    void dispatch(int code) override { m_window.dispatcher().dispatch(code); }
    void postAccepted(int control) override { m_window.manager().postAccepted(control); }
    void run(Routine routine) override { m_panes.runRoutine(m_window, routine); }
    // The calendar's entries belong to the calendar, registered by name.
    void calendarRequest(int deleteRequest) override
    {
        m_panes.runRoutine(m_window, deleteRequest ? Routine::CalendarDeleteEvent : Routine::CalendarEditEvent);
    }
    // The plan's feature gives the link entries actions of its own.
    void linkType(int, int) override {}

private:
    OrganiserPanes& m_panes;
    OrganiserWindow& m_window;
};

// The pane buttons' view of the window: its trees, routines, note editor and mail.
class OrganiserPanes::ButtonSide : public PaneButtonSide {
public:
    ButtonSide(OrganiserPanes& panes, OrganiserWindow& window) : m_panes(panes), m_window(window) {}
    int dispatch() override { return m_window.dispatcher().dispatch(); }
    int tabChanged() override { return 0; } // the window switches its tabs itself
    // The routines features registered (the state chart's option draws through its own signal).
    int run(Routine routine) override { return m_panes.runRoutine(m_window, routine); }
    long financeCategoryId() override { return m_panes.treeRowId(tree::Categories); }
    long selectedGroupId() override { return m_panes.treeRowId(tree::ContactGroups); }
    void refreshGroups() override
    {
        if (VelmoraDll::TreeTableSource* groups = m_window.contactGroups()) {
            VelmoraDll::S_FillContactGroupTree(*groups);
            m_panes.selectTreeRow(tree::ContactGroups, 0);
        }
    }
    QString contactNoteText() override { return m_panes.m_contactNote ? m_panes.m_contactNote->toPlainText() : QString(); }
    vrt::RowAsRead& contactNoteRow() override { return m_panes.m_noteRow; }
    void reshowContactNote() override
    {
        m_panes.m_noteShownFor = -1;
        m_panes.showContactNote();
    }
    void mailTo(const QString& address) override { m_window.dispatcher().newMessageTo(address); }
    void showMenu(vrt::PopupMenu& menu) override { menu.ask(QCursor::pos(), &m_window); }

private:
    OrganiserPanes& m_panes;
    OrganiserWindow& m_window;
};

OrganiserPanes::OrganiserPanes(OrganiserWindow& window) : QObject(&window)
{
    auto listSide = std::make_unique<ListSide>(window);
    listSide->m_panes = this;
    m_listSide = std::move(listSide);
    m_lists = std::make_unique<ListSet>(&window.manager(), m_listSide.get());
    m_menuSide = std::make_unique<MenuSide>(*this, window);
    m_menus = std::make_unique<OrganiserMenus>(*m_menuSide, window.dataFolder());
    m_events = std::make_unique<ListEvents>(*m_menus, window.dispatcher(), window.mailDesk());
    m_parking = new QWidget(&window);
    m_parking->setObjectName(QStringLiteral("Unplaced"));
    m_parking->hide();
    // The opening's translation and theme pass over what waits here; a page takes both for
    // its controls when it is composed.
    m_parking->setProperty(kOwnTexts, true);
    m_parking->setProperty(kPlacedLater, true);
    // A list's view is made when something first asks for it: its page, a command, a test.
    for (const ListDef& def : organiserLists())
        window.manager().setControlMaker(def.control, [this, &def] { return makeView(def); });
    makeTrees(window);
    makePump(window);
    makeButtons(window);
    m_splitters = new PageSplitters(&window, vrt::joinPath(window.dataFolder(), QStringLiteral("Standard.ini")));
    place(window);
    makeTaskPanel(window);
}

int OrganiserPanes::resizeControls()
{
    // A failure flag that is always clear: the window resets its lists after it.
    m_splitters->resizeControls();
    return 0;
}

// The window deletes its widgets after its child objects, and so after the lists: the views
// of the lists go first, while the lists they show are still there.
OrganiserPanes::~OrganiserPanes()
{
    for (const QPointer<OrganiserListView>& view : m_views)
        delete view.data();
}

int OrganiserPanes::runRoutine(OrganiserWindow& window, Routine routine)
{
    if (RoutineTable* table = window.routineTable())
        return table->run(routine);
    // A window given routines of its own still has the mail list's entries.
    if (runOwnRoutine(window, routine))
        return 0;
    if (routine == Routine::DeleteEmail)
        return window.paneRoutines().DeleteEmail();
    tellNotAvailable();
    return 0;
}

bool OrganiserPanes::runOwnRoutine(OrganiserWindow& window, Routine routine)
{
    OrganiserList& mails = m_lists->list(ctl::Email);
    const long mail = long(mails.selectedId().toLongLong());
    MailDesk* desk = window.mailDesk();
    switch (routine) {
    case Routine::MarkUnread:
        // Refused (the mail gone meanwhile, a full disk), the list is read again as it stands.
        if (desk && mail != 0) {
            if (desk->markMailUnread(mail))
                window.heartbeat().keepShownUnread(mail);
            mails.reset();
        }
        return true;
    case Routine::MarkFolderRead:
        if (desk && desk->markFolderRead(treeRowId(tree::MailFolders)) > 0)
            mails.reset();
        return true;
    case Routine::InsertContact:
        window.dispatcher().InsertContact();
        return true;
    case Routine::AddToTasks: {
        // The task takes the text the preview shows of the message; when the message's text
        // is not on disk the preview shows a notice of ours instead, which is no text of the
        // mail's: the task then takes what the mail has stored of its text, if anything.
        auto* preview = qobject_cast<QTextEdit*>(window.hostedOn(page::Mail).preview);
        auto* browser = qobject_cast<controls::PreviewBrowser*>(preview);
        const bool bodyShown = preview && (!browser || QFileInfo(browser->location()).isFile());
        QString text = bodyShown ? preview->toPlainText() : QString();
        if (desk && mail != 0 && mails.source().load(mails.selectedId())) {
            if (!bodyShown)
                text = QString::fromStdString(EM().BODY);
            desk->addMailToTasks(*window.forms(), text.left(20055), QString::fromStdString(EM().REPLYTO));
        }
        return true;
    }
    default: return false;
    }
}

void bindNotesView(ListSet& lists, OrganiserListView& view)
{
    OrganiserList& list = view.list();
    QObject::connect(&view, &QTableView::clicked, &view, [&lists, &view](const QModelIndex& i) {
        lists.clickNote(i.row(), i.column());
        view.syncSelection();
    });
    // The buttons, the menu and the keys insert and change a note in the list itself: the
    // editor opens on its title.
    const int title = list.def().columnOf(QStringLiteral("NOTE:NASLOV"));
    list.browse().setEditInPlace([&lists, &view, title](int request) {
        if (request == vrt::INSERT_RECORD && !lists.insertNote())
            return false;
        view.syncSelection();
        view.editCell(title);
        return true;
    });
    // The delete question in the user's language, naming the note.
    list.browse().setDeleteQuestion([&list, &view] {
        view.takeOpenEdit();
        const QString question = VelmoraDll::translator().QVSTR(QString::fromUtf8("Obrisati bilješku \"%1\"?"));
        return vrt::message(QString(question).replace(QStringLiteral("%1"), list.cell(QStringLiteral("NOTE:NASLOV"))),
                            QStringLiteral("Velmora"), vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO)
               == vrt::BUTTON_YES;
    });
    QObject::connect(&view, &QObject::destroyed, [&list] {
        list.browse().setEditInPlace(nullptr);
        list.browse().setDeleteQuestion(nullptr);
    });
    QObject::connect(&view, &OrganiserListView::insertRequested, &view, [&list] { list.browse().insertRecord(); });
    // Insert and Esc at once leave no empty note behind.
    QObject::connect(&view, &OrganiserListView::editCancelled, &view, [&lists, &view] {
        if (lists.dropUntouchedNote())
            view.syncSelection();
    });
    QObject::connect(&view, &OrganiserListView::deleteRequested, &view, [&list, &view] {
        list.browse().deleteRecord(); // asks first
        view.syncSelection();
    });
    QObject::connect(&view, &OrganiserListView::menuRequested, &view,
                     [&list, &view](QPoint at) { list.browse().popup().ask(at, &view); });
}

namespace {

// Every row of the trees is as high as one with its icon, whether the icon is there or not,
// and never lower than its text: a tree without pictures reads as well as the others.
class TreeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int icon = view ? view->iconSize().height() : 0;
        s.setHeight(std::max(s.height(), std::max(icon, option.fontMetrics.height()) + 2));
        return s;
    }
};

VelmoraDll::TreeQueue& queueOf(int control)
{
    switch (control) {
    case tree::MailFolders: return VelmoraDll::InboxQ();
    case tree::Categories: return VelmoraDll::PrihodiRashodiQ();
    default: return VelmoraDll::KontaktiGrupaQ();
    }
}

} // namespace

void OrganiserPanes::makeTrees(OrganiserWindow& window)
{
    for (int control : {tree::MailFolders, tree::Categories, tree::ContactGroups}) {
        auto* view = new QTreeView(m_parking);
        auto* model = new VelmoraDll::TreeQueueModel(view);
        view->setModel(model);
        view->setHeaderHidden(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // No width limit of its own: the bar beside it sets how wide the pane is, and the
        // tree fills the pane up to the bar.
        view->setIconSize(QSize(16, 16));
        view->setItemDelegate(new TreeRowDelegate(view));
        m_trees[control] = view;
        const Popup popup = control == tree::MailFolders ? Popup::MailFolders
                            : control == tree::Categories ? Popup::FinanceCategories
                                                          : Popup::ContactGroups;
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view, popup](QPoint at) {
            m_menus->prepare(popup);
            m_menus->menu(popup).ask(view->viewport()->mapToGlobal(at), view);
        });
        window.setList(control, view);
        // A group tree read again with no group chosen (the first group was just made) shows
        // its first group: a contact stored meanwhile would show in no list.
        if (control == tree::ContactGroups) {
            connect(model, &QAbstractItemModel::modelReset, this, [this, view, model] {
                QTimer::singleShot(0, view, [view, model] {
                    if (!view->currentIndex().isValid() && model->rowCount() > 0)
                        view->setCurrentIndex(model->index(0, 0));
                });
            });
            // Drawn again after a form: a group made meanwhile shows.
            window.manager().addResettable([this](bool force) {
                if (force)
                    showContactGroupsAgain();
            });
        }
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, &window, control, model](const QModelIndex& current) {
                    if (!current.isValid())
                        return;
                    const long id = long(model->data(current, VelmoraDll::TreeQueueModel::IdRole).toLongLong());
                    if (control == tree::MailFolders)
                        m_lists->setMailFolder(id);
                    else if (control == tree::Categories)
                        m_lists->setFinanceCategory(id);
                    else
                        m_lists->setContactGroup(id);
                    window.manager().takeNewSelection(control);
                });
    }
}

void OrganiserPanes::selectTreeRow(int control, int row)
{
    QTreeView* view = tree(control);
    if (!view)
        return;
    VelmoraDll::TreeQueue& queue = queueOf(control);
    if (control == tree::Categories && queue.empty()) {
        static VelmoraDll::CategorySource categories;
        VelmoraDll::S_FillPrihodiRashodi(categories, VelmoraDll::translator());
    }
    // The standard mail folders are shown in the current language; folders the user made and
    // the account roots keep their stored names.
    if (control == tree::MailFolders)
        for (VelmoraDll::TreeRow& r : queue)
            if (r.ENNAZIV.endsWith(QLatin1String("_1")))
                r.NAZIV = VelmoraDll::translator().QVSTR(r.NAZIV);
    auto* model = static_cast<VelmoraDll::TreeQueueModel*>(view->model());
    const QModelIndex kept = view->currentIndex();
    const int keptPosition = kept.isValid() ? model->position(kept) : -1;
    const qlonglong keptId = kept.isValid() ? kept.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong() : 0;
    model->setQueue(queue);
    VelmoraDll::tellDepthBound(*model, view);
    view->expandAll();
    int position = row - 1;
    if (row <= 0) {
        // The row kept is found by its id: rows read in or gone above it would leave another
        // folder at its old place. One that is gone leaves the row now at that place.
        const auto at = std::find_if(queue.begin(), queue.end(),
                                     [keptId](const VelmoraDll::TreeRow& r) { return keptId != 0 && r.ID == keptId; });
        position = at != queue.end() ? int(at - queue.begin()) : keptPosition;
    }
    if (position >= 0 && position < int(queue.size()))
        view->setCurrentIndex(model->indexOfPosition(position));
}

void OrganiserPanes::showTasksOf(long categoryId)
{
    vrt::SqlPart only;
    only.sql = "\"LABELID\" = ?";
    only.params.push_back({true, qlonglong(categoryId), {}});
    m_lists->list(ctl::Zadaci).setCondition(only);
}

bool OrganiserPanes::showContactGroupsAgain()
{
    QTreeView* view = tree(tree::ContactGroups);
    auto* model = view ? static_cast<VelmoraDll::TreeQueueModel*>(view->model()) : nullptr;
    const VelmoraDll::TreeQueue& queue = VelmoraDll::KontaktiGrupaQ();
    const auto same = [](const VelmoraDll::TreeRow& a, const VelmoraDll::TreeRow& b) {
        return a.ID == b.ID && a.RODITELJ == b.RODITELJ && a.LEVEL == b.LEVEL && a.NAZIV == b.NAZIV;
    };
    if (!model || std::equal(queue.begin(), queue.end(), model->queue().begin(), model->queue().end(), same))
        return false;
    const QModelIndex kept = view->currentIndex();
    const qlonglong keptId = kept.isValid() ? kept.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong() : 0;
    const auto at = std::find_if(queue.begin(), queue.end(), [keptId](const VelmoraDll::TreeRow& r) { return r.ID == keptId; });
    selectTreeRow(tree::ContactGroups, at == queue.end() ? 1 : int(at - queue.begin()) + 1);
    return true;
}

namespace {
// What the per-event checks read of the window and its panes, and what they do there.
class PanesPumpSide : public EventPumpDeps {
public:
    PanesPumpSide(OrganiserPanes& panes, OrganiserWindow& window) : m_panes(panes), m_window(window) {}

    QString messageId() override { return selectedCell(ctl::Email, "EM:MESSAGEID"); }
    void showEmail() override
    {
        // The mail page's own routine, once its feature is attached.
        if (RoutineTable* table = m_window.routineTable(); table && table->has(Routine::ShowEmail)) {
            table->run(Routine::ShowEmail);
            return;
        }
        auto* panel = qobject_cast<controls::MessageHeaderPanel*>(m_window.hostedOn(page::Mail).headerPanel);
        if (!panel)
            return;
        panel->setItemText(1, selectedCell(ctl::Email, "EM:SUBJECT"));
        panel->setItemText(2, selectedCell(ctl::Email, "EM:SENDER"));
        panel->setItemText(3, selectedCell(ctl::Email, "LC:VRIJEME"));
        panel->setItemText(4, selectedCell(ctl::Email, "EM:TOO"));
        if (QWidget* attachments = panel->item(5))
            attachments->setVisible(m_window.mailDesk()
                                    && m_window.mailDesk()->mailAttachmentCount(selectedCell(ctl::Email, "EM:ID").toLong()) > 0);
    }
    void navigate(const QString& target) override
    {
        if (auto* preview = qobject_cast<controls::PreviewBrowser*>(m_window.hostedOn(page::Mail).preview))
            preview->navigate(target);
    }
    int resizeControls() override { return m_panes.resizeControls(); }
    int setupSplitters() override
    {
        m_panes.setupSplitters();
        return 0;
    }
    int fillTaskPanel() override { return m_window.paneRoutines().FillTaskPanel(); }
    int mailColumnWidth(int column) override
    {
        // A list not made yet has the width it was saved with.
        OrganiserListView* mail = m_panes.madeView(ctl::Email);
        return mail ? mail->horizontalHeader()->sectionSize(column - 1) : 0;
    }
    // The task list follows its category through the lists themselves (ListSet), so the
    // checks see no category change to act on.
    long taskCategoryId() override { return 0; }
    long taskCategoryOrder() override { return 0; }
    void setTaskFilter(const QString&) override {}
    void emptyContactTasks() override {}
    void reset() override { m_window.manager().reset(true); }
    void postAccepted(int control) override { m_window.manager().postAccepted(control); }
    int askYesNo(const QString& text, const QString& caption) override
    {
        return vrt::message(text, caption, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO);
    }
    // The planning page asks and deletes a link itself, so none is left pending here.
    void removeLink(const QString&) override {}
    int dispatch(int code) override { return m_window.dispatcher().dispatch(code); }
    long outgoingDocumentId() override { return selectedId(ctl::ID); }
    long outgoingCategoryId() override { return selectedId(ctl::IDK); }
    // A list not read yet (its page not shown) is not empty: its read waits for its page.
    bool contactsEmpty() override
    {
        OrganiserList& contacts = m_panes.lists().list(ctl::Kontakti);
        return !contacts.browse().readDeferred() && contacts.rowCount() == 0;
    }
    // The lists of a contact follow the contact selection (ListSet) and are empty without one.
    void emptyContactLists() override {}

private:
    QString selectedCell(int control, const char* field)
    {
        OrganiserList& l = m_panes.lists().list(control);
        if (l.browse().readDeferred())
            return {};
        return l.selected() >= 0 ? l.cell(field, l.selected()) : QString();
    }
    // Asked after every event: a list not read yet (its page not shown) has nothing selected
    // and is not read for it.
    long selectedId(int control)
    {
        const vrt::Browse& list = m_panes.lists().list(control).browse();
        return list.readDeferred() ? 0 : long(list.selectedId().toLongLong());
    }

    OrganiserPanes& m_panes;
    OrganiserWindow& m_window;
};
} // namespace

void OrganiserPanes::makePump(OrganiserWindow& window)
{
    m_pumpSide = std::make_unique<PanesPumpSide>(*this, window);
    m_pump = std::make_unique<EventPump>(*m_pumpSide, window.dataFolder());
    m_pump->LayoutState = 1; // the first layout at the first event
}

void OrganiserPanes::makeButtons(OrganiserWindow& window)
{
    PaneButtonDeps d;
    d.lists = m_lists.get();
    d.menus = m_menus.get();
    d.forms = window.forms();
    d.groupCommands = window.contactGroupDesk();
    m_buttonSide = std::make_unique<ButtonSide>(*this, window);
    m_buttons = std::make_unique<PaneButtons>(d, *m_buttonSide);
}

int OrganiserPanes::paneButton(int control)
{
    // Refused by the guard before the button's own work: the list does nothing more.
    if (m_buttons->before(control) == 5)
        return vrt::LEVEL_CANCEL;
    if (const ListButton* b = listButton(control))
        pressListButton(*b);
    return m_buttons->after(control) ? vrt::LEVEL_NOTIFY : vrt::LEVEL_BENIGN;
}

void OrganiserPanes::firstShown()
{
    auto* window = qobject_cast<OrganiserWindow*>(parent());
    // The contact list's menu also writes to the contact, as the button beside the list does.
    vrt::PopupMenu& contacts = m_lists->list(ctl::Kontakti).browse().popup();
    contacts.addSeparator();
    contacts.addItem(QStringLiteral("Email"), QStringLiteral("Email"), [window] { window->manager().postAccepted(ctl::MailToContact); });
    const auto translate = [window](const QString& t) { return window->translated(t); };
    m_menus->translate(translate);
    // The lists' own menus ("Unos", "Izmjena", "Brisanje") too.
    for (const ListDef& def : organiserLists())
        m_lists->list(def.control).browse().popup().translate(translate);
    m_links->CheckItems(); // the links take their look now that the lists are shown
    // The contact groups' folders by level: the top one, four of their own, then one for
    // every deeper level. Only their page shows them.
    whenPageBuilt(page::AddressBook, this, [this, window] {
        QTreeView* groups = tree(tree::ContactGroups);
        if (!groups)
            return;
        QList<QIcon> icons;
        QIcon folder; // the style's, for a data folder without the images; made once
        for (int i = 1; i <= 10; ++i) {
            const QString file = i == 1 ? QStringLiteral("Folder.ico")
                                        : QStringLiteral("Folder%1.ico").arg(std::min(i - 1, 5));
            QIcon icon = controls::imageIcon(window->dataFolder(), file);
            if (icon.isNull()) {
                if (folder.isNull())
                    folder = groups->style()->standardIcon(QStyle::SP_DirIcon);
                icon = folder;
            }
            icons << icon;
        }
        static_cast<VelmoraDll::TreeQueueModel*>(groups->model())->setIcons(icons);
    });
    // The overview's two captions stand two spaces in from their lists' edge, in the language
    // shown. The text the translation started from stays its source, so the spaced text never
    // reaches the translation file as a text of its own.
    whenPageBuilt(page::Overview, this, [window] {
        for (int n : {18, 19})
            if (auto* caption = qobject_cast<QLabel*>(window->manager().control(n))) {
                const QString shown = caption->text();
                if (shown.startsWith(QLatin1String("  ")))
                    continue;
                const QStringList kept = caption->property("qv:text").toStringList();
                const QString source = kept.size() == 2 && kept[1] == shown ? kept[0] : shown;
                caption->setText(QStringLiteral("  ") + shown);
                caption->setProperty("qv:text", QStringList{source, caption->text()});
            }
    });
    // The first layout (the splitters, the task panel's fill, the overview's chart) follows
    // the first display at once, not whichever event or clock tick happens to come first.
    QMetaObject::invokeMethod(this, &OrganiserPanes::pumpEvents, Qt::QueuedConnection);
}

void OrganiserPanes::saveMainLayout() { m_splitters->saveMainLayout(); }

void OrganiserPanes::fitMailHeader(int height)
{
    // The preview keeps room for a few lines of the mail, however long its header.
    m_splitters->stackHeight(ctl::HeaderPanel, ctl::Preview, height, 80);
}

void OrganiserPanes::setupSplitters() { m_splitters->setupSplitters(); }

void OrganiserPanes::pressListButton(const ListButton& b)
{
    OrganiserList& list = m_lists->list(b.list);
    if (b.request != vrt::INSERT_RECORD && list.selected() < 0)
        return;
    OrganiserListView* shown = view(b.list);
    m_lists->ask(b.list, b.request);
    if (shown)
        shown->syncSelection();
}

namespace {

// The organiser window's buttons, for the tasks that mirror them.
class WindowButtons : public ButtonSource {
public:
    explicit WindowButtons(OrganiserWindow& window) : m_window(window) {}
    QAbstractButton* buttonOf(long control) override
    {
        return qobject_cast<QAbstractButton*>(m_window.manager().control(int(control)));
    }

private:
    OrganiserWindow& m_window;
};

// The task panel's fill as the window runs it: its widget, the notes list, the overview
// chart, the backup form and the window itself.
class TaskPanelWindowSide : public panes::TaskPanelSide {
public:
    TaskPanelWindowSide(OrganiserWindow& window, OrganiserPanes& panes, OrganiserList& notes)
        : m_window(window), m_panes(panes), m_notes(notes)
    {
    }
    QString translate(const QString& text) override { return m_window.translated(text); }
    QDate today() override { return QDate::currentDate(); }
    void showPanel() override { m_panes.taskPanelWidget()->show(); }
    void refreshPanel() override { m_panes.taskPanelWidget()->refresh(); }
    bool panelPlaced() override { return m_panes.pageBuilt(page::Overview); }
    int noteRows() override { return m_notes.rowCount(); }
    QString noteCell(const QString& field, int row) override { return m_notes.cell(field, row); }
    void resetNotes() override { m_notes.repaint(); } // the tags changed, not the rows
    int drawFinanceChart() override { return m_window.paneRoutines().DrawFinanceChart(); }
    // The overview chart is hidden until the first fill: that is how the fill knows it is
    // the one at start-up, which runs the backup.
    bool chartHidden() override
    {
        QWidget* chart = m_window.manager().control(13);
        return !chart || chart->isHidden();
    }
    void showChart() override
    {
        if (QWidget* chart = m_window.manager().control(13))
            chart->show();
    }
    void backup(const QString& destination) override
    {
        if (m_window.forms())
            m_window.forms()->W_Backup(destination);
    }
    int tabChanged() override { return m_window.showCurrentTab(); }
    bool windowHidden() override { return !m_window.isVisible(); }
    void showWindow() override { m_window.show(); }

private:
    OrganiserWindow& m_window;
    OrganiserPanes& m_panes;
    OrganiserList& m_notes;
};

} // namespace

void OrganiserPanes::makeTaskPanel(OrganiserWindow& window)
{
    m_taskPanelWidget->setButtons(std::make_unique<WindowButtons>(window));
    m_taskPanelSide = std::make_unique<TaskPanelWindowSide>(window, *this, m_lists->list(ctl::Notes));
    m_taskPanelFill = std::make_unique<panes::TaskPanelFill>(m_taskPanel, window.dataFolder(), *m_taskPanelSide);
    whenPageBuilt(page::Overview, this, [this] { m_taskPanelFill->fillPanelIfPending(); });
    if (window.forms())
        m_taskPanelFill->connectPanel(*window.forms(), window.mailDesk());
    if (RoutineTable* table = window.routineTable()) {
        table->attach(Routine::FillTaskPanel, [this] { return m_taskPanelFill->run(); });
        for (Routine own : {Routine::MarkUnread, Routine::MarkFolderRead, Routine::InsertContact, Routine::AddToTasks})
            table->attach(own, [this, &window, own] {
                runOwnRoutine(window, own);
                return 0;
            });
    }
}

long OrganiserPanes::treeRowId(int control) const
{
    QTreeView* view = tree(control);
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    return current.isValid() ? long(current.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()) : 0;
}

void OrganiserPanes::pumpEvents()
{
    // An event while a form or message runs above the window waits until it has closed.
    if (vrt::modalDepth() > m_pumpGuard.home()) {
        if (!m_pumpWaiting) {
            m_pumpWaiting = true;
            vrt::whenModalDepthAtMost(m_pumpGuard.home(), this, [this] {
                m_pumpWaiting = false;
                pumpEvents();
            });
        }
        return;
    }
    m_pumpGuard.run([this] { m_pump->run(); });
    updateButtons();
    showContactNote();
}

QTreeView* OrganiserPanes::tree(int control) const
{
    const auto it = m_trees.find(control);
    return it == m_trees.end() ? nullptr : it->second;
}

OrganiserListView* OrganiserPanes::view(int control) const
{
    auto* window = qobject_cast<OrganiserWindow*>(parent());
    return window ? qobject_cast<OrganiserListView*>(window->manager().control(control)) : nullptr;
}

OrganiserListView* OrganiserPanes::madeView(int control) const
{
    auto* window = qobject_cast<OrganiserWindow*>(parent());
    return window ? qobject_cast<OrganiserListView*>(window->manager().madeControl(control)) : nullptr;
}

OrganiserListView* OrganiserPanes::makeView(const ListDef& def)
{
    auto* view = new OrganiserListView(m_lists->list(def.control), m_parking);
    m_views.emplace_back(view);
    view->setObjectName(QString::fromLatin1(def.layoutKey));
    OrganiserList& list = m_lists->list(def.control);
    if (def.control == ctl::Email) {
        connect(view, &OrganiserListView::rightPressed, this, [this, &list](int) {
            if (list.source().load(list.selectedId()))
                m_events->mailPressed(QString::fromStdString(EM().REPLYTO));
            // The mail the click chose is shown before its menu opens: the menu's commands
            // act on it, and nothing runs while the menu is up.
            pumpEvents();
        });
        // Shift+F10 opens the menu a right click opens: "Dodaj u kontakte" follows the mail
        // selected now, not the one last pressed.
        connect(view, &OrganiserListView::menuRequested, this, [this, &list, view](QPoint at) {
            m_events->mailPressed(list.source().load(list.selectedId()) ? QString::fromStdString(EM().REPLYTO) : QString());
            m_events->mailMenu().ask(at, view);
        });
        connect(view, &OrganiserListView::rowActivated, this,
                [this, &list](int) { m_events->mailDoubleClicked(long(list.selectedId().toLongLong())); });
        connect(view, &OrganiserListView::deleteRequested, this, [this, view] {
            m_menuSide->run(Routine::DeleteEmail);
            view->syncSelection();
        });
    } else if (def.control == ctl::Notes) {
        bindNotesView(*m_lists, *view);
    } else {
        connect(view, &OrganiserListView::menuRequested, this, [&list, view](QPoint at) { list.browse().popup().ask(at, view); });
        connect(view, &OrganiserListView::rowActivated, this, [&list, view] {
            list.browse().activate();
            view->syncSelection();
        });
    }
    // The password list's location column is a link.
    if (def.control == ctl::Pass && m_links) {
        m_links->AddItem(view, QStringLiteral("4"), 0xFF0000, -2, 0xFF0000);
        m_links->CheckItems();
    }
    m_lists->list(def.control).browse().undefer(); // a list not read yet reads its rows now
    return view;
}

OrganiserPanes* attachPanes(OrganiserWindow& window)
{
    if (auto* existing = window.findChild<OrganiserPanes*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* panes = new OrganiserPanes(window);
    window.setParts(*panes);
    return panes;
}

} // namespace organiser
