// Every form of the program filled and saved with the keyboard alone, as a user without a
// mouse does it: the form opens on its first field, the text is typed there, Tab walks every
// field and button and comes round again, Shift+Tab the same way back, Tab alone reaches OK
// and Enter on it saves. One table of forms, opened as the organiser window opens them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <QTest>

#include "data/Globals.h"
#include "procedures/contacts/AccountForm.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/finance/FinanceForms.h"
#include "procedures/mail/MailFolderForm.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "procedures/plan/GanttLinkDelay.h"
#include "runtime/BrowseView.h"
#include "runtime/RequestCodes.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/FormDriving.h"
#include "tests/support/WindowSystemUser.h"

using testsupport::waitFor;

namespace {

QString nameOf(const QWidget* w) { return w ? w->objectName() + QLatin1Char('/') + QLatin1String(w->metaObject()->className()) : QStringLiteral("-"); }

QWidget* focused() { return QApplication::focusWidget(); }

// A key as the user presses it: to whatever holds the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = focused();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key, modifiers);
}

// Shown in `d`, or shown once the tab page it lies on is brought to the front.
bool onAPage(const QWidget* w, const QDialog& d)
{
    for (const QWidget* p = w; p && p != &d; p = p->parentWidget()) {
        const auto* tabs = p->parentWidget() ? qobject_cast<const QTabWidget*>(p->parentWidget()->parentWidget()) : nullptr;
        if (p->isHidden() && !(tabs && tabs->indexOf(const_cast<QWidget*>(p)) >= 0))
            return false;
    }
    return true;
}

// The strip of a tab widget's page tabs, which Ctrl+Tab reaches instead of Tab.
bool pageStrip(const QWidget* w) { return qobject_cast<const QTabBar*>(w) && qobject_cast<const QTabWidget*>(w->parentWidget()); }

// What Tab can stop at in `d`: every enabled control that takes the focus, on every tab page.
QSet<QWidget*> stops(QDialog& d)
{
    QSet<QWidget*> out;
    for (QWidget* w : d.findChildren<QWidget*>())
        if (onAPage(w, d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == &d
            && !pageStrip(w))
            out.insert(w);
    return out;
}

// Tab (or Shift+Tab) from the focus once round the window: the controls it stopped at.
QSet<QWidget*> walkRound(bool back)
{
    QSet<QWidget*> seen;
    QWidget* start = focused();
    for (int i = 0; i < 200 && start; ++i) {
        if (QWidget* f = focused())
            seen.insert(f);
        press(back ? Qt::Key_Backtab : Qt::Key_Tab);
        if (focused() == start)
            break;
    }
    return seen;
}

QStringList names(const QSet<QWidget*>& set)
{
    QStringList out;
    for (QWidget* w : set)
        out << nameOf(w);
    out.sort();
    return out;
}

void showActive(QDialog& d)
{
    d.show();
    d.activateWindow();
    ASSERT_TRUE(waitFor([&] { return d.isActiveWindow(); }));
}

class KeyboardForms : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openWindow();
    }
    organiser::FormTable& forms() { return *window->formTable(); }
    int notesBefore = 0, itemsBefore = 0;
    int rows(const std::string& sql) { return std::stoi(query(sql).at(0)); }
};

} // namespace

