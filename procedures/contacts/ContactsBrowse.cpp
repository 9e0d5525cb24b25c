#include "procedures/contacts/ContactsBrowse.h"

#include <QGridLayout>
#include <atomic>
#include <optional>
#include <tuple>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/Images.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/Shorthand.h"
#include "procedures/contacts/ContactGroups.h"
#include "extensions/DragLink.h"
#include "extensions/EditInPlaceView.h"
#include "extensions/FormCalls.h"
#include "procedures/contacts/ContactQuery.h"
#include "procedures/contacts/Contacts.h"
#include "procedures/contacts/MailPeople.h"
#include "runtime/BrowseLocator.h"
#include "runtime/BrowseView.h"
#include "runtime/ErrorClass.h"
#include "runtime/FileBrowse.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/StepFault.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace mailpeople {

namespace {
constexpr int kContactForm = 1;
using shorthand::q;

// Every open contact list hears of a contact a form changed or deleted.
SSTF::TBF::GLOBALCLASS& formCalls()
{
    static SSTF::TBF::GLOBALCLASS calls;
    return calls;
}

int64_t nextContext()
{
    static std::atomic<int64_t> last{0};
    return ++last;
}

class ContactsManager : public vrt::WindowManager {
public:
    explicit ContactsManager(QWidget* window) : m_window(window) {}
    int run(int number, int request) override
    {
        if (number != kContactForm || request == vrt::VIEW_RECORD)
            return vrt::REQUEST_CANCELLED;
        // A new contact is primed and stored by the list itself; changes and deletes go
        // through a call, so the other open lists show them too.
        const bool call = companion && request != vrt::INSERT_RECORD;
        const int64_t formContext = nextContext();
        SSTF::TBF::FORMCLASS form;
        if (call) {
            companion->STARTCALL(formContext, request);
            int r = request;
            form.INIT(formCalls(), Access(Tbl::CON_Contacts), formContext, r);
            form.CATCHCALL();
        }
        GLOBALREQUEST = uint8_t(request);
        const int response = F_Contact(m_window, &windowX, &windowY);
        if (call)
            form.RETURNCALL(response == vrt::REQUEST_COMPLETED ? 1 : 2);
        return response;
    }
    SSTF::TBF::BROWSECLASS* companion = nullptr;
    // Where the search form stood when the user took the contact it found, for the change.
    int windowX = 0, windowY = 0;

private:
    QWidget* m_window;
};

// A contact the list still offered could not be read (another program deleted it meanwhile):
// told in one sentence, and the list is read again without it.
void contactNotRead(const vrt::FileManager& f, vrt::Browse& browse, vrt::BrowseView* list, const QString& where,
                    vrt::StepKind kind)
{
    vrt::stepFailed(where, f.ErrorCode(), f.ErrorText(), kind);
    browse.resetFromView();
    list->syncSelection();
}
} // namespace

// A contact dragged from the list onto a group of the tree moves into that group.
class ContactToGroup : public SDD::DRAGANDDROPCLASS {
public:
    ContactToGroup(vrt::Browse& browse, vrt::BrowseView* list, GroupTree* tree) : m_browse(browse), m_list(list), m_tree(tree)
    {
        INIT(list, tree, QStringLiteral("T_Kontakti:Grupa"));
    }
    void DROP() override
    {
        const QModelIndex at = m_tree->indexAt(DROPPOS);
        const long group = at.isValid() ? long(at.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()) : 0;
        if (group == 0 || !DRAGGEDKEY.isValid())
            return;
        vrt::FileManager& contacts = Access(Tbl::CON_Contacts);
        int rc = 0;
        {
            // The group looked at and the contact moved in one step: another program cannot
            // delete the group between the two.
            vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
            if (!c)
                return;
            corvalde::ThreadSession().suspendReaders();
            std::optional<vrt::odbc::Transaction> t(std::in_place, *c);
            // A group another program deleted meanwhile takes no contact: said, the tree read again.
            if (!groupStored(group)) {
                t.reset();
                vrt::sayRecordGone(tx);
                m_tree->refill();
                return;
            }
            if (!m_browse.source().load(DRAGGEDKEY)) {
                t.reset();
                contactNotRead(contacts, m_browse, m_list, QStringLiteral("T_Kontakti drop :"), vrt::StepKind::Change);
                return;
            }
            if (CON().GRUPAID == group)
                return;
            CON().GRUPAID = int32_t(group);
            rc = contacts.TryUpdate();
            if (rc == 0 && !t->commit())
                rc = vrt::DriverError;
        }
        // Stored or refused (told once the write is let go), the list shows the contacts as
        // they are stored now.
        if (rc && contacts.Errors()) {
            contacts.Errors()->setFile(QString::fromStdString(contacts.FILENAMEVALUE));
            contacts.Errors()->setErrorText(contacts.ErrorText(), rc);
            contacts.Errors()->throwMessage(vrt::Msg_PutFailed);
        }
        m_browse.resetFromView();
        m_list->syncSelection();
    }

private:
    vrt::Browse& m_browse;
    vrt::BrowseView* m_list;
    GroupTree* m_tree;
};

