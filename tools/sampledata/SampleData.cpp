/*
 * Writes a seeded set of related records into the open tables, all inside one database transaction
 * on the session's connection. Each table is filled through its shared buffer: clear it, set
 * fields, then call the local insert helper, which inserts the row and hands back its new primary
 * key. Those keys become the parent and foreign keys of later rows, so parents are always inserted
 * before their children (folders under accounts, contacts in groups, items under documents, income
 * and expense leaves under their roots). After the first failed insert every later insert is
 * skipped and returns 0, and the transaction is committed only if nothing failed. One generator
 * feeds every random value in a fixed order of calls, so the same seed and sizes give the same
 * records.
 */
#include "procedures/documents/BusinessData.h"
#include "tools/sampledata/SampleData.h"

#include <QDate>
#include <QTime>
#include <random>
#include <set>
#include <utility>

#include "data/TableManagers.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "runtime/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include "runtime/DateTime.h"
#include "runtime/Odbc.h"

namespace organiser {

namespace {

// Sixteen of each; `pick` draws uniformly from them for account holders, middle names, mail
// senders and the like.
const char* const kSurnames[] = {"Horvat", "Kovačević", "Babić", "Marić", "Jurić", "Novak", "Knežević", "Vuković",
                                 "Marković", "Petrović", "Matić", "Tomić", "Pavlović", "Božić", "Blažević", "Grgić"};
const char* const kNames[] = {"Ivan", "Ana", "Marko", "Petra", "Luka", "Maja", "Josip", "Ivana", "Tomislav",
                              "Katarina", "Davor", "Lucija", "Nikola", "Martina", "Ante", "Sara"};
// Contacts draw from the lists above and, once a pair is taken, from these as well: 768
// pairs, so the default 500 contacts never repeat a name.
const char* const kContactSurnames[] = {
    "Horvat",  "Kovačević", "Babić",  "Marić",    "Jurić",  "Novak",   "Knežević", "Vuković", "Marković", "Petrović", "Matić",
    "Tomić",   "Pavlović",  "Božić",  "Blažević", "Grgić",  "Šarić",   "Lovrić",   "Kovač",   "Radić",    "Perić",    "Vidović",
    "Jukić",   "Šimić",     "Mandić", "Barišić",  "Đurić",  "Čačić",   "Žganec",   "Filipović", "Lončar",  "Bošnjak"};
// Twenty-four names over thirty-two surnames give the 768 pairs; contacts draw their starting
// indexes from 0 to 15 only, and the rest are reached by probing onward from a taken pair.
const char* const kContactNames[] = {"Ivan",  "Ana",   "Marko", "Petra",  "Luka",  "Maja",   "Josip",    "Ivana",
                                     "Tomislav", "Katarina", "Davor", "Lucija", "Nikola", "Martina", "Ante", "Sara",
                                     "Goran", "Nina",  "Hrvoje", "Mirela", "Dario", "Jelena", "Krešimir", "Lana"};
// Eight companies, given to every third contact.
const char* const kCompanies[] = {"Adriatik d.o.o.", "Sjever Trade", "Kvarner Soft", "Dalmacija Plus", "Slavonija Agro",
                                  "Zagorje Metal", "Istra Vino", "Lika Drvo"};
// Ten subjects, used for mails, tasks, appointments and notes.
const char* const kSubjects[] = {"Ponuda za suradnju", "Račun za prosinac", "Sastanak u utorak", "Re: Narudžba",
                                 "Izvještaj o prodaji", "Fw: Prezentacija", "Upit za cijenu", "Potvrda plaćanja",
                                 "Novi katalog", "Godišnji odmor"};
// The standard folders every account has: stored name, system name.
const std::pair<const char*, const char*> kFolders[] = {
    {"Ulazna pošta", "xInbox_1"}, {"Poslano", "xSent_1"}, {"Spremljeno", "xDraft_1"},
    {"Obrisano", "xDeleted_1"},   {"Smeće", "xJunk_1"}};

// All draws come from one stream, so the output depends on the order of calls: adding or removing
// a draw anywhere shifts every value drawn after it.
class Gen {
public:
    // The same seed always starts the same stream.
    explicit Gen(unsigned seed) : m_rng(seed) {}
    // Both ends are included: between(0, 3) gives 0, 1, 2 or 3.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // The array's length comes from its type, so the index always runs from 0 to N - 1.
    template <size_t N>
    const char* pick(const char* const (&list)[N]) { return list[size_t(between(0, int(N) - 1))]; }

private:
    std::mt19937 m_rng;
};

// Makes the first operand a std::string, so that `+` with a further `const char*` joins text
// rather than adding pointers.
std::string s(const char* text) { return text; }

// Hands out surname and name pairs, each once, until every pair has been given.
class ContactNames {
public:
    // Both arguments are indexes into the contact lists; the pair they name is given unless it is
    // already taken.
    std::pair<const char*, const char*> next(int surname, int name)
    {
        // Pairs are numbered surname * 24 + name, for 32 * 24 = 768 in all.
        constexpr size_t names = std::size(kContactNames), pairs = std::size(kContactSurnames) * names;
        // Once all 768 pairs are taken the set starts empty again, so only contact 769 and later
        // can repeat a name.
        if (m_used.size() == pairs)
            m_used.clear(); // more contacts than pairs: the names start over
        // Example: surname 2 and name 5 give 2 * 24 + 5 = 53, which is Babić Maja.
        size_t at = size_t(surname) * names + size_t(name);
        // Linear probing onward, wrapping at 768; if 53 is taken, 54 gives Babić Josip. It always
        // ends, because the set holds fewer than 768 entries here.
        while (!m_used.insert(at).second)
            at = (at + 1) % pairs;
        // Splits the number back into its surname and name.
        return {kContactSurnames[at / names], kContactNames[at % names]};
    }

private:
    // Numbers of the pairs given so far.
    std::set<size_t> m_used;
};

} // namespace

// Returns the ids of a few rows for callers to find them, and the first error text, which stays
// empty on success.
SampleResult generateSampleData(const SampleSizes& n)
{
    SampleResult out;
    Gen g(n.seed);
    // Without a connection nothing is written and the error says so.
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c) {
        out.error = QStringLiteral("no connection");
        return out;
    }
    // The rows below are written inside this transaction and made lasting only by the commit at
    // the end.
    vrt::odbc::Transaction tx(*c);
    // Dates below are this value moved by whole numbers drawn at random.
    const int today = vrt::today();
    QString failed;
    // Inserts whatever is in table t's buffer and returns the new row's key.
    const auto insert = [&](Tbl t) -> long {
        // After a failure nothing more is inserted; 0 comes back in place of a key.
        if (!failed.isEmpty())
            return 0;
        vrt::FileManager& f = Access(t);
        // A non-zero result is a failure; the table's label and error text are kept as the one
        // reported.
        if (f.TryInsert() != 0) {
            failed = QString::fromStdString(f.FILE->label) + QStringLiteral(": ") + f.ErrorText();
            return 0;
        }
        const vrt::TableDesc& d = *f.FILE;
        // Reads the first field of the table's primary key out of the buffer, as a 32-bit integer.
        return *static_cast<int32_t*>(d.fields[size_t(d.keys[size_t(d.primaryKey())].components[0].field)].at(f.BUFFER));
    };