TEST_F(KeyboardForms, EachFormIsFilledWalkedAndSavedWithTheKeyboardAlone)
{
    // The text is unlike anything the sample data holds, so a saved row is found by it.
    struct Case {
        const char* form;       // the window's name
        const char* firstField; // where the form opens
        std::function<void()> open;
        std::function<int(const QString& typed)> saved; // rows holding what was typed
    };
    const auto insert = [](std::function<void()> call) {
        return [call] {
            GLOBALREQUEST = vrt::INSERT_RECORD;
            call();
        };
    };
    const auto count = [this](const char* table, const char* column) {
        return [this, table, column](const QString& typed) {
            return rows(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE \"" + column + "\" LIKE '%" + typed.toStdString() + "%'");
        };
    };
    // The note's first field is its contact's number: the note is found under it.
    const auto notedUnder = [this](const QString& typed) {
        return rows("SELECT COUNT(*) FROM \"Notes\" WHERE \"KONTAKTID\" = " + typed.toStdString()) - notesBefore;
    };
    const long rootGroup = std::stol(query("SELECT MIN(ID) FROM CON_Group").at(0));
    const long someFolder = sample.inboxId;
    int delay = 0;
    const std::vector<Case> cases = {
        {"F_Contact", "?CON:PREZIME", insert([this] { forms().F_Contact(); }), count("CON_Contacts", "PREZIME")},
        {"F_Zadaci", "SUBJECT", insert([this] { forms().F_Zadaci(0, 0, 0, std::nullopt, {}); }), count("CAL_CalendarEvents", "SUBJECT")},
        {"F_Proizvodi", "PRU:NAZIV", insert([this] { forms().F_Proizvodi(); }), count("ProizvodUsluga", "NAZIV")},
        {"F_PASS_Password", "PAS:NAZIV", insert([this] { forms().F_PASS_Password(); }), count("Passwords", "NAZIV")},
        {"F_PASS_Kategorija", "PASK:NAZIV", insert([this] { forms().F_PASS_Kategorija(); }), count("PasswordsKategorija", "NAZIV")},
        {"F_Notes", "NOTE:KONTAKTID", insert([this] { forms().F_Notes(); }), notedUnder},
        {"F_TaskCategorie", "CATEGORIENAME", insert([this] {
             Access(Tbl::CAL_EventCategories).clearBuffer();
             forms().F_TaskCategorie();
         }), count("CAL_EventCategories", "CATEGORIENAME")},
        {"Prihodi/troškovi", "NAZIV", insert([this] { forms().F_PrihodiRashodi(1, 1); }), count("PrihodiRashodi", "NAZIV")},
        {"Kategorija", "NAZIV", insert([] { finance::F_PrihodiRashodiKategorija(); }), count("PrihodiRashodiKategorija", "NAZIV")},
        {"F_ID_Kategorija", "IDK:NAZIV", insert([this] { forms().F_ID_Kategorija(); }), count("IDKategorija", "NAZIV")},
        {"F_UD_Kategorija", "UDK:NAZIV", insert([this] { forms().F_UD_Kategorija(); }), count("UDKategorija", "NAZIV")},
        {"F_ID_Dokumenti", "?ID:BROJDOKUMENTA", insert([this] { forms().F_ID_Dokumenti(std::nullopt); }), count("IDokumenti", "BROJDOKUMENTA")},
        {"F_UD_Dokumenti", "?UD:BROJDOKUMENTA", insert([this] { forms().F_UD_Dokumenti(std::nullopt); }), count("UDokumenti", "BROJDOKUMENTA")},
        {"F_Grupa_Kontakti", "NAZIV", insert([rootGroup] { mailpeople::F_Grupa_Kontakti(0, rootGroup); }), count("CON_Group", "NAZIV")},
        {"F_Inbox", "NAZIV", insert([this, someFolder] { organiser::F_Inbox(someFolder, std::nullopt, m_folder->path()); }), count("Inbox", "NAZIV")},
        {"F_ID_Stavke", "?IDS:KOLICINA_DECIMAL", [this] {
             const long doc = std::stol(query("SELECT MIN(ID) FROM IDokumenti").at(0));
             // An item belongs to the document in the buffer, as its list leaves it.
             Access(Tbl::IDokumenti).clearBuffer();
             ID().ID = int32_t(doc);
             ASSERT_EQ(Access(Tbl::IDokumenti).TryFetch(0), 0);
             itemsBefore = rows("SELECT COUNT(*) FROM IDStavke WHERE KOLICINA_DECIMAL = '7'");
             IDS() = IDStavke_Rec{};
             IDS().DOKUMENTID = int32_t(doc);
             ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
             GLOBALREQUEST = vrt::INSERT_RECORD;
             forms().F_ID_Stavke();
         },
         [this](const QString& typed) {
             return rows("SELECT COUNT(*) FROM IDStavke WHERE KOLICINA_DECIMAL = '" + typed.toStdString() + "'") - itemsBefore;
         }},
        {"F_Accounts", "?ACC:NAZIV", insert([] { mailpeople::F_Accounts(); }), count("Accounts", "NAZIV")},
        {"W_Postavke", "?COMPANYNAME", [this] { forms().W_Postavke(); },
         [this](const QString& typed) { return int(m_folder->read("Standard.ini").count(typed.toUtf8())); }},
        {"F_LinkOdgoda", "MN:ODGODA", [&delay] { delay = panes::F_LinkOdgoda(0, nullptr).value_or(-1); },
         [&delay](const QString& typed) { return int(delay == typed.toInt()); }},
    };
    notesBefore = rows("SELECT COUNT(*) FROM \"Notes\" WHERE \"KONTAKTID\" = 7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        testsupport::presenter().clear();
        // Letters where a name goes, digits where a number does.
        const bool number = QByteArray(c.firstField).contains("ODGODA") || QByteArray(c.firstField).contains("KONTAKTID")
                            || QByteArray(c.firstField).contains("KOLICINA");
        const QString typed = number ? QStringLiteral("7") : QStringLiteral("Klavijatura") + QString::number(&c - cases.data());
        bool driven = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            // A form without a name of its own goes by its title.
            if (d.objectName() != QLatin1String(c.form) && !(d.objectName().isEmpty() && d.windowTitle() == QString::fromUtf8(c.form)))
                return pickFirst(d);
            driven = true;
            showActive(d);
            // What the form itself asks for as it opens comes first.
            QApplication::processEvents();
            EXPECT_EQ(nameOf(focused()).section(QLatin1Char('/'), 0, 0), QLatin1String(c.firstField)) << nameOf(focused()).toStdString();
            QWidget* first = focused();
            if (!first)
                return QDialog::Rejected;
            QTest::keyClicks(first, typed);
            QAbstractButton* ok = vrt::FormKeys::okButton(d);
            EXPECT_NE(ok, nullptr);
            // Round the window both ways: every control, OK and Cancel among them.
            const QSet<QWidget*> all = stops(d);
            EXPECT_EQ(names(walkRound(false)), names(all));
            EXPECT_EQ(focused(), first) << nameOf(focused()).toStdString();
            EXPECT_EQ(names(walkRound(true)), names(all));
            EXPECT_EQ(focused(), first) << nameOf(focused()).toStdString();
            // Tab alone to OK, and Enter there.
            for (int i = 0; i < 200 && focused() != ok; ++i)
                press(Qt::Key_Tab);
            EXPECT_EQ(focused(), ok) << nameOf(focused()).toStdString();
            press(Qt::Key_Return);
            waitFor([&] { return !d.isVisible(); }, 2000);
            if (d.isVisible()) {
                ADD_FAILURE() << "the form stayed open: " << testsupport::presenter().texts().join('|').toStdString()
                              << " focus " << nameOf(focused()).toStdString();
                d.reject();
            }
            return d.result();
        });
        c.open();
        QApplication::processEvents();
        EXPECT_TRUE(driven);
        EXPECT_EQ(c.saved(typed), 1) << typed.toStdString();
    }
}

