// Every window the organiser opens, in Croatian and in English, whatever the system's locale:
// its pages, the forms and lists its commands open, their messages, reports and file dialogs.
// A shown text of the other language fails, as the shipped translation table tells them apart.
#include <gtest/gtest.h>

#include "controls/Controls.h"
#include "data/Globals.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/common/QtTexts.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/Commands.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/Notify.h"
#include "runtime/Report.h"
#include "runtime/WindowManager.h"
#include "services/Quilvo.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>

using namespace organiser;
using testsupport::presenter;
using testsupport::waitFor;

namespace {

constexpr int Croatian = 1;
constexpr int English = 2;

// One shown text and where it was seen.
struct Shown {
    QString where;
    QString text;
    bool stored = false; // a record's value the program names (a standard root): judged by the table only
};

// Tells the program's two languages apart by the shipped table: in English a Croatian source
// text whose translation differs from it; in Croatian an English translation that is no
// Croatian text, or one of Qt's own English words.
class LanguageJudge {
public:
    LanguageJudge()
    {
        for (const auto& [source, english] : testsupport::shippedEnglish()) {
            m_english[source] = english.toUpper();
            m_sources.insert(source);
            if (!english.trimmed().isEmpty())
                for (const QString& part : english.split(QLatin1Char('|')))
                    m_translations.insert(clean(part).toUpper());
        }
    }
    static QString clean(QString t)
    {
        t.remove(QStringLiteral("[+]")).remove(QStringLiteral("[-]")).remove(QLatin1Char('&'));
        return t.section(QLatin1Char('\t'), 0, 0).trimmed();
    }
    bool foreign(const QString& shown, int language, bool stored = false) const
    {
        const QString text = clean(shown);
        if (text.isEmpty())
            return false;
        const QString key = text.toUpper();
        if (language == English && !stored) {
            static const QString letters = QStringLiteral("čćžšđČĆŽŠĐ");
            for (QChar c : text)
                if (letters.contains(c))
                    return true;
        }
        if (language == English) {
            const auto row = m_english.find(key);
            return row != m_english.end() && !row->second.trimmed().isEmpty() && row->second != key;
        }
        static const std::set<QString> qtWords = {"YES", "NO", "CANCEL", "CLOSE", "OPEN", "SAVE", "APPLY", "LOOK IN:",
                                                  "FILE NAME:", "FILES OF TYPE:", "SELECT ALL", "COPY", "PASTE",
                                                  "CUT", "UNDO", "REDO", "DELETE", "BACK", "FORWARD"};
        if (qtWords.count(key))
            return true;
        // Qt's own English that the program shows in Croatian.
        for (const QString& qt : {shown.trimmed(), text}) {
            const QByteArray raw = qt.toUtf8();
            if (std::strcmp(VelmoraDll::qtText(raw.constData(), Croatian), raw.constData()) != 0)
                return true;
        }
        return !m_sources.count(key) && m_translations.count(key);
    }

private:
    std::map<QString, QString> m_english; // source, upper case -> English, upper case
    std::set<QString> m_sources;
    std::set<QString> m_translations;
};

// Every text a window shows of its own: title, labels, buttons, group boxes, tabs, column
// headings, combo entries, menus and tool tips. What the user typed or the records hold
// (entries, lists' cells, text editors) is data, not the program's language.
void collect(QWidget& window, const QString& name, std::vector<Shown>& out, const QWidget* data = nullptr)
{
    const auto add = [&](const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty())
            out.push_back({name + QStringLiteral(" / ") + what, text});
    };
    add(QStringLiteral("title"), window.windowTitle());
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
        if (data && (w == data || data->isAncestorOf(w)))
            continue;
        const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        add(id + QStringLiteral(" tip"), w->toolTip());
        // A label that shows a record's value (the task's partner) is data as well.
        if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::RichText && id != QLatin1String("KONTAKT"))
            add(id, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(id, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(id, g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                add(id + QStringLiteral(" tab"), t->tabText(i));
                add(id + QStringLiteral(" tab tip"), t->tabToolTip(i));
            }
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                add(id + QStringLiteral(" entry"), c->itemText(i));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            add(id + QStringLiteral(" placeholder"), e->placeholderText());
        // The roots of a tree are the program's own where it names them (standard folders and
        // categories); the records below are the user's.
        if (auto* tree = qobject_cast<QTreeView*>(w); tree && tree->model())
            for (int r = 0; r < tree->model()->rowCount(); ++r)
                out.push_back({name + QStringLiteral(" / ") + id + QStringLiteral(" root"),
                               tree->model()->index(r, 0).data().toString(), true});
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->orientation() == Qt::Horizontal && h->model())
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i) && h->sectionSize(i) > 0)
                    add(id + QStringLiteral(" heading"), h->model()->headerData(i, Qt::Horizontal).toString());
        for (QAction* a : w->actions()) {
            add(id + QStringLiteral(" action"), a->text());
            add(id + QStringLiteral(" action tip"), a->toolTip() == QString(a->text()).remove(QLatin1Char('&')) ? QString() : a->toolTip());
            if (QMenu* m = a->menu())
                for (QAction* sub : m->actions())
                    add(id + QStringLiteral(" menu"), sub->text());
        }
    }
}