    // Accounts and their folders: a root row per account, its folders below it.
    std::vector<long> folders;
    // Accounts are numbered from 1; only account 1 is the default.
    for (int a = 1; a <= n.accounts; ++a) {
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = "Račun " + std::to_string(a);
        ACC().IMEPREZIME = s(g.pick(kNames)) + " " + g.pick(kSurnames);
        ACC().EMAIL = "korisnik" + std::to_string(a) + "@primjer.hr";
        ACC().DEFAULT = a == 1;
        // Every account can send, as the account form asks of the default one. The host is a
        // name that never resolves, so a trial send fails at once and reaches nobody.
        ACC().SMTPHOST = "smtp.primjer.invalid";
        // The SMTP user name is the account's own address.
        ACC().SMTPUSERNAME = ACC().EMAIL;
        ACC().SMTPPORT = "587";
        ACC().POPSSL = "0";
        ACC().SMTPSSL = "0";
        const long account = insert(Tbl::Accounts);
        // The root folder row of the account: named after its address, with no parent set.
        Access(Tbl::Inbox).clearBuffer();
        INB().ACCOUNTID = int32_t(account);
        INB().NAZIV = ACC().EMAIL;
        INB().ENNAZIV = "xInbox";
        const long root = insert(Tbl::Inbox);
        // Only the first account's root is reported.
        if (a == 1)
            out.accountRootId = root;
        // Each account adds five folders under its root, so `folders` holds them in account order:
        // with two accounts, indexes 0 to 4 belong to account 1 and 5 to 9 to account 2.
        for (const auto& [name, system] : kFolders) {
            Access(Tbl::Inbox).clearBuffer();
            INB().ACCOUNTID = int32_t(account);
            INB().TATAID = int32_t(root);
            INB().NAZIV = name;
            INB().ENNAZIV = system;
            folders.push_back(insert(Tbl::Inbox));
        }
    }
    // Index 0 is the first account's "Ulazna pošta".
    out.inboxId = folders.empty() ? 0 : folders.front();