// A multi-line field takes Enter as a new line but passes Tab on; Ctrl+Enter saves from it,
// and Esc closes the form without saving.
TEST_F(KeyboardForms, CtrlEnterSavesFromAMultiLineFieldAndEscCancels)
{
    struct Case {
        const char* form;
        const char* multiLine;
        std::function<void()> open;
        const char* table;
        const char* column;
    };
    const std::vector<Case> cases = {
        {"F_Contact", "?CON:NAPOMENA", [this] { forms().F_Contact(); }, "CON_Contacts", "PREZIME"},
        {"F_Zadaci", "BODY", [this] { forms().F_Zadaci(0, 0, 0, std::nullopt, {}); }, "CAL_CalendarEvents", "SUBJECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        for (const bool save : {true, false}) {
            const QString typed = QStringLiteral("Precac") + (save ? QStringLiteral("Spremi") : QStringLiteral("Odustani")) + c.form;
            QString lines;
            testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
                if (d.objectName() != QLatin1String(c.form))
                    return pickFirst(d);
                showActive(d);
                QTest::keyClicks(focused(), typed);
                for (int i = 0; i < 200 && focused()->objectName() != QLatin1String(c.multiLine); ++i)
                    press(Qt::Key_Tab);
                auto* text = qobject_cast<QPlainTextEdit*>(focused());
                EXPECT_NE(text, nullptr) << nameOf(focused()).toStdString();
                if (!text)
                    return QDialog::Rejected;
                QTest::keyClicks(text, QStringLiteral("prvi"));
                press(Qt::Key_Return);
                QTest::keyClicks(text, QStringLiteral("drugi"));
                press(Qt::Key_Tab);
                EXPECT_NE(focused(), text) << "Tab goes on";
                press(Qt::Key_Backtab);
                EXPECT_EQ(focused(), text) << "and Shift+Tab comes back";
                lines = text->toPlainText();
                if (save)
                    press(Qt::Key_Return, Qt::ControlModifier);
                else
                    press(Qt::Key_Escape);
                waitFor([&] { return !d.isVisible(); }, 2000);
                EXPECT_FALSE(d.isVisible());
                return d.result();
            });
            GLOBALREQUEST = vrt::INSERT_RECORD;
            c.open();
            QApplication::processEvents();
            EXPECT_EQ(lines, QStringLiteral("prvi\ndrugi"));
            EXPECT_EQ(rows(std::string("SELECT COUNT(*) FROM \"") + c.table + "\" WHERE \"" + c.column + "\" = '" + typed.toStdString() + "'"),
                      save ? 1 : 0);
        }
    }
}