class WindowLanguage : public AssembledOrganiserTest, public ::testing::WithParamInterface<int> {
public: // the table's rows drive the window through these
    void open() { openWindow(); }
    void command(int code)
    {
        window->manager().takeNotify(1, code);
        ASSERT_TRUE(waitFor([&] { return window->pendingCommand() == 0; })) << code;
        QApplication::processEvents();
    }
};

// The buttons of `window` whose caption is wider than the room the button gives it, at the
// program's font and under its skin: a caption cut short ("Izmjen") reads as another word.
void collectCut(QWidget& window, const QString& name, QStringList& out)
{
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        if (b->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const int caption = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + icon;
        if (caption > room.width())
            out << QStringLiteral("%1 / %2: \"%3\" needs %4 of %5").arg(name, b->objectName(), b->text()).arg(caption).arg(room.width());
    }
}

// What one row of the table opens.
struct Opening {
    const char* what;
    std::function<void(WindowLanguage&)> open;
    const char* shows = nullptr;         // what it shows above the organiser: a window's class, "message", "file", "report"
    std::vector<const char*> press = {}; // buttons pressed in the first form, each opening its own window
};

} // namespace

TEST_P(WindowLanguage, EveryWindowSpeaksTheProgramsLanguage)
{
    const int language = GetParam();
    const testsupport::ScopedShippedLanguage programLanguage(language);
    ASSERT_EQ(VelmoraDll::languageForQt(), language);
    const LanguageJudge judge;

    std::vector<Shown> shown;
    QStringList cut; // buttons too narrow for their captions
    QString current; // the row being opened
    int depth = 0;
    const std::vector<const char*>* pressing = nullptr;
    QStringList nested; // what to press in the window the button pressed one level up opened
    const testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        ++depth;
        dialog.show();
        QApplication::processEvents();
        const QString name = current + QStringLiteral(" > ") + QString::fromLatin1(dialog.metaObject()->className());
        collect(dialog, name, shown);
        collectCut(dialog, name, cut);
        const auto press = [&](const QString& button) {
            auto* b = dialog.findChild<QAbstractButton*>(button);
            EXPECT_NE(b, nullptr) << name.toStdString() << ": no button " << button.toStdString();
            if (b && b->isEnabled())
                b->click();
            QApplication::processEvents();
        };
        if (depth == 1 && pressing) {
            for (const char* path : *pressing) {
                // "?A>?B": ?A here, then ?B in the window ?A opens.
                QStringList steps = QString::fromLatin1(path).split(QLatin1Char('>'));
                const QString first = steps.takeFirst();
                nested = steps;
                press(first);
                nested.clear();
            }
        } else if (depth > 1 && !nested.isEmpty()) {
            press(nested.takeFirst());
        }
        dialog.hide();
        --depth;
        return int(QDialog::Rejected);
    });
    const testsupport::ScopedHook<vrt::Report::PreviewRunner> preview(&vrt::Report::setPreviewRunner, [&](vrt::Report& r) {
        for (const QString& t : r.pageTexts(0))
            shown.push_back({current + QStringLiteral(" > report"), t, true}); // headings among the records' texts
        return false;
    });

    open();
    const auto page = [](int n) { return [n](WindowLanguage& t) { t.showPage(n); }; };
    const auto ribbon = [](int page, int code) {
        return [page, code](WindowLanguage& t) {
            t.showPage(page);
            t.command(code);
        };
    };
    const auto entry = [](int page, Popup menu, const char* source) {
        return [page, menu, source](WindowLanguage& t) {
            t.showPage(page);
            const QString text = VelmoraDll::translator().QVSTR(QString::fromUtf8(source));
            EXPECT_TRUE(chooseEntry(t.panes->menus().menu(menu), text)) << source;
            QApplication::processEvents();
        };
    };
    using namespace organiser::cmd;
    const std::vector<Opening> windows = {
        {"organiser page", page(1)},
        {"mail page", page(2)},
        {"tasks page", page(3)},
        {"calendar page", page(4)},
        {"planning page", page(5)},
        {"finance page", page(6)},
        {"security page", page(7)},
        {"address book page", page(8)},
        {"new task", ribbon(1, NewTask), "TaskForm"},
        {"new product", ribbon(1, NewProduct), "UpdateDialog"},
        {"new password", ribbon(1, NewPassword), "UpdateDialog"},
        {"new note",
         [](WindowLanguage& t) {
             t.showPage(1);
             t.window->manager().run(15, 1);
         },
         "UpdateDialog"},
        {"settings", ribbon(1, ProgramSettings), "QDialog"},
        {"mail accounts and an account with its signature", ribbon(1, MailAccounts), "AccountsWindow", {"?INSERT"}},
        {"backup", ribbon(1, Archive), "QDialog"},
        {"new contact", ribbon(1, NewContact), "ContactForm"},
        {"new income", ribbon(1, NewIncome), "UpdateDialog"},
        {"new expense", ribbon(1, NewExpense), "UpdateDialog"},
        {"new incoming document, its pickers and the contacts' query", ribbon(1, NewIncomingDocument), "QueryWizard",
         {"?CALLLOOKUP>?QUERY", "?CALLLOOKUP:2"}},
        {"new outgoing document, its pickers and an item", ribbon(1, NewOutgoingDocument), "ContactsBrowse",
         {"?CALLLOOKUP", "?CALLLOOKUP:2", "?INSERT>?CALLLOOKUP"}},
        {"mail report", ribbon(2, MailPrint), "report"},
        {"new mail folder", entry(2, Popup::MailFolders, "Novi poddirektorij"), "UpdateDialog"},
        {"task category", ribbon(3, TaskCategoryInsert), "QDialog"},
        {"task and its categories", ribbon(3, TaskInsert), "TaskForm", {"CALLLOOKUP2"}},
        {"calendar print", ribbon(4, CalendarPrint), "QPrintPreviewDialog"},
        {"plan open", ribbon(5, PlanOpen), "file dialog"},
        {"plan save as", ribbon(5, PlanSaveAs), "file dialog"},
        {"question about a changed plan",
         [](WindowLanguage& t) {
             t.showPage(5);
             t.command(PlanAddActivity);
             t.command(PlanNew);
         },
         "message"},
        {"finance category", entry(6, Popup::FinanceCategories, "Unos poddirektorija"), "UpdateDialog"},
        {"finance print", ribbon(6, FinancePrint), "report"},
        {"password category", ribbon(7, PasswordCategoryInsert), "UpdateDialog"},
        {"password", ribbon(7, PasswordInsert), "UpdateDialog"},
        {"contact group", ribbon(8, ContactGroupInsert), "UpdateDialog"},
        {"contact", ribbon(8, ContactInsert), "ContactForm"},
        {"contact change", ribbon(8, ContactChange), "ContactForm"},
        {"contact delete", ribbon(8, ContactDelete), "ContactForm"},
        {"contact task", ribbon(8, ContactTaskInsert), "TaskForm"},
        {"contact incoming document", ribbon(8, ContactIncomingInsert), "QDialog"},
        {"contact outgoing document", ribbon(8, ContactOutgoingInsert), "QDialog"},
    };
    std::set<QString> seen;
    for (const Opening& w : windows) {
        SCOPED_TRACE(w.what);
        current = QString::fromUtf8(w.what);
        pressing = &w.press;
        presenter().clear();
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        w.open(*this);
        // The mail header shows the selected mail's own words.
        collect(*window, current, shown, qobject_cast<QWidget*>(window->hosted().headerPanel));
        collectCut(*window, current, cut);
        for (const auto& call : presenter().calls()) {
            shown.push_back({current + QStringLiteral(" > ") + call.kind, call.text});
            if (call.kind == QLatin1String("message"))
                shown.push_back({current + QStringLiteral(" > message caption"), call.caption});
            if (call.kind != QLatin1String("file"))
                continue;
            // Qt's own file dialog, as the program shows it, with the program's title and types.
            const QStringList parts = call.filter.split(QLatin1Char('|'));
            QStringList types;
            for (int i = 0; i + 1 < parts.size(); i += 2)
                types << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
            QFileDialog files(nullptr, call.text, QDir::tempPath(), types.join(QStringLiteral(";;")));
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.setAcceptMode(call.buttons & vrt::FILE_SAVE ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            files.show();
            QApplication::processEvents();
            collect(files, current + QStringLiteral(" > file dialog"), shown);
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && !qobject_cast<QMenu*>(top)) {
                collect(*top, current + QStringLiteral(" > ") + QString::fromLatin1(top->metaObject()->className()), shown);
                collectCut(*top, current + QStringLiteral(" > ") + QString::fromLatin1(top->metaObject()->className()), cut);
                top->close();
            }
        pressing = nullptr;
        if (w.shows) {
            const QString above = current + QStringLiteral(" > ");
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
                return s.where.startsWith(above) && s.where.contains(QString::fromUtf8(w.shows));
            })) << "nothing of " << w.shows << " was shown";
        }
    }
    // The plan's file dialogs are titled "Open" and "Save" in every language.
    const auto planTitle = [](const Shown& s) {
        return (s.where.startsWith(QStringLiteral("plan open > file")) && s.text == QStringLiteral("Open"))
               || (s.where.startsWith(QStringLiteral("plan save as > file")) && s.text == QStringLiteral("Save"));
    };
    QStringList wrong;
    for (const Shown& s : shown) {
        seen.insert(LanguageJudge::clean(s.text));
        if (judge.foreign(s.text, language, s.stored) && !planTitle(s))
            wrong << s.where + QStringLiteral(": ") + s.text;
    }
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " texts of the other language:\n" << wrong.join('\n').toStdString();
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " captions cut short:\n" << cut.join('\n').toStdString();
    // The windows did show texts of their language: the walk is not looking at nothing.
    const QStringList expected = language == Croatian ? QStringList{"Prekid", "Kontakt"} : QStringList{"Cancel", "Contact"};
    for (const QString& text : expected)
        EXPECT_EQ(seen.count(text), 1u) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLanguage, ::testing::Values(Croatian, English),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == Croatian ? "Croatian" : "English");
                         });

