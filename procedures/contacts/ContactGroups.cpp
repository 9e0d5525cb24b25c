/*
 * Manages the contact group tree (CON_Group rows linked by TATAID) and the four commands on it:
 * insert, insert subgroup, change and delete. ContactGroupCommands::run checks the current group,
 * primes the buffer or guards a delete, puts the request in GLOBALREQUEST and calls its Side's
 * form, which by default is F_Grupa_Kontakti. Afterwards it calls Side::changed when the tree must
 * be read again. GroupTree is a QTreeView that fills its model from S_FillContactGroupTree and
 * runs the commands from a context menu or from buttons made by addGroupButtons. GroupPicker and
 * T_GrupaKontakti hand a chosen group back in MC::GROUPID, and contactGroupDesk runs the same
 * commands for callers that supply their own tree through callbacks.
 */
#include "procedures/contacts/ContactGroups.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <optional>

#include "controls/Images.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/Shorthand.h"
#include "procedures/contacts/MailPeople.h"
#include "runtime/SqlFilter.h"
#include "runtime/Dialogs.h"
#include "runtime/StepFault.h"
#include "runtime/FileBrowse.h"
#include "runtime/PopupMenu.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace MC {
// The picker's answer. It is reset to 0 each time a GroupPicker opens and stays 0 when the picker
// is cancelled or OK is pressed with no current group.
std::atomic<int32_t> GROUPID{0};
}