// The pickers a new item and a new document open as they open, run as the program runs them:
// the picker has the keyboard (Esc closes it), also when the window system hands the form the
// keyboard after the picker has shown, and then the form has it (Esc closes it too).
TEST_F(KeyboardForms, APickerOpenedAsAFormOpensHasTheKeyboard)
{
    struct Case {
        const char* form;
        std::function<void()> open;
    };
    const long doc = std::stol(query("SELECT MIN(ID) FROM IDokumenti").at(0));
    const std::vector<Case> cases = {
        {"F_ID_Stavke", [this, doc] {
             Access(Tbl::IDokumenti).clearBuffer();
             ID().ID = int32_t(doc);
             ASSERT_EQ(Access(Tbl::IDokumenti).TryFetch(0), 0);
             IDS() = IDStavke_Rec{};
             IDS().DOKUMENTID = int32_t(doc);
             ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
             GLOBALREQUEST = vrt::INSERT_RECORD;
             forms().F_ID_Stavke();
         }},
        {"F_ID_Dokumenti", [this] {
             GLOBALREQUEST = vrt::INSERT_RECORD;
             forms().F_ID_Dokumenti(std::nullopt);
         }},
    };
    testsupport::ScopedDialogRunner real({});
    window->activateWindow();
    for (const Case& c : cases) {
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(std::string(c.form) + " " + std::to_string(run));
            ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == window->window()->windowHandle(); }));
            const auto named = [](const QString& name) -> QWidget* {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == name && w->isVisible())
                        return w;
                return nullptr;
            };
            // A picker: a window over the form, its own name.
            const auto picker = [&]() -> QWidget* {
                QWidget* form = named(QString::fromLatin1(c.form));
                QWidget* top = QApplication::activeModalWidget();
                return form && top && top != form && top->isVisible() ? top : nullptr;
            };
            int pickers = 0;
            bool late = false;
            testsupport::User user;
            // As many pickers as the form opens: each closed by Esc, the form focused late once.
            for (int i = 0; i < 2; ++i) {
                user.waitUntil([&] { return (picker() && QGuiApplication::focusWindow() == picker()->windowHandle()) || (named(QString::fromLatin1(c.form)) && !picker() && pickers > 0); });
                user.act([&] {
                    if (!picker())
                        return;
                    ++pickers;
                    if (!std::exchange(late, true))
                        named(QString::fromLatin1(c.form))->activateWindow();
                });
                user.waitUntil([&] { return !picker() || QGuiApplication::focusWindow() == picker()->windowHandle(); });
                user.act([&] {
                    if (picker())
                        testsupport::User::key(Qt::Key_Escape, {});
                });
            }
            user.waitUntil([&] { return named(QString::fromLatin1(c.form)) && !picker() && QGuiApplication::focusWindow() == named(QString::fromLatin1(c.form))->windowHandle(); });
            user.press(Qt::Key_Escape);
            user.start();
            c.open();
            ASSERT_FALSE(user.stuck()) << "the keys went nowhere";
            EXPECT_GE(pickers, 1);
            EXPECT_EQ(named(QString::fromLatin1(c.form)), nullptr);
        }
    }
}