    // Contact groups (the first two at the top, the rest below them) and contacts.
    std::vector<long> groups;
    // Groups 1 and 2 sit at the top; each later group goes under group 1 when i is even and under
    // group 2 when it is odd, so i = 5 goes under groups[1].
    for (int i = 0; i < n.groups; ++i) {
        Access(Tbl::CON_Group).clearBuffer();
        CONG().NAZIV = "Grupa " + std::to_string(i + 1);
        CONG().TATAID = i < 2 || groups.empty() ? 0 : int32_t(groups[size_t(i % 2)]);
        groups.push_back(insert(Tbl::CON_Group));
    }
    out.firstGroupId = groups.empty() ? 0 : groups.front();
    std::vector<long> contacts;
    ContactNames names;
    for (int i = 0; i < n.contacts; ++i) {
        Access(Tbl::CON_Contacts).clearBuffer();
        // Groups in turn: with ten groups, contact 13 goes to groups[3].
        CON().GRUPAID = groups.empty() ? 0 : int32_t(groups[size_t(i) % groups.size()]);
        // The pair drawn, else the next free one: no two contacts share surname and name.
        const auto [surname, name] = names.next(g.between(0, 15), g.between(0, 15));
        CON().PREZIME = surname;
        CON().IME = name;
        // Contacts 0, 7, 14 and so on get a middle name.
        if (i % 7 == 0)
            CON().SREDNJEIME = g.pick(kNames);
        CON().EMAIL = "kontakt" + std::to_string(i + 1) + "@primjer.hr";
        // Every third contact, from the first, gets a company and a company address.
        if (i % 3 == 0) {
            CON().TVRTKA = g.pick(kCompanies);
            CON().TEMAIL = "ured" + std::to_string(i + 1) + "@tvrtka.hr";
        }
        CON().PHONE1 = "01 " + std::to_string(g.between(1000000, 9999999));
        // Odd contacts live in Zagreb, even ones in Split.
        CON().GRAD = i % 2 ? "Zagreb" : "Split";
        contacts.push_back(insert(Tbl::CON_Contacts));
    }

