// Qt's own windows (message boxes, button boxes, file dialogs, the editing menu of an entry)
// in the program's language, whatever the system's locale; dates and numbers likewise.
#include <gtest/gtest.h>

#include "procedures/common/QtTexts.h"
#include "runtime/FileDialog.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

namespace {

// Every text a window shows: its title, labels, buttons, the entries of its lists.
std::set<QString> shownTexts(QWidget& w)
{
    std::set<QString> out;
    // Strips mnemonic ampersands and trims before storing, so "&Yes" and " Yes " both count as
    // "Yes", and a text left blank after trimming is skipped.
    const auto add = [&out](QString t) {
        t.remove(QLatin1Char('&'));
        if (!t.trimmed().isEmpty())
            out.insert(t.trimmed());
    };
    add(w.windowTitle());
    // Only widgets visible to the window count, so the parts a dialog keeps hidden add no texts.
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisibleTo(&w))
            add(l->text());
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&w))
            add(b->text());
    for (QComboBox* c : w.findChildren<QComboBox*>())
        if (c->isVisibleTo(&w))
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
    // Menus count even when not shown, and each action's text is cut at the tab so the shortcut
    // after it is dropped: "Cu&t\tCtrl+X" becomes "Cut".
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            add(a->text().section(QLatin1Char('\t'), 0, 0));
    return out;
}

// The texts of the other language: Qt's English where Croatian is shown, the Croatian of the
// same texts where English is.
std::set<QString> otherLanguage(int language)
{
    // Qt's English source texts; their Croatian comes from qtText with language 1.
    static const char* const english[] = {"&Yes", "&No", "Cancel", "Close", "Look in:", "File &name:", "Files of type:",
                                          "&Save", "&Open", "Save As", "Back", "Create New Folder", "List View",
                                          "Detail View", "Cu&t", "&Copy", "&Paste", "Select All", "End program", "Go on"};
    std::set<QString> out;
    for (const char* e : english) {
        QString hr = QString::fromUtf8(VelmoraDll::qtText(e, 1));
        QString en = QString::fromUtf8(e);
        hr.remove(QLatin1Char('&'));
        en.remove(QLatin1Char('&'));
        // A text whose Croatian equals its English is left out, since seeing it proves nothing
        // about the language. For language 1 the English text is the wrong one, for any other the
        // Croatian.
        if (hr != en)
            out.insert(language == 1 ? en : hr);
    }
    return out;
}

} // namespace