// Up and Down on the closed "Način plaćanja" list step through the methods and the keyboard
// stays there; a method chosen from the open list moves on to "Način otpreme:".
TEST_F(KeyboardForms, ArrowKeysChooseWithinADropListAndStayThere)
{
    bool finance = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (d.objectName() != QLatin1String("F_ID_Dokumenti"))
            return pickFirst(d);
        showActive(d);
        auto* method = d.findChild<QComboBox*>(QStringLiteral("?L:NP"));
        auto* box = d.findChild<QAbstractButton*>(QStringLiteral("?ID:UKLJUCIFIN"));
        EXPECT_TRUE(method && box);
        if (!method || !box)
            return QDialog::Rejected;
        method->setFocus();
        finance = box->isChecked();
        for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
            const int before = method->currentIndex();
            press(k);
            EXPECT_EQ(focused(), method) << nameOf(focused()).toStdString();
            EXPECT_EQ(method->currentIndex(), before + (k == Qt::Key_Down ? 1 : -1));
        }
        press(Qt::Key_Space); // opens the list
        EXPECT_TRUE(waitFor([&] { return method->view()->isVisible(); }));
        QTest::keyClick(method->view(), Qt::Key_Down);
        QTest::keyClick(method->view(), Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !method->view()->isVisible(); }));
        EXPECT_EQ(nameOf(focused()).section(QLatin1Char('/'), 0, 0), QLatin1String("?ID:NACINOTPREME"));
        EXPECT_EQ(box->isChecked(), finance);
        d.reject();
        return d.result();
    });
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Dokumenti(std::nullopt);
}