// Texts composed of parts are translated part by part: the table knows no whole sentence with
// a file's name in it. Stored names of the standard finance roots are shown in the language.
TEST(ComposedTexts, FollowTheProgramsLanguage)
{
    VelmoraDll::load();
    const struct {
        int language;
        const char* notSaved;
        const char* other;
        const char* expenses;
    } cases[] = {
        {Croatian, "Datoteka plan.xml nije spremljena: Na disku nema dovoljno mjesta.", "Greška pri pisanju (", "Troškovi"},
        {English, "File plan.xml was not saved: There is not enough space on the disk.", "Writing failed (", "Expenses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const testsupport::ScopedShippedLanguage language(c.language);
        EXPECT_EQ(vrt::notSavedText(QStringLiteral("/tmp/x/plan.xml"), vrt::fileErrorText(ENOSPC)), QString::fromUtf8(c.notSaved));
        EXPECT_TRUE(vrt::fileErrorText(ENOTSUP).startsWith(QString::fromUtf8(c.other))) << vrt::fileErrorText(ENOTSUP).toStdString();
        // What the message hook shows of it is the same text.
        presenter().clear();
        vrt::message(vrt::notSavedText(QStringLiteral("a.txt"), vrt::fileErrorText(EACCES)));
        ASSERT_EQ(presenter().calls().size(), 1u);
        EXPECT_EQ(presenter().calls()[0].text, vrt::notSavedText(QStringLiteral("a.txt"), vrt::fileErrorText(EACCES)));
        for (const char* stored : {"Rashodi", "RASHODI", "Troškovi", "TROŠKOVI", "Expenses"})
            EXPECT_EQ(VelmoraDll::standardRootName(QString::fromUtf8(stored), VelmoraDll::translator()),
                      QString::fromUtf8(c.expenses))
                << stored;
        EXPECT_EQ(VelmoraDll::standardRootName(QStringLiteral("Putovanja"), VelmoraDll::translator()), QStringLiteral("Putovanja"));
    }
}