    // Mails: nine in ten in the first inbox, the rest spread over the other folders.
    for (int i = 0; i < n.mails && failed.isEmpty(); ++i) {
        Access(Tbl::EMAIL).clearBuffer();
        // Every tenth mail (i = 9, 19, ...) goes elsewhere when there is more than one folder.
        const bool inbox = i % 10 != 9 || folders.size() < 2;
        // The other mails cycle through folders 1 onward: with ten folders i = 9 gives folders[1],
        // 19 gives folders[2] and 29 gives folders[3], so account 2's folders get mail too.
        EM().INBOXID = int32_t(inbox ? folders.front() : folders[1 + size_t(i) % (folders.size() - 1)]);
        // Counts the mails given to the first folder.
        out.inboxMails += inbox;
        EM().SUBJECT = s(g.pick(kSubjects)) + " #" + std::to_string(i + 1);
        EM().SENDER = s(g.pick(kNames)) + " " + g.pick(kSurnames) + " <kontakt" + std::to_string(g.between(1, 999)) + "@primjer.hr>";
        EM().TOO = "korisnik1@primjer.hr";
        EM().TOADDR = EM().TOO; // as a receive stores it: the printed mail names its recipient
        EM().REPLYTO = "kontakt" + std::to_string(g.between(1, 999)) + "@primjer.hr";
        EM().BODY = "Poštovani,\n\n" + EM().SUBJECT + "\n\nLijep pozdrav";
        // Up to 720 days back.
        EM().DATUM = today - g.between(0, 720);
        EM().VRIJEME = vrt::timeFromQTime(QTime(g.between(0, 23), g.between(0, 59), g.between(0, 59)));
        // Made from the mail's number and the seed, so two runs with the same seed make the same
        // ids.
        EM().MESSAGEID = "<" + std::to_string(i + 1) + "." + std::to_string(n.seed) + "@gen.primjer.hr>";
        EM().SIZE_DECIMAL = std::to_string(g.between(800, 250000));
        // Three in four come out as read.
        EM().READ = g.between(0, 3) != 0;
        EM().PRIORITYLEVEL = 3;
        insert(Tbl::EMAIL);
        // Body files are written only when a data folder is given.
        if (!n.dataFolder.isEmpty() && failed.isEmpty()) {
            // The body file the preview shows: the charset line, then the text a line at a time.
            const QString path = controls::bodyFilePath(n.dataFolder, QString::fromStdString(EM().MESSAGEID));
            // The first line is the meta line made with an empty argument.
            QString html = controls::htmlMetaLine(QString()) + QStringLiteral("<br/>\r\n");
            for (const QString& line : QString::fromStdString(EM().BODY).split(QLatin1Char('\n')))
                html += line.toHtmlEscaped() + QStringLiteral("<br/>\r\n");
            QFile f(path);
            // The folder is made private before the file is opened; a failure of either step or of
            // the write ends the run with the path in the error.
            if (!vrt::makePrivateFolder(QFileInfo(path).absolutePath()) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || f.write(html.toUtf8()) < 0)
                failed = QStringLiteral("%1: %2").arg(path, f.errorString());
        }
    }

    // Task categories, tasks and appointments around today.
    std::vector<long> categories;
    // Beside the standard categories, none of them again in another form ("Putovanja").
    const char* const kCategoryNames[] = {"Projekti", "Kupci", "Nabava", "Rokovi", "Obitelj"};
    // One colour value per category name, paired by index.
    const int kColours[] = {255, 65280, 16711680, 65535, 16776960};
    for (int i = 0; i < 5; ++i) {
        Access(Tbl::CAL_EventCategories).clearBuffer();
        // Ids 13 to 17 are set here rather than given by the insert.
        CALC().ID = 13 + i; // after the twelve standard categories the program keeps
        CALC().CATEGORIENAME = kCategoryNames[i];
        CALC().CATEGORIECOLOR = kColours[i];
        CALC().ORDER = i + 1;
        categories.push_back(insert(Tbl::CAL_EventCategories));
    }
    for (int i = 0; i < n.tasks; ++i) {
        Access(Tbl::CAL_CalendarEvents).clearBuffer();
        // Every fourth task has no partner; the others take a random contact.
        CAL().PARTNERID = i % 4 == 0 || contacts.empty() ? 0 : int32_t(contacts[size_t(g.between(0, int(contacts.size()) - 1))]);
        CAL().STATUS = g.between(0, 2);
        CAL().IMPORTANCELEVEL = g.between(1, 3);
        // Start dates fall up to sixty days either side of today; the end comes 0 to 3 days after.
        CAL().STARTDATETIME_DATE = today + g.between(-60, 60);
        CAL().STARTDATETIME_TIME = vrt::timeFromQTime(QTime(g.between(7, 18), 0));
        CAL().ENDDATETIME_DATE = CAL().STARTDATETIME_DATE + g.between(0, 3);
        CAL().ENDDATETIME_TIME = CAL().STARTDATETIME_TIME + 360000;
        CAL().SUBJECT = (i % 2 ? "Sastanak: " : "Zadatak: ") + s(g.pick(kSubjects));
        CAL().LOCATION = i % 2 ? "Ured" : "";
        CAL().BODY = "Opis zadatka " + std::to_string(i + 1);
        // Categories in turn, five of them.
        CAL().LABELID = int32_t(categories[size_t(i) % categories.size()]);
        insert(Tbl::CAL_CalendarEvents);
    }