// The contacts of one group, in id order; a new contact starts in that group.
class ContactSource : public vrt::FileBrowseSource {
public:
    ContactSource()
        : vrt::FileBrowseSource(Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts),
                                {{tx(QStringLiteral("Tvrtka")), [] { return q(CON().TVRTKA); }},
                                 {tx(QStringLiteral("Prezime i ime")),
                                  [] { return contactDisplayName(q(CON().PREZIME), q(CON().SREDNJEIME), q(CON().IME)); }},
                                 {tx(QStringLiteral("Email")), [] { return q(CON().EMAIL); }},
                                 {tx(QStringLiteral("Prezime")), [] { return q(CON().PREZIME); }},
                                 {tx(QStringLiteral("Srednje Ime")), [] { return q(CON().SREDNJEIME); }},
                                 {tx(QStringLiteral("Ime")), [] { return q(CON().IME); }},
                                 {QStringLiteral("0"), [] { return q(CON().ADRESA1); }},
                                 {QStringLiteral("0"), [] { return q(CON().ADRESA2); }},
                                 {QStringLiteral("ID"), [] { return QString::number(CON().ID); }}})
    {
        addOrder({CON.GrupaIDKey, {}, 1});
    }
    long group = 0;
    void applyRange(const QVariant& v) override { CON().GRUPAID = int32_t(v.toLongLong()); }
    // A damaged page fails the whole read: the group's contacts are then read one at a time
    // by their key, their numbers taken from the group's index (which holds them without the
    // table's pages), and only the contacts on the damaged page are left out.
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery& query) override
    {
        std::vector<vrt::BrowseRow> rows = vrt::FileBrowseSource::fetchRows(query);
        const vrt::FileManager& f = Access(Tbl::CON_Contacts);
        vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
        if (!c || f.ErrorCode() != vrt::DriverError || !vrt::odbc::isDamageText(f.ErrorText().toStdString()))
            return rows;
        std::vector<long long> ids;
        vrt::odbc::Statement s(*c);
        const std::string inGroup = query.rangeValue.isValid() ? " WHERE \"GRUPAID\" = " + std::to_string(query.rangeValue.toLongLong()) : "";
        if (!s.execDirect("SELECT \"ID\" FROM " + vrt::quoteName(f.SqlName()) + inGroup + " ORDER BY \"GRUPAID\", \"ID\"") ||
            !s.fetchIntegers(ids))
            return rows;
        rows.clear();
        for (long long id : ids) {
            vrt::BrowseQuery one = query;
            one.filter = (query.filter.isEmpty() ? QString() : QLatin1Char('(') + query.filter + QStringLiteral(") AND "))
                         + QStringLiteral("CON:ID = ") + QString::number(id);
            for (vrt::BrowseRow& r : vrt::FileBrowseSource::fetchRows(one))
                rows.push_back(std::move(r));
        }
        return rows;
    }
    // Typing finds a contact by its name, and a company entered without a person by the
    // company's name, whatever order the rows stand in.
    int locateRow(const vrt::BrowseQuery&, const vrt::BrowseModel& model, int column, const QString& text) override
    {
        const auto& rows = model.rows();
        return vrt::LocatorText::findRow(int(rows.size()), [&](int row) {
            const QStringList& cells = rows[size_t(row)].cells;
            const QString name = cells.value(column);
            return column == kNameColumn && name.trimmed().isEmpty() ? cells.value(kCompanyColumn) : name;
        }, text);
    }
    static constexpr int kCompanyColumn = 0, kNameColumn = 1;
    std::function<void()> groupGone; // a new contact's group was deleted meanwhile (said already)
    QString lastError() const override { return m_told ? QString() : vrt::FileBrowseSource::lastError(); }
    std::optional<QVariant> primeRecord() override
    {
        m_told = false;
        if (group > 0 && !groupStored(group)) {
            m_told = true;
            vrt::sayRecordGone(tx);
            if (groupGone)
                groupGone();
            return std::nullopt;
        }
        vrt::FileManager& f = Access(Tbl::CON_Contacts);
        f.clearBuffer();
        CON().GRUPAID = int32_t(group);
        if (f.PrimeRecord(true) != vrt::NoError)
            return std::nullopt;
        return QVariant(qlonglong(CON().ID));
    }