namespace mailpeople {

namespace {
using shorthand::q;

// Clears the buffer so no field of an earlier row remains, then fetches by IDKey. The answer is
// true only when TryFetch returns 0, and then CONG() holds the row.
bool readGroup(long id)
{
    vrt::FileManager& f = Access(Tbl::CON_Group);
    f.clearBuffer();
    CONG().ID = int32_t(id);
    return f.TryFetch(CONG.IDKey) == 0;
}
} // namespace

int F_Grupa_Kontakti(long id, long parent, QWidget* owner)
{
    // The request is taken and GLOBALREQUEST reset to 0 at once, so a form opened later does not
    // inherit it.
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    vrt::FileManager& f = Access(Tbl::CON_Group);
    if (!f.Opened())
        f.Open();
    // On insert only the parent is set. ContactGroupCommands::run has already cleared and primed
    // the buffer.
    if (request == vrt::INSERT_RECORD) {
        CONG().TATAID = int32_t(parent);
    } else if (request == vrt::CHANGE_RECORD || request == vrt::DELETE_RECORD || request == vrt::VIEW_RECORD) {
        // Change, delete and view read the row fresh by id. A row that cannot be read is reported
        // as a read step and the form is not opened.
        if (!readGroup(id)) {
            vrt::stepFailed(QStringLiteral("F_Grupa_Kontakti SrediProzor Change :") + QString::number(id), f.ErrorCode(),
                            f.ErrorText(), vrt::StepKind::Read);
            GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
            return vrt::REQUEST_CANCELLED;
        }
    }
    reserved::NotedTarget target(Tbl::CON_Group);
    vrt::UpdateFormController controller(target, request, QStringLiteral("F_Grupa_Kontakti"),
                                         [](const QString& t) { return mailpeople::tx(t); });
    controller.setErrors(VelmoraDll::LibraryErrors());
    // The name only: a group's remark is kept as it is stored.
    controller.setFields({{QStringLiteral("NAZIV"), tx(QStringLiteral("Naziv:")), [] { return q(CONG().NAZIV); },
                           [](const QString& v) { CONG().NAZIV = v.toStdString(); }}});
    vrt::UpdateDialog dialog(controller, tx(QStringLiteral("Grupa kontakata")), owner);
    dialog.setObjectName(QStringLiteral("F_Grupa_Kontakti"));
    dialog.setCancelText(tx(QStringLiteral("Prekid")));
    dialog.okButton()->setIcon(controls::imageIcon(dataFolder(), QStringLiteral("ok.ico")));
    dialog.cancelButton()->setIcon(controls::imageIcon(dataFolder(), QStringLiteral("cancel.ico")));
    dialog.actionLabel()->hide(); // the title says what the form does
    // Caps the name at 254 characters.
    dialog.entry(QStringLiteral("NAZIV"))->setMaxLength(254);
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

int ContactGroupCommands::run(Command command)
{
    // 0 means the tree has no current group.
    const long group = m_side.currentGroup();
    long parent = 0;
    // A group another program deleted meanwhile is told in the one sentence (of a refused
    // new subgroup, `forNew`) and the tree read again without it.
    const auto found = [&](bool forNew = false) {
        // With no current group the lambda answers false without a message.
        if (group == 0)
            return false;
        if (!readGroup(group)) {
            const vrt::FileManager& f = Access(Tbl::CON_Group);
            // A refused new subgroup is reported as a change step, and change or delete as a read
            // step. Both cases reread the tree.
            vrt::stepFailed(QStringLiteral("ContactGroupCommands fetch :") + QString::number(group), f.ErrorCode(),
                            f.ErrorText(), forNew ? vrt::StepKind::Change : vrt::StepKind::Read);
            m_side.changed();
            return false;
        }
        // The stored parent is kept for the change and delete forms.
        parent = CONG().TATAID;
        return true;
    };
    auto form = [this](long id, long p) { return m_side.form(id, p); };
    // GLOBALREQUEST is restored after the form, so a caller's pending request outlives this
    // command.
    const uint8_t saved = GLOBALREQUEST;
    int response = 0;
    std::optional<vrt::GuardedDelete> guarded; // what a delete's form may take along
    switch (command) {
    case Insert:
    case InsertSubgroup:
        // A top-level insert needs no current group; a subgroup needs one that is still stored.
        if (command == InsertSubgroup && !found(true))
            return 0;
        if (!Access(Tbl::CON_Group).Opened())
            Access(Tbl::CON_Group).Open();
        Access(Tbl::CON_Group).clearBuffer();
        // If PrimeRecord fails, no form opens and 0 is returned.
        if (Access(Tbl::CON_Group).PrimeRecord(true) != 0)
            return 0;
        GLOBALREQUEST = vrt::INSERT_RECORD;
        // A subgroup's parent is the current group; a top-level group gets parent 0.
        response = form(0, command == InsertSubgroup ? group : 0);
        // A form that did not complete leaves no empty group behind.
        if (response != vrt::REQUEST_COMPLETED && Access(Tbl::CON_Group).HasReservedRow())
            Access(Tbl::CON_Group).CancelAutoInc(&Relate(Tbl::CON_Group));
        break;
    case Change:
        if (!found())
            return 0;
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        response = form(group, parent);
        break;
    case Delete:
        if (!found())
            return 0;
        // Subgroups are looked for before contacts; now, and again inside the delete's
        // transaction, as another program may add either while the form is open.
        guarded.emplace(Access(Tbl::CON_Group), group,
                        std::vector<vrt::FileManager::DeleteGuard>{
                            {Access(Tbl::CON_Group).SqlName(), "TATAID", 0, "Grupa ima podgrupe i ne može biti obrisana!"},
                            {Access(Tbl::CON_Contacts).SqlName(), "GRUPAID", 0, "Grupa ima kontakte i ne može biti obrisana!"}});
        // An empty string means neither guard found a row.
        if (const std::string refusal = guarded->refusal(); !refusal.empty()) {
            vrt::message(tx(QString::fromStdString(refusal)), {}, m_side.refusalIcon());
            // What refused it may be what another program added since the tree and the
            // contact list were read: both show the group as stored.
            m_side.changed();
            return 0;
        }
        GLOBALREQUEST = vrt::DELETE_RECORD;
        response = form(group, parent);
        break;
    }
    GLOBALREQUEST = saved;
    // A form ended on a group another program changed or deleted shows the tree as stored, and
    // so does a delete refused for what another program added meanwhile.
    if (response == vrt::REQUEST_COMPLETED || (response != 0 && command != Insert)
        || (guarded && Access(Tbl::CON_Group).ErrorCode() == vrt::DeleteGuardedError))
        m_side.changed();
    // Answers 0 when no form was opened.
    return response;
}

// Builds 10 icons: Folder.ico, then Folder1 to Folder4, then five copies of Folder5 for the
// numbers 6 to 10. An IconRole of 1 shows Folder.ico, 5 shows Folder4, and 6 to 10 all show
// Folder5.
GroupTreeModel::GroupTreeModel(QObject* parent) : VelmoraDll::TreeQueueModel(parent)
{
    const QString folder = dataFolder();
    m_icons.push_back(controls::imageIcon(folder, QStringLiteral("Folder.ico")));
    for (int i = 1; i <= 4; ++i)
        m_icons.push_back(controls::imageIcon(folder, QStringLiteral("Folder%1.ico").arg(i)));
    for (int i = 6; i <= 10; ++i)
        m_icons.push_back(controls::imageIcon(folder, QStringLiteral("Folder5.ico")));
}

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int icon = VelmoraDll::TreeQueueModel::data(index, IconRole).toInt();
        // Icon numbers below 1 or above the 10 loaded show no decoration.
        return icon >= 1 && icon <= int(m_icons.size()) ? QVariant(m_icons[size_t(icon - 1)]) : QVariant();
    }
    return VelmoraDll::TreeQueueModel::data(index, role);
}

QVariant GroupTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return tx(QStringLiteral("Grupe kontakata"));
    return VelmoraDll::TreeQueueModel::headerData(section, orientation, role);
}