    // Notes, a few of them tagged.
    for (int i = 0; i < n.notes; ++i) {
        Access(Tbl::Notes).clearBuffer();
        // Up to a year back.
        NOTE().DATUM = today - g.between(0, 365);
        NOTE().VRIJEME = vrt::timeFromQTime(QTime(g.between(0, 23), g.between(0, 59)));
        NOTE().NASLOV = "Bilješka " + std::to_string(i + 1);
        NOTE().OPIS = g.pick(kSubjects);
        // Notes 0, 5, 10 and so on are the tagged ones.
        NOTE().STATUS = i % 5 == 0;
        insert(Tbl::Notes);
    }

    // Passwords in five categories.
    std::vector<long> passwordCategories;
    for (const char* name : {"Web", "Banke", "Poslužitelji", "Pošta", "Ostalo"}) {
        Access(Tbl::PasswordsKategorija).clearBuffer();
        PASK().NAZIV = name;
        passwordCategories.push_back(insert(Tbl::PasswordsKategorija));
    }
    for (int i = 0; i < n.passwords; ++i) {
        Access(Tbl::Passwords).clearBuffer();
        // Passwords go to the five categories in turn.
        PAS().KATEGORIJAID = int32_t(passwordCategories[size_t(i) % passwordCategories.size()]);
        PAS().NAZIV = "Usluga " + std::to_string(i + 1);
        PAS().LOGIN = "korisnik" + std::to_string(i + 1);
        PAS().PASSWORD = "tajna" + std::to_string(g.between(1000, 9999));
        PAS().LOKACIJA = "https://usluga" + std::to_string(i + 1) + ".primjer.hr";
        insert(Tbl::Passwords);
    }

    // Products, outgoing documents with items, incoming documents.
    std::vector<long> products;
    // Twenty products: the item loop draws its product index from 0 to 19, so both numbers must
    // change together.
    for (int i = 0; i < 20; ++i) {
        Access(Tbl::ProizvodUsluga).clearBuffer();
        PRU().NAZIV = "Proizvod " + std::to_string(i + 1);
        PRU().JM = "kom";
        products.push_back(insert(Tbl::ProizvodUsluga));
    }
    // Wraps the index over the contacts, or gives 0 when there are none.
    const auto contactAt = [&](int i) { return contacts.empty() ? 0 : int32_t(contacts[size_t(i) % contacts.size()]); };
    std::vector<long> outgoing, incoming;
    // The same three names go into both the outgoing and the incoming category tables.
    for (const char* name : {"Računi", "Ponude", "Otpremnice"}) {
        Access(Tbl::IDKategorija).clearBuffer();
        IDK().NAZIV = name;
        outgoing.push_back(insert(Tbl::IDKategorija));
        Access(Tbl::UDKategorija).clearBuffer();
        UDK().NAZIV = name;
        incoming.push_back(insert(Tbl::UDKategorija));
    }
    // Stops at the first failure.
    for (int i = 0; i < n.documents && failed.isEmpty(); ++i) {
        Access(Tbl::IDokumenti).clearBuffer();
        ID().KATEGORIJAID = int32_t(outgoing[size_t(i) % outgoing.size()]);
        // Every third contact is a customer, wrapping when the index passes the end.
        ID().KUPACID = contactAt(i * 3);
        ID().BROJDOKUMENTA = std::to_string(i + 1) + "-1-1";
        ID().DATUM = today - g.between(0, 365);
        ID().ROKPLACANJA = 15;
        // Two in three count in the finances, each with its way of payment ("1" to "8").
        if (i % 3 != 2) {
            ID().UKLJUCIFIN = 1;
            ID().NACINPLACANJA = std::to_string(1 + i % 8);
        }
        // The document is inserted first so its items can name it; its total is written afterwards
        // by an update.
        const long doc = insert(Tbl::IDokumenti);
        // Each item worked out as the item form works it out: its 25 % tax and its total with VAT.
        std::vector<std::string> totals;
        for (int k = 1; k <= n.itemsPerDocument; ++k) {
            // Price in cents, 1.00 to 999.99.
            const int quantity = g.between(1, 9), price = g.between(100, 99999);
            business::ItemAmounts item;
            item.quantity = std::to_string(quantity);
            // For example 4507 becomes "45.07" and 100 becomes "1.00"; the zero is padded for
            // cents below ten.
            item.price = std::to_string(price / 100) + "." + (price % 100 < 10 ? "0" : "") + std::to_string(price % 100);
            item.taxRate = "25";
            // Fills the amounts derived from quantity, price and rate, the gross among them.
            business::ItemCalc::calcLine(item);
            Access(Tbl::IDStavke).clearBuffer();
            IDS().DOKUMENTID = int32_t(doc);
            IDS().KATEGORIJAID = ID().KATEGORIJAID;
            IDS().RBR = k;
            IDS().PROIZVODUSLUGAID = int32_t(products[size_t(g.between(0, 19))]);
            // Copies the worked amounts into the item row.
            business::storeItemAmounts(IDS(), item);
            insert(Tbl::IDStavke);
            totals.push_back(item.gross);
        }
        // The document's buffer still holds its row, since only the items' buffer was cleared in
        // between; the gross totals are summed and set with two decimals.
        ID().IZNOS_DECIMAL = business::sumTexts(totals).toString(2);
        if (failed.isEmpty() && Access(Tbl::IDokumenti).TryUpdate() != 0)
            failed = Access(Tbl::IDokumenti).ErrorText();
    }
    // Integer half: 201 documents give 100 incoming.
    for (int i = 0; i < n.documents / 2; ++i) {
        Access(Tbl::UDokumenti).clearBuffer();
        UD().KATEGORIJAID = int32_t(incoming[size_t(i) % incoming.size()]);
        // Every fifth contact, from the second, is a supplier.
        UD().DOBAVLJACID = contactAt(i * 5 + 1);
        UD().BROJDOKUMENTA = "U-" + std::to_string(i + 1);
        UD().DATUM = today - g.between(0, 365);
        UD().IZNOS_DECIMAL = std::to_string(g.between(10, 5000)) + ".50";
        // Every other incoming document counts in the finances.
        UD().UKLJUCIFIN = i % 2 == 0 ? 1 : 0;
        insert(Tbl::UDokumenti);
    }