private:
    bool m_told = false;
};

ContactsBrowse::ContactsBrowse(int pick, QWidget* parent) : QDialog(parent), m_pick(pick)
{
    setObjectName(QStringLiteral("T_Kontakti"));
    setWindowTitle(tx(QStringLiteral("Kontakti")));
    for (Tbl t : {Tbl::CON_Contacts, Tbl::CON_Group, Tbl::ACON_ContactsAlias, Tbl::ACON_GrupaAlias})
        if (!Access(t).Opened())
            Access(t).Open();
    const QString folder = dataFolder();

    m_source = std::make_unique<ContactSource>();
    m_manager = std::make_unique<ContactsManager>(this);
    m_manager->setErrors(VelmoraDll::LibraryErrors(), QStringLiteral("T_Kontakti"));
    m_browse = std::make_unique<vrt::Browse>(*m_source, m_manager.get());
    m_browse->addOrder({QStringLiteral("CON:GrupaIDKey"), ContactSource::kNameColumn});
    m_browse->setUpdateNumber(kContactForm);
    m_browse->setErrors(VelmoraDll::LibraryErrors());
    // The window runs with the select request: a double click takes the contact.
    m_browse->setSelectMode(true);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_groups = new GroupTree(left);
    leftLayout->addWidget(m_groups, 1);
    auto* groupBar = new QWidget(left);
    auto* groupButtons = new QGridLayout(groupBar);
    groupButtons->setContentsMargins(0, 0, 0, 0);
    addGroupButtons(this, groupButtons, m_groups, 2);
    leftLayout->addWidget(groupBar, 0);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new vrt::BrowseView(*m_browse, right);
    m_list->setObjectName(QStringLiteral("?LIST"));
    m_formCalls = std::make_unique<SSTF::TBF::BROWSECLASS>();
    m_formCalls->INIT(formCalls(), nextContext(), QStringLiteral("T_Kontakti"), *m_browse, Access(Tbl::CON_Contacts), m_list);
    connect(m_formCalls.get(), &SSTF::TBF::BROWSECLASS::resetWindow, m_list, &vrt::BrowseView::syncSelection);
    static_cast<ContactsManager*>(m_manager.get())->companion = m_formCalls.get();
    m_toGroup = std::make_unique<ContactToGroup>(*m_browse, m_list, m_groups);
    m_source->groupGone = [this] { QMetaObject::invokeMethod(m_groups, &GroupTree::refill, Qt::QueuedConnection); };
    m_cells = std::make_unique<SBRW::EditInPlace>(m_list);
    m_cells->setTranslator([](const QString& text) {
        if (text.startsWith(QLatin1String("%1 may be at most")))
            return tx(QStringLiteral("%1 smije imati najviše %2 znakova, a ova vrijednost ih ima %3. Skratite je ili "
                                     "pritisnite Esc da ostane prijašnja vrijednost."));
        if (text.startsWith(QLatin1String("The list was read again")))
            return tx(QStringLiteral("Popis je ponovno pročitan i više ne prikazuje kontakt na kojem je izmjena počela pa "
                                     "ništa nije spremljeno. Upisani tekst: %1"));
        return text;
    });
    m_cells->setRowKey([this](int row) { return m_browse->model().idAt(row); });
    const vrt::FileManager& contacts = Access(Tbl::CON_Contacts);
    for (auto [column, member, name, shown] : {std::tuple{0, &CON_Contacts_Rec::TVRTKA, "TVRTKA", "Tvrtka"},
                                               std::tuple{2, &CON_Contacts_Rec::EMAIL, "EMAIL", "Email"}}) {
        const auto get = [this, column](int row) { return m_browse->model().data(m_browse->model().index(row, column)).toString(); };
        const auto set = [this, column, member](int row, const QString& value) {
            // A contact another program deleted or changed meanwhile: said so, the edit ends and
            // the list shows what is stored now.
            const auto leave = [this](bool changed) {
                if (changed)
                    vrt::sayRecordChanged(tx);
                else
                    vrt::sayRecordGone(tx);
                m_cells->abandon();
                m_browse->resetFromView();
                m_list->syncSelection();
                return false;
            };
            vrt::FileManager& contacts = Access(Tbl::CON_Contacts);
            if (!m_source->load(m_cells->key()))
                return contacts.ErrorCode() == vrt::RecordNotFound || contacts.ErrorCode() == vrt::RecordNotAvailable ? leave(false) : false;
            // The cell as the list read it when the edit began, not as a later re-read shows it.
            if (QString::fromStdString(CON().*member) != m_cells->readValue())
                return leave(true);
            CON().*member = value.toStdString();
            if (const int rc = contacts.TryUpdate(); rc == vrt::RecordNotAvailable || rc == vrt::RecordChangedError) {
                return leave(rc == vrt::RecordChangedError);
            } else if (rc != vrt::NoError) {
                if (contacts.Errors()) {
                    contacts.Errors()->setFile(QString::fromStdString(contacts.FILENAMEVALUE));
                    contacts.Errors()->setErrorText(contacts.ErrorText(), rc);
                    contacts.Errors()->throwMessage(rc == vrt::DupKeyError ? vrt::Msg_DuplicateKey : vrt::Msg_PutFailed);
                }
                return false;
            }
            m_browse->model().setCellText(row, column, value);
            m_browse->markCurrent();
            return true;
        };
        const int field = contacts.FILE->fieldIndex(name);
        const int characters = field < 0 ? 0 : contacts.FILE->fields[size_t(field)].maxChars();
        m_cells->addColumn(column, SBRW::EditColumn(SBRW::CellKind::Entry, get, set)
                                       .withLength(characters, tx(QString::fromLatin1(shown))));
    }
    // While a query narrows the list it says so, so a group with no match does not look empty.
    m_querySign = new QWidget(right);
    m_querySign->setObjectName(QStringLiteral("?QUERYSIGN"));
    auto* signLayout = new QHBoxLayout(m_querySign);
    signLayout->setContentsMargins(4, 2, 4, 2);
    auto* signText = new QLabel(tx(QStringLiteral("Upit je uključen: prikazani su samo kontakti koji odgovaraju uvjetima.")), m_querySign);
    signText->setObjectName(QStringLiteral("?QUERYTEXT"));
    signText->setWordWrap(true);
    QFont bold = signText->font();
    bold.setBold(true);
    signText->setFont(bold);
    auto* showAll = new QPushButton(tx(QStringLiteral("Prikaži sve")), m_querySign);
    showAll->setObjectName(QStringLiteral("?QUERYOFF"));
    showAll->setAutoDefault(false);
    signLayout->addWidget(signText, 1);
    signLayout->addWidget(showAll, 0);
    m_querySign->setAutoFillBackground(true);
    QPalette signColours = m_querySign->palette();
    signColours.setColor(QPalette::Window, QColor(255, 244, 196));
    signColours.setColor(QPalette::WindowText, QColor(60, 40, 0));
    m_querySign->setPalette(signColours);
    m_querySign->hide();
    rightLayout->addWidget(m_querySign, 0);
    rightLayout->addWidget(m_list, 1);
    auto* contactBar = new QWidget(right);
    auto* contactButtons = new QHBoxLayout(contactBar);
    contactButtons->setContentsMargins(0, 0, 0, 0);
    contactButtons->setAlignment(Qt::AlignTop);
    const struct {
        const char* name;
        const char* text;
        const char* icon;
    } contactDefs[] = {{"?INSERT", "Unos", "i.ico"}, {"?CHANGE", "Izmjena", "c.ico"}, {"?DELETE", "Brisanje", "d.ico"}, {"?QUERY", "Upit", "search.ico"}, {"?FIND", "Traži", "search.ico"}};
    for (const auto& b : contactDefs) {
        auto* p = new QPushButton(controls::imageIcon(folder, QString::fromLatin1(b.icon)), tx(QString::fromUtf8(b.text)), contactBar);
        p->setObjectName(QLatin1String(b.name));
        p->setAutoDefault(false);
        contactButtons->addWidget(p);
    }
    contactButtons->addStretch(1);
    rightLayout->addWidget(contactBar, 0);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    layout->addWidget(splitter, 1);

    auto* recipients = new QGridLayout;
    const struct {
        const char* name;
        const char* text;
        const char* entry;
    } recipientDefs[] = {{"?BPRIMA", "Prima", "?MC:TO"}, {"?BCC", "CC", "?MC:CC"}, {"?BBCC", "BCC", "?MC:BCC"}};
    for (int k = 0; k < 3; ++k) {
        auto* p = new QPushButton(tx(QString::fromUtf8(recipientDefs[k].text)), this);
        p->setObjectName(QLatin1String(recipientDefs[k].name));
        p->setAutoDefault(false);
        m_recipients[k] = new QLineEdit(this);
        m_recipients[k]->setObjectName(QLatin1String(recipientDefs[k].entry));
        recipients->addWidget(p, k, 0);
        recipients->addWidget(m_recipients[k], k, 1);
        const auto kind = RecipientBuffer::Kind(k);
        connect(p, &QPushButton::clicked, this, [this, kind] { addRecipient(kind); });
        connect(m_recipients[k], &QLineEdit::textEdited, this, [kind](const QString& t) { RecipientBuffer::instance().setText(kind, t); });
    }
    layout->addLayout(recipients);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* ok = new QPushButton(controls::imageIcon(folder, QStringLiteral("ok.ico")), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("?OK"));
    auto* select = new QPushButton(controls::imageIcon(folder, QStringLiteral("ok.ico")), QStringLiteral("OK"), this);
    select->setObjectName(QStringLiteral("?SELECT"));
    auto* close = new QPushButton(controls::imageIcon(folder, QStringLiteral("cancel.ico")), tx(QStringLiteral("Prekid")), this);
    close->setObjectName(QStringLiteral("?CLOSE"));
    for (QPushButton* p : {ok, select, close}) {
        p->setAutoDefault(false);
        bottom->addWidget(p);
    }
    layout->addLayout(bottom);

    QHeaderView* header = m_list->horizontalHeader();
    VelmoraDll::setDesignWidths(header, {135, 160, 155, 0, 0, 0, 0, 0, 0});
    for (int c = 3; c < 9; ++c)
        m_list->setColumnHidden(c, true);
    VelmoraDll::restoreListLayout(header, QStringLiteral("T_Kontakti"), QStringLiteral("?List"));
    VelmoraDll::restoreListLayout(m_groups->header(), QStringLiteral("T_Kontakti"), QStringLiteral("?L:KontaktiGrupaQ"));

    connect(m_groups, &GroupTree::groupChanged, this, &ContactsBrowse::showGroup);
    connect(button(QStringLiteral("?INSERT")), &QPushButton::clicked, this, [this] { m_browse->insertRecord(); m_list->syncSelection(); });
    connect(button(QStringLiteral("?CHANGE")), &QPushButton::clicked, this, [this] { m_browse->changeRecord(); m_list->syncSelection(); });
    connect(button(QStringLiteral("?DELETE")), &QPushButton::clicked, this, [this] { m_browse->deleteRecord(); m_list->syncSelection(); });
    m_query = std::make_unique<ContactQuery>(*m_browse);
    m_query->setOnChange([this] { showQuerySign(); });
    button(QStringLiteral("?QUERY"))->setCheckable(true);
    connect(showAll, &QPushButton::clicked, this, [this] {
        m_query->clear();
        m_list->syncSelection();
    });
    connect(button(QStringLiteral("?FIND")), &QPushButton::clicked, this, [this] {
        // The contact found is shown in its group and opened for a change.
        auto* manager = static_cast<ContactsManager*>(m_manager.get());
        // A contact another program removed meanwhile is said gone there: the form opens
        // only on the contact found, never on whatever row the list had chosen.
        if (const auto id = findContactByForm(this, &manager->windowX, &manager->windowY); id && showContact(*id)) {
            m_browse->changeRecord();
            m_list->syncSelection();
        } else {
            // The contact found may be one another program removed meanwhile: the list no longer
            // offers it.
            m_browse->resetFromView();
            m_list->syncSelection();
        }
    });
    connect(button(QStringLiteral("?QUERY")), &QPushButton::clicked, this, [this] {
        if (m_query->run(this))
            m_list->syncSelection();
        showQuerySign(); // a cancelled wizard leaves the list, and the button, as they were
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // A contact another program deleted meanwhile is said, and the window stays.
        if (RecipientBuffer::instance().allEmpty() && !addRecipient(RecipientBuffer::To))
            return;
        done(vrt::REQUEST_COMPLETED);
    });
    connect(select, &QPushButton::clicked, this, &ContactsBrowse::takeContact);
    connect(close, &QPushButton::clicked, this, [this] {
        RecipientBuffer::instance().clear();
        done(vrt::REQUEST_CANCELLED);
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, &ContactsBrowse::activated);
    m_list->installEventFilter(this);

    // Pick mode: no recipients; the contact list as tall as the tree (its buttons take the
    // room the tree's two rows of buttons take), OK where it always is.
    const bool picking = pick == 1;
    if (picking) {
        // Whatever the look makes of the buttons, the two bars end level.
        struct FollowHeight : QObject {
            QWidget* follower;
            explicit FollowHeight(QWidget* leader, QWidget* f) : QObject(leader), follower(f) {}
            bool eventFilter(QObject* leader, QEvent* event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
                    follower->setFixedHeight(static_cast<QWidget*>(leader)->sizeHint().height());
                return false;
            }
        };
        groupBar->installEventFilter(new FollowHeight(groupBar, contactBar));
        contactBar->setFixedHeight(groupBar->sizeHint().height());
    }
    ok->setVisible(!picking);
    select->setVisible(picking);
    for (int k = 0; k < 3; ++k) {
        m_recipients[k]->setVisible(!picking);
        button(QLatin1String(recipientDefs[k].name))->setVisible(!picking);
    }
    // Tab goes from the groups to their contacts, then to what acts on them: the list's own
    // buttons, the groups' buttons, the recipients, OK and Prekid.
    QList<QWidget*> order{m_groups, m_list, showAll};
    for (const auto& b : contactDefs)
        order << button(QLatin1String(b.name));
    for (const char* name : {"?INSG", "?INSPODG", "?CHG", "?DELG"})
        order << button(QLatin1String(name));
    for (int k = 0; k < 3; ++k)
        order << button(QLatin1String(recipientDefs[k].name)) << m_recipients[k];
    order << ok << select << close;
    order.removeAll(nullptr);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    showRecipients();
    showGroup(m_groups->currentGroup());
    resize(900, 540);
    restorePlace(*this, QStringLiteral("T_Kontakti"));
    m_groups->setFocus();
}

ContactsBrowse::~ContactsBrowse() = default;

SDD::DRAGANDDROPCLASS* ContactsBrowse::groupDrag() const { return m_toGroup.get(); }

QPushButton* ContactsBrowse::button(const QString& name) const { return findChild<QPushButton*>(name); }

void ContactsBrowse::showGroup(long id)
{
    // A query is asked of the group shown: another group shows whole.
    if (m_query && id != m_source->group)
        m_query->clear();
    m_source->group = id;
    m_browse->setRange(QVariant(qlonglong(id)));
    m_browse->resetFromView();
    m_list->syncSelection();
}

bool ContactsBrowse::queryShown() const { return !m_querySign->isHidden(); }

void ContactsBrowse::showQuerySign()
{
    const bool on = m_query && m_query->active();
    m_querySign->setVisible(on);
    // The themed buttons barely show being pressed in: the caption says it too.
    QPushButton* query = button(QStringLiteral("?QUERY"));
    query->setChecked(on);
    QFont font = query->font();
    font.setBold(on);
    query->setFont(font);
}

bool ContactsBrowse::showContact(long contactId)
{
    if (contactId <= 0)
        return false;
    vrt::FileManager& f = Access(Tbl::ACON_ContactsAlias);
    f.clearBuffer();
    ACON().ID = int32_t(contactId);
    if (f.TryFetch(ACON.IDKey) != 0 || !m_groups->selectGroup(ACON().GRUPAID))
        return false;
    showGroup(m_groups->currentGroup());
    const bool shown = m_browse->selectId(QVariant(qlonglong(contactId)));
    m_list->syncSelection();
    return shown && m_browse->selectedId().toLongLong() == contactId;
}

void ContactsBrowse::showRecipients()
{
    for (int k = 0; k < 3; ++k)
        m_recipients[k]->setText(RecipientBuffer::instance().text(RecipientBuffer::Kind(k)));
}

bool ContactsBrowse::addRecipient(RecipientBuffer::Kind kind)
{
    const QVariant id = m_browse->selectedId();
    if (!id.isValid())
        return true; // nothing chosen: nothing to add
    // The address is read through the alias, so the contact buffer keeps what the caller had.
    vrt::FileManager& f = Access(Tbl::ACON_ContactsAlias);
    f.clearBuffer();
    ACON().ID = int32_t(id.toLongLong());
    if (f.TryFetch(ACON.IDKey) != 0) {
        contactNotRead(f, *m_browse, m_list, QStringLiteral("T_Kontakti recipient :"), vrt::StepKind::Read);
        return false;
    }
    RecipientBuffer::instance().add(kind, q(ACON().EMAIL));
    showRecipients();
    return true;
}

void ContactsBrowse::activated()
{
    if (m_pick != 1 && !addRecipient(RecipientBuffer::To))
        return;
    takeContact();
}

bool ContactsBrowse::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a contact does what a double click does.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activated();
            return true;
        }
        // F2: the company and e-mail of the contacts are edited in the list itself.
        if (key == Qt::Key_F2 && m_browse->selected() >= 0) {
            m_cells->edit(m_browse->selected(), 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ContactsBrowse::takeContact()
{
    const QVariant id = m_browse->selectedId();
    if (!id.isValid())
        return;
    if (!m_source->load(id)) {
        contactNotRead(Access(Tbl::CON_Contacts), *m_browse, m_list, QStringLiteral("T_Kontakti take :"), vrt::StepKind::Read);
        return;
    }
    done(vrt::REQUEST_COMPLETED);
}

int ContactsBrowse::run()
{
    pxp::themeLibraryWindow(this);
    vrt::runModal(*this);
    return result() == vrt::REQUEST_COMPLETED ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED;
}

void ContactsBrowse::done(int result)
{
    VelmoraDll::saveListLayout(m_list->horizontalHeader(), QStringLiteral("T_Kontakti"), QStringLiteral("?List"));
    VelmoraDll::saveListLayout(m_groups->header(), QStringLiteral("T_Kontakti"), QStringLiteral("?L:KontaktiGrupaQ"));
    savePlace(*this, QStringLiteral("T_Kontakti"));
    QDialog::done(result);
}

int T_Kontakti(int pick, QWidget* parent)
{
    GLOBALRESPONSE = 0;
    ContactsBrowse window(pick, parent);
    const int response = window.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

std::optional<long> pickContact(QWidget* parent, long current)
{
    const uint8_t request = GLOBALREQUEST, response = GLOBALRESPONSE;
    GLOBALREQUEST = vrt::SELECT_RECORD;
    ContactsBrowse window(1, parent);
    window.showContact(current);
    const bool taken = window.run() == vrt::REQUEST_COMPLETED;
    GLOBALREQUEST = request;
    GLOBALRESPONSE = response;
    if (!taken)
        return std::nullopt;
    return long(CON().ID);
}

} // namespace mailpeople