// The form is parented to whatever window is active at the time of the call.
int ContactGroupCommands::groupForm(long id, long parent) { return F_Grupa_Kontakti(id, parent, QApplication::activeWindow()); }

// The tree's own current group and refill, with the group form.
class GroupTree::CommandSide : public ContactGroupCommands::Side {
public:
    explicit CommandSide(GroupTree& tree) : m_tree(tree) {}
    long currentGroup() override { return m_tree.currentGroup(); }
    int form(long id, long parent) override { return ContactGroupCommands::groupForm(id, parent); }
    void changed() override { m_tree.refill(); }

private:
    GroupTree& m_tree;
};

GroupTree::GroupTree(QWidget* parent)
    : QTreeView(parent), m_model(new GroupTreeModel(this)), m_side(std::make_unique<CommandSide>(*this)), m_commands(*m_side)
{
    setObjectName(QStringLiteral("?L:KONTAKTIGRUPAQ"));
    setModel(m_model);
    // Only the first column is shown.
    for (int c = 1; c < m_model->columnCount(); ++c)
        setColumnHidden(c, true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showMenu(viewport()->mapToGlobal(p)); });
    // Shift+F10 opens the menu at the centre of the current row, as a right click would at the
    // pointer.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this, nullptr, nullptr, Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] { showMenu(viewport()->mapToGlobal(visualRect(currentIndex()).center())); });
    refill();
}

// A failed query answers true, so the group counts as stored. Otherwise the answer depends on
// whether the LIMIT 1 query yields a row.
bool groupStored(long id)
{
    vrt::FileManager& sql = Access(Tbl::SQL_File);
    if (sql.ExecSql("SELECT 1 FROM " + vrt::quoteName(Access(Tbl::CON_Group).SqlName()) + " WHERE \"ID\" = " +
                    std::to_string(id) + " LIMIT 1") != 0)
        return true;
    return sql.Next() == 0;
}

void GroupTree::refill()
{
    // The current group is kept across the refill; it is 0 when there is no selection model yet.
    const long keep = selectionModel() ? currentGroup() : 0;
    VelmoraDll::ContactGroupSource source;
    VelmoraDll::S_FillContactGroupTree(source);
    m_model->setQueue(VelmoraDll::KontaktiGrupaQ());
    VelmoraDll::tellDepthBound(*m_model, this);
    expandAll();
    // Drops this tree's earlier connections to the selection model, so each refill leaves exactly
    // one currentChanged connection and groupChanged is not emitted twice.
    disconnect(selectionModel(), nullptr, this, nullptr);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit groupChanged(currentGroup()); });
    // The kept group is reselected if it is still in the queue; otherwise the first row is
    // selected, and an empty tree has no current group.
    if (!(keep && selectGroup(keep)) && m_model->rowCount() > 0)
        setCurrentIndex(m_model->indexOfPosition(0));
    // Emitted even when the group did not change, so listeners read it again after every refill.
    emit groupChanged(currentGroup());
}

long GroupTree::currentGroup() const
{
    const QModelIndex current = currentIndex();
    // The group id comes from IdRole, or 0 when no row is current.
    return current.isValid() ? long(current.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()) : 0;
}

bool GroupTree::selectGroup(long id)
{
    // A linear search over queue positions, which indexOfPosition maps to model indexes.
    const auto& rows = m_model->queue();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ID == id) {
            setCurrentIndex(m_model->indexOfPosition(int(i)));
            return true;
        }
    return false;
}

void GroupTree::showMenu(const QPoint& globalPos)
{
    vrt::PopupMenu menu;
    const QString folder = dataFolder();
    auto add = [&](const char* text, const char* icon, ContactGroupCommands::Command c) {
        // Each item runs its command on the current group; the command's answer is not used.
        const int id = menu.addItem(tx(QString::fromUtf8(text)), QString::fromLatin1(icon), [this, c] { m_commands.run(c); });
        menu.setIcon(id, controls::imageIcon(folder, QString::fromLatin1(icon)));
    };
    add("Unos", "i.ico", ContactGroupCommands::Insert);
    add("Unos podgrupe", "i.ico", ContactGroupCommands::InsertSubgroup);
    menu.addSeparator();
    add("Izmjena", "c.ico", ContactGroupCommands::Change);
    add("Brisanje", "d.ico", ContactGroupCommands::Delete);
    menu.ask(globalPos, this);
}