    // Income and expenses: two trees of categories. The roots first, as the program seeds
    // them: ids 1 and 2 are the roots that never move.
    std::vector<long> leaves, roots;
    // The two roots go in before any leaf, so the leaves can name them.
    for (int type = 1; type <= 2; ++type) {
        Access(Tbl::PrihodiRashodiKategorija).clearBuffer();
        PRK().NAZIV = type == 1 ? "Prihodi" : "Rashodi";
        PRK().TIP = uint8_t(type);
        roots.push_back(insert(Tbl::PrihodiRashodiKategorija));
    }
    // The type 1 root, "Prihodi".
    out.incomeRootId = roots.front();
    for (int type = 1; type <= 2; ++type) {
        const long root = roots[size_t(type - 1)];
        // Three leaves per root, income first, so leaves 0 to 2 are income and 3 to 5 expenses.
        for (int k = 1; k <= 3; ++k) {
            Access(Tbl::PrihodiRashodiKategorija).clearBuffer();
            PRK().NAZIV = (type == 1 ? "Prihod " : "Trošak ") + std::to_string(k);
            PRK().TATAID = int32_t(root);
            PRK().TIP = uint8_t(type);
            leaves.push_back(insert(Tbl::PrihodiRashodiKategorija));
        }
    }
    for (int i = 0; i < n.incomeExpenses; ++i) {
        Access(Tbl::PrihodiRashodi).clearBuffer();
        // Leaves in turn: i = 7 gives leaf 1, an income, and i = 4 gives leaf 4, an expense.
        const size_t leaf = size_t(i) % leaves.size();
        PR().KATEGORIJAID = int32_t(leaves[leaf]);
        PR().TIPID = leaf < 3 ? 1 : 2;
        PR().DATUM = today - g.between(0, 365);
        PR().NAZIV = (leaf < 3 ? "Uplata " : "Isplata ") + std::to_string(i + 1);
        // Cents run from 10 to 99, so they always have two digits.
        PR().IZNOS_DECIMAL = std::to_string(g.between(1, 3000)) + "." + std::to_string(g.between(10, 99));
        insert(Tbl::PrihodiRashodi);
    }

    // Committed only when every step worked; a failed commit reports the connection's error.
    if (failed.isEmpty() && !tx.commit())
        failed = QString::fromStdString(c->error().text);
    out.error = failed;
    return out;
}

} // namespace organiser