// A new account typed in one go, as a user who knows the fields does it: Tab from "Standardni
// račun" goes to the shown page's first field and on through both pages, so every value lands
// in its own field and the saved account holds what was typed. The page tabs are left to
// Ctrl+Tab / Ctrl+PgDn, and a character no control takes is refused with a sign.
TEST_F(KeyboardForms, AnAccountTypedThroughBothPagesIsSavedAsTyped)
{
    // What is typed, field by field, after each Tab; "" is a check box Space ticks.
    const std::vector<std::pair<const char*, const char*>> typed = {
        {"?ACC:NAZIV", "Tipkovnica"}, {"?ACC:IMEPREZIME", "Ana Horvat"}, {"?ACC:EMAIL", "ana@primjer.hr"},
        {"?ACC:DEFAULT", ""}, {"?ACC:POPHOSTNAME", "pop.primjer.hr"}, {"?ACC:POPUSERNAME", "ana"},
        {"?ACC:POPPASSWORD", "tajna"}, {"?ACC:POPPORT", "995"}, {"?ACC:POPSSL", ""},
        {"?ACC:SMTPHOST", "smtp.primjer.hr"}, {"?ACC:SMTPUSERNAME", "ana.s"}, {"?ACC:SMTPPASSWORD", "21161"},
        {"?ACC:SMTPPORT", "587"}};
    bool driven = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (d.objectName() != QLatin1String("F_Accounts"))
            return pickFirst(d);
        driven = true;
        showActive(d);
        QApplication::processEvents();
        auto* pages = d.findChild<QTabWidget*>(QStringLiteral("?SHEET1"));
        EXPECT_NE(pages, nullptr);
        if (!pages)
            return QDialog::Rejected;
        for (const auto& [field, text] : typed) {
            if (&field != &typed.front().first)
                press(Qt::Key_Tab);
            EXPECT_EQ(nameOf(focused()).section(QLatin1Char('/'), 0, 0), QLatin1String(field));
            if (*text)
                QTest::keyClicks(focused(), QString::fromUtf8(text));
            else
                press(Qt::Key_Space);
            const QString name = QString::fromLatin1(field);
            if (name.startsWith(QLatin1String("?ACC:POP")) || name.startsWith(QLatin1String("?ACC:SMTP"))) {
                EXPECT_EQ(pages->currentIndex(), name.startsWith(QLatin1String("?ACC:POP")) ? 0 : 1) << field << ": its page comes to the front";
            }
        }
        // Ctrl+Tab and Ctrl+PgDn choose the other page and leave the keyboard on a field of it.
        for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_PageDown}) {
            const int before = pages->currentIndex();
            press(k, Qt::ControlModifier);
            EXPECT_NE(pages->currentIndex(), before) << k;
            EXPECT_TRUE(pages->currentWidget()->isAncestorOf(focused())) << nameOf(focused()).toStdString();
        }
        // A letter typed on a button no control takes is not lost without a sign.
        QAbstractButton* ok = vrt::FormKeys::okButton(d);
        EXPECT_NE(ok, nullptr);
        if (!ok)
            return QDialog::Rejected;
        ok->setFocus(Qt::TabFocusReason);
        press(Qt::Key_X);
        auto* sign = d.findChild<QWidget*>(QStringLiteral("?REFUSED"));
        EXPECT_TRUE(sign && sign->isVisible()) << "no sign of the refused key";
        press(Qt::Key_Return);
        waitFor([&] { return !d.isVisible(); }, 2000);
        EXPECT_FALSE(d.isVisible()) << testsupport::presenter().texts().join('|').toStdString();
        return d.result();
    });
    GLOBALREQUEST = vrt::INSERT_RECORD;
    mailpeople::F_Accounts();
    QApplication::processEvents();
    EXPECT_TRUE(driven);
    std::string columns;
    for (const char* c : {"NAZIV", "IMEPREZIME", "EMAIL", "DEFAULT", "POPHOSTNAME", "POPUSERNAME", "POPPASSWORD", "POPPORT",
                          "POPSSL", "SMTPHOST", "SMTPUSERNAME", "SMTPPASSWORD", "SMTPPORT", "SMTPSSL"})
        columns += (columns.empty() ? "" : " || '|' || ") + std::string("IFNULL(\"") + c + "\", '')";
    EXPECT_EQ(query("SELECT " + columns + " FROM Accounts WHERE NAZIV = 'Tipkovnica'"),
              std::vector<std::string>{"Tipkovnica|Ana Horvat|ana@primjer.hr|1|pop.primjer.hr|ana|tajna|995|1|smtp.primjer.hr|ana.s|21161|587|0"});
}

// Enter on one of the account form's check boxes moves on as it does from the fields: the form
// stays open, the box keeps its state, and nothing is saved before OK.
TEST_F(KeyboardForms, EnterOnTheAccountFormsCheckBoxesMovesOn)
{
    bool driven = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (d.objectName() != QLatin1String("F_Accounts"))
            return pickFirst(d);
        driven = true;
        showActive(d);
        QApplication::processEvents();
        for (const char* name : {"?ACC:DEFAULT", "?ACC:POPSSL"}) {
            auto* box = d.findChild<QCheckBox*>(QLatin1String(name));
            EXPECT_NE(box, nullptr) << name;
            if (!box)
                continue;
            box->setFocus(Qt::TabFocusReason);
            const bool ticked = box->isChecked();
            for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
                box->setFocus(Qt::TabFocusReason);
                press(k, k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                QApplication::processEvents();
                EXPECT_TRUE(d.isVisible()) << name << ": the form stays open";
                EXPECT_NE(focused(), box) << name << ": Enter moves on";
                EXPECT_EQ(box->isChecked(), ticked) << name;
            }
        }
        d.reject();
        return QDialog::Rejected;
    });
    const int before = rows("SELECT COUNT(*) FROM Accounts");
    GLOBALREQUEST = vrt::INSERT_RECORD;
    mailpeople::F_Accounts();
    QApplication::processEvents();
    EXPECT_TRUE(driven);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Accounts"), before);
}