void addGroupButtons(QWidget* owner, QGridLayout* layout, GroupTree* tree, int perRow)
{
    const struct {
        const char* name;
        const char* text;
        const char* icon;
        ContactGroupCommands::Command command;
    } buttons[] = {{"?INSG", "Unos", "i.ico", ContactGroupCommands::Insert},
                   {"?INSPODG", "Unos podgrupe", "i.ico", ContactGroupCommands::InsertSubgroup},
                   {"?CHG", "Izmjena", "c.ico", ContactGroupCommands::Change},
                   {"?DELG", "Brisanje", "d.ico", ContactGroupCommands::Delete}};
    int place = 0;
    for (const auto& b : buttons) {
        auto* p = new QPushButton(controls::imageIcon(dataFolder(), QString::fromLatin1(b.icon)), tx(QString::fromUtf8(b.text)), owner);
        p->setObjectName(QLatin1String(b.name));
        p->setAutoDefault(false);
        QObject::connect(p, &QPushButton::clicked, tree, [tree, c = b.command] { tree->commands().run(c); });
        // Buttons fill the grid row by row. With perRow 4 all four share row 0; with perRow 2,
        // button 2 starts row 1 at column 0.
        layout->addWidget(p, place / perRow, place % perRow);
        ++place;
    }
}

GroupPicker::GroupPicker(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_GrupaKontakti"));
    setWindowTitle(tx(QStringLiteral("Kontakti")));
    MC::GROUPID = 0;
    auto* layout = new QVBoxLayout(this);
    m_tree = new GroupTree(this);
    VelmoraDll::restoreListLayout(m_tree->header(), QStringLiteral("T_GrupaKontakti"), QStringLiteral("?L:KontaktiGrupaQ"));
    layout->addWidget(m_tree, 1);
    auto* groupButtons = new QGridLayout;
    addGroupButtons(this, groupButtons, m_tree, 4);
    layout->addLayout(groupButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* ok = new QPushButton(controls::imageIcon(dataFolder(), QStringLiteral("ok.ico")), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("?OK"));
    auto* close = new QPushButton(controls::imageIcon(dataFolder(), QStringLiteral("cancel.ico")), tx(QStringLiteral("Prekid")), this);
    close->setObjectName(QStringLiteral("?CLOSE"));
    bottom->addWidget(ok);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] {
        // OK always accepts the dialog; with no current group, GROUPID keeps the 0 set when the
        // picker opened.
        if (const long id = m_tree->currentGroup())
            MC::GROUPID = int32_t(id);
        done(QDialog::Accepted);
    });
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    resize(360, 420);
    restorePlace(*this, QStringLiteral("T_GrupaKontakti"));
    m_tree->setFocus();
}

QPushButton* GroupPicker::button(const QString& name) const { return findChild<QPushButton*>(name); }

void GroupPicker::done(int result)
{
    // Every close path goes through done(), so the layout and the place are saved however the
    // picker ends.
    VelmoraDll::saveListLayout(m_tree->header(), QStringLiteral("T_GrupaKontakti"), QStringLiteral("?L:KontaktiGrupaQ"));
    savePlace(*this, QStringLiteral("T_GrupaKontakti"));
    QDialog::done(result);
}

long T_GrupaKontakti(QWidget* parent)
{
    GroupPicker picker(parent);
    pxp::themeLibraryWindow(&picker);
    vrt::runModal(picker);
    // The dialog's result is not used; only GROUPID answers.
    return MC::GROUPID;
}

namespace {

// The organiser's tree as the desk's caller hands it over.
class CallerSide : public ContactGroupCommands::Side {
public:
    CallerSide(std::function<long()> current, std::function<int(long, long)> form, std::function<void()> changed)
        : m_current(std::move(current)), m_form(std::move(form)), m_changed(std::move(changed)) {}
    // A missing callback degrades in each case: no current group (so commands that need one do
    // nothing), the standard group form, or no refresh.
    long currentGroup() override { return m_current ? m_current() : 0; }
    int form(long id, long parent) override { return m_form ? m_form(id, parent) : ContactGroupCommands::groupForm(id, parent); }
    vrt::Icon refusalIcon() const override { return vrt::Icon::Question; }
    void changed() override
    {
        if (m_changed)
            m_changed();
    }

private:
    std::function<long()> m_current;
    std::function<int(long, long)> m_form;
    std::function<void()> m_changed;
};

class FeatureGroupDesk final : public organiser::ContactGroupDesk {
public:
    int runGroupCommand(int command, std::function<long()> currentGroup, std::function<int(long, long)> form,
                        std::function<void()> changed) override
    {
        // Command numbers outside Insert to Delete answer 0 and run nothing.
        if (command < ContactGroupCommands::Insert || command > ContactGroupCommands::Delete)
            return 0;
        // The side and the commands live only for this one call, holding the caller's callbacks.
        CallerSide side(std::move(currentGroup), std::move(form), std::move(changed));
        ContactGroupCommands commands(side);
        return commands.run(ContactGroupCommands::Command(command));
    }
};

} // namespace

organiser::ContactGroupDesk& contactGroupDesk()
{
    static FeatureGroupDesk desk; // no state of its own
    return desk;
}

} // namespace mailpeople