TEST(QtTexts, QtsOwnWindowsSpeakTheProgramsLanguage)
{
    // Held for the whole test, around the changes of language made below.
    const testsupport::ScopedProgramLanguage programLanguage;
    // One row per window: how it is made.
    const struct {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
    } windows[] = {
        {"message box asking Yes, No or Cancel",
         [] {
             auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Info"), QStringLiteral("?"));
             box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"the stop window's buttons",
         [] {
             auto box = std::make_unique<QMessageBox>();
             // Translated in the QtPresenter context, so the stop window's own buttons are checked
             // in both languages like Qt's.
             box->addButton(QCoreApplication::translate("QtPresenter", "End program"), QMessageBox::DestructiveRole);
             box->addButton(QCoreApplication::translate("QtPresenter", "Go on"), QMessageBox::AcceptRole);
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"button box", [] {
             auto w = std::make_unique<QWidget>();
             // Parented to w, so it is found among w's children and goes when w is destroyed.
             new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close, w.get());
             return w;
         }},
        {"save file dialog",
         [] {
             auto d = std::make_unique<QFileDialog>(nullptr, QString(), QDir::tempPath(), QStringLiteral("XML (*.xml)"));
             // The non-native dialog is built from Qt widgets, which shownTexts can find and read.
             d->setOption(QFileDialog::DontUseNativeDialog);
             d->setAcceptMode(QFileDialog::AcceptSave);
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"open file dialog",
         [] {
             auto d = std::make_unique<QFileDialog>(nullptr, QString(), QDir::tempPath());
             d->setOption(QFileDialog::DontUseNativeDialog);
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"an entry's editing menu",
         [] {
             auto w = std::make_unique<QWidget>();
             auto* edit = new QLineEdit(QStringLiteral("tekst"), w.get());
             // The context menu is reparented to w as a popup so shownTexts finds it among w's
             // children and it is destroyed with w.
             edit->createStandardContextMenu()->setParent(w.get(), Qt::Popup);
             return w;
         }},
    };
    // Language 1 is Croatian and 2 English, as the trace line names them.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language == 1 ? "Croatian" : "English");
        // Set before any window of this round is made, so each window builds its texts in this
        // language.
        VelmoraDll::useLanguageForQt(language);
        const std::set<QString> wrong = otherLanguage(language);
        std::set<QString> seen;
        for (const auto& w : windows) {
            SCOPED_TRACE(w.what);
            std::unique_ptr<QWidget> window = w.make();
            window->show();
            // Lets the shown windows lay out and fill their lists before their texts are read.
            QApplication::processEvents();
            for (const QString& text : shownTexts(*window)) {
                seen.insert(text);
                EXPECT_EQ(wrong.count(text), 0u) << text.toStdString();
            }
        }
        // The windows did show the texts checked.
        EXPECT_EQ(seen.count(language == 1 ? QStringLiteral("Da") : QStringLiteral("Yes")), 1u);
        // "Look in:" is a file dialog's label, so finding it proves the file dialogs were read and
        // not only the boxes.
        EXPECT_EQ(seen.count(language == 1 ? QStringLiteral("Traži u:") : QStringLiteral("Look in:")), 1u);
        // Dates follow the program's language too, not the system's.
        const QString day = QLocale().toString(QDate(2026, 3, 4), QLocale::LongFormat);
        // The long date must carry the month in this language, the genitive "ožujka" in Croatian.
        EXPECT_TRUE(day.contains(language == 1 ? QStringLiteral("ožujka") : QStringLiteral("March"))) << day.toStdString();
    }
}

// The print dialog is Qt's through and through: in Croatian none of its English words remain
// (the printer's own name and the format's are names, not words).
TEST(QtTexts, ThePrintDialogSpeaksTheProgramsLanguage)
{
    const testsupport::ScopedProgramLanguage programLanguage;
    // Switches the language before building the dialog; tab titles and group box titles are added
    // here because shownTexts does not read them.
    const auto texts = [](int language) {
        VelmoraDll::useLanguageForQt(language);
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QApplication::processEvents();
        std::set<QString> out = shownTexts(dialog);
        for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                out.insert(tabs->tabText(i).remove(QLatin1Char('&')));
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
            out.insert(g->title().remove(QLatin1Char('&')));
        return out;
    };
    const std::set<QString> english = texts(2);
    const std::set<QString> croatian = texts(1);
    // More than eight English texts guard against a dialog that showed almost nothing.
    ASSERT_GT(english.size(), 8u);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    int checked = 0;
    for (const QString& text : english) {
        // Only texts with three letters in a row are words to check; anything with PDF and the
        // "OK" button are skipped as names kept the same in both languages.
        if (!word.match(text).hasMatch() || text.contains(QLatin1String("PDF")) || text == QLatin1String("OK"))
            continue;
        ++checked;
        EXPECT_EQ(croatian.count(text), 0u) << text.toStdString();
    }
    // At least six English words must have been checked, so the loop cannot pass by skipping
    // everything.
    EXPECT_GT(checked, 5);
}

// The file dialog's dates are the program's, not the system locale's month names.
TEST(QtTexts, FileDialogDatesFollowTheProgramsLanguage)
{
    const testsupport::ScopedProgramLanguage programLanguage;
    testsupport::TempFolder folder;
    // A name with a Croatian letter, so the dialog lists a non-ASCII file name as well.
    folder.write("račun.txt", "x");
    QFile f(folder.file("račun.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A December date, so an English short date would show "Dec", which the Croatian round rules
    // out below.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 12), QTime(10, 30)), QFileDevice::FileModificationTime));
    f.close();
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        VelmoraDll::useLanguageForQt(language);
        // The program's own file dialog is built, not Qt's plain one.
        const std::unique_ptr<QFileDialog> dialog = vrt::makeFileDialog(nullptr, QString(), folder.path());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        // Qt's non-native file dialog names its detail view "treeView".
        QTreeView* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QString shown;
        // The file system model fills in asynchronously, so the rows are polled until the file's
        // row shows a date; column 3 of that model is the modification date.
        ASSERT_TRUE(testsupport::waitFor([&] {
            QApplication::processEvents();
            for (int r = 0; view->model() && r < view->model()->rowCount(view->rootIndex()); ++r) {
                const QModelIndex name = view->model()->index(r, 0, view->rootIndex());
                if (name.data().toString() == QStringLiteral("račun.txt"))
                    shown = view->model()->index(r, 3, view->rootIndex()).data().toString();
            }
            return !shown.isEmpty();
        }));
        // The expected text comes from the default QLocale, which the language switch above is
        // expected to have set.
        const QString expected = QLocale().toString(QDate(2026, 12, 12), QLocale::ShortFormat);
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString() << " / " << expected.toStdString();
        // The size, type and date read whole, and all of them are in sight.
        const auto needed = [&](int c) {
            int widest = 0;
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                widest = std::max(widest, view->fontMetrics().horizontalAdvance(
                                              view->model()->index(r, c, view->rootIndex()).data().toString()));
            // Four pixels of slack over the widest text of the column.
            return widest + 4;
        };
        // Columns 1 to 3 hold size, type and date; each must be at least as wide as its widest
        // text.
        const auto whole = [&] {
            for (int c = 1; c <= 3; ++c)
                if (view->header()->sectionSize(c) < needed(c))
                    return false;
            // In sight, or the window as wide as the screen lets it be.
            return view->header()->sectionPosition(3) + needed(3) <= view->viewport()->width()
                   || dialog->width() >= dialog->screen()->availableGeometry().width() * 9 / 10;
        };
        // On failure, prints each column's width against what its texts need, and where the date
        // column ends against the viewport's width.
        EXPECT_TRUE(testsupport::waitFor(whole)) << view->header()->sectionSize(1) << "/" << needed(1) << " "
                                                 << view->header()->sectionSize(2) << "/" << needed(2) << " "
                                                 << view->header()->sectionPosition(3) + needed(3) << "/" << view->viewport()->width();
        // In Croatian the English month abbreviation of the December date must not appear.
        if (language == 1) {
            EXPECT_FALSE(shown.contains(QStringLiteral("Dec"))) << shown.toStdString();
        }
    }
}