namespace {

// Where `w` stands in `d`.
QRect placeIn(const QWidget* w, const QDialog& d) { return QRect(w->mapTo(&d, QPoint(0, 0)), w->size()); }

// Whether `b` comes after `a` as the window reads: on a lower line, or on the same line further
// right.
bool readsAfter(const QWidget* a, const QWidget* b, const QDialog& d)
{
    const QRect ra = placeIn(a, d), rb = placeIn(b, d);
    const bool sameLine = rb.top() < ra.bottom() && ra.top() < rb.bottom();
    return sameLine ? rb.left() > ra.left() : rb.top() > ra.top();
}

} // namespace

// Tab walks a form as it reads, line by line and each line left to right, and OK stands left
// of "Prekid" in the invoice form as in the others. The contact picker goes from its groups to
// their contacts before any button.
TEST_F(KeyboardForms, TabFollowsTheScreenAndOkStandsLeftOfPrekid)
{
    struct Case {
        const char* form;
        bool readingOrder; // the whole round follows the screen
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"F_PASS_Password", true, [this] {
             GLOBALREQUEST = vrt::INSERT_RECORD;
             forms().F_PASS_Password();
         }},
        {"F_ID_Dokumenti", false, [this] {
             GLOBALREQUEST = vrt::INSERT_RECORD;
             forms().F_ID_Dokumenti(std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        bool driven = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            if (d.objectName() != QLatin1String(c.form))
                return pickFirst(d);
            driven = true;
            showActive(d);
            QApplication::processEvents();
            QWidget* first = focused();
            if (!first)
                return QDialog::Rejected;
            QStringList out;
            QWidget* from = first;
            for (int i = 0; i < 200; ++i) {
                press(Qt::Key_Tab);
                QWidget* to = focused();
                if (!to || to == first)
                    break;
                if (c.readingOrder && !readsAfter(from, to, d))
                    out << nameOf(from) + QStringLiteral(" -> ") + nameOf(to);
                from = to;
            }
            // Once round: the one step back up is from the last control to the first.
            EXPECT_LE(out.size(), 1) << "Tab went against the screen: " << out.join(QStringLiteral(", ")).toStdString();
            QAbstractButton* ok = vrt::FormKeys::okButton(d);
            QAbstractButton* cancel = nullptr;
            for (auto* b : d.findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QLatin1String("Prekid"))
                    cancel = b;
            EXPECT_TRUE(ok && cancel);
            if (!ok || !cancel)
                return QDialog::Rejected;
            EXPECT_LT(placeIn(ok, d).left(), placeIn(cancel, d).left()) << "OK left of Prekid";
            ok->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), cancel) << nameOf(focused()).toStdString();
            d.reject();
            return QDialog::Rejected;
        });
        c.open();
        QApplication::processEvents();
        EXPECT_TRUE(driven);
    }

    // The partner picker opens on its groups; Tab then goes to the contacts.
    bool picked = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        picked = true;
        showActive(d);
        QApplication::processEvents();
        EXPECT_TRUE(qobject_cast<QAbstractItemView*>(focused())) << nameOf(focused()).toStdString();
        press(Qt::Key_Tab);
        EXPECT_EQ(nameOf(focused()).section(QLatin1Char('/'), 0, 0), QStringLiteral("?LIST"));
        d.reject();
        return QDialog::Rejected;
    });
    mailpeople::pickContact(window.get(), 0);
    EXPECT_TRUE(picked);
}
