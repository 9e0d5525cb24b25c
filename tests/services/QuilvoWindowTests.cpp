/*
 * Checks how the QUILVO translator rewrites Qt widgets: TRANSLATEWINDOW over a window, QVFRQ
 * recording a frame's texts, QVDLC retranslating the frame and other windows on a language change,
 * and MAKETEXT swapping a string entry for a text control. Frame builds one window holding each
 * kind of control, texts() reads back every translatable text in a fixed order, and kTexts pairs
 * that order with the language 2 results. SpyTranslator counts the texts passed to QVSTR so tests
 * can check what was looked up and how often. The fixture's SetUp fixes the regional symbols so
 * pictures come out the same on any machine.
 */
#include "tests/services/QuilvoFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QPointer>

#include <functional>
#include <map>
#include <utility>

using namespace quilvotest;

namespace {

// Counts what is looked up.
class SpyTranslator : public QUILVO {
public:
    // Calls per text, keyed by the exact string QVSTR received, so a combo's items show up as one
    // joined key.
    std::map<QString, int> asked;
    // Forwards to the base lookup after counting, so results are unchanged.
    QString QVSTR(const QString& text) override
    {
        ++asked[text];
        return QUILVO::QVSTR(text);
    }
};

// A frame with one control of every kind the translator touches.
struct Frame {
    // window owns every other control through its layout and menu bar, so the raw pointers stay
    // valid as long as the Frame lives.
    QMainWindow window;
    QLabel* prompt;
    QPushButton* button;
    QPushButton* skin;
    QLabel* fixed;
    QRadioButton* radio;
    QRadioButton* radioWithValue;
    QLineEdit* entry;
    QLineEdit* longEntry;
    QTabWidget* tabs;
    QTableWidget* list;
    QComboBox* combo;
    QPlainTextEdit* text;
    QLabel* image;
    QGroupBox* group;
    QMenu* menu;
    QAction* action;
    QWidget* sized;

    // Custom rt properties carry the picture, value, column picture, column group and type data
    // that the translator reads.
    Frame()
    {
        window.setWindowTitle(QStringLiteral("Kontakti"));
        auto* central = new QWidget;
        auto* l = new QVBoxLayout(central);
        window.setCentralWidget(central);
        // Adds the widget to the column layout and returns the same typed pointer, so each member
        // keeps its own widget type.
        auto add = [&](auto* w) { l->addWidget(w); return w; };
        prompt = add(new QLabel(QStringLiteral("Otvori")));
        button = add(new QPushButton(QStringLiteral("Zatvori")));
        button->setToolTip(QStringLiteral("Otvori"));
        button->setStatusTip(QStringLiteral("Kontakti"));
        // SkinBut and n-14 must never be looked up and must stay as they are.
        skin = add(new QPushButton(QStringLiteral("SkinBut")));
        fixed = add(new QLabel(QStringLiteral("n-14")));
        radio = add(new QRadioButton(QStringLiteral("Zatvori")));
        radioWithValue = add(new QRadioButton(QStringLiteral("Otvori")));
        // A radio with its own rtValue keeps it; the one without gets its source text stored as
        // rtValue.
        radioWithValue->setProperty("rtValue", QStringLiteral("O"));
        entry = add(new QLineEdit);
        entry->setProperty("rtPicture", QStringLiteral("@n-14.`2"));
        longEntry = add(new QLineEdit);
        longEntry->setProperty("rtPicture", QStringLiteral("@n-14.`2 with a long tail"));
        tabs = add(new QTabWidget);
        tabs->addTab(new QWidget, QStringLiteral("Kontakti"));
        tabs->addTab(new QWidget, QStringLiteral("Otvori"));
        tabs->setTabToolTip(1, QStringLiteral("Zatvori"));
        list = add(new QTableWidget(0, 3));
        list->setHorizontalHeaderLabels({QStringLiteral("Ime"), QStringLiteral("Otvori"), QStringLiteral("Nepoznato")});
        // Per-column pictures and group names; the last two columns share the group Greška.
        list->setProperty("rtColumnPictures", QStringList{QStringLiteral("@n-14.`2"), QStringLiteral("Otvori"), QString()});
        list->setProperty("rtColumnGroups", QStringList{QString(), QStringLiteral("Greška"), QStringLiteral("Greška")});
        combo = add(new QComboBox);
        combo->addItems({QStringLiteral("Da"), QStringLiteral("Ne")});
        text = add(new QPlainTextEdit(QStringLiteral("Zatvori")));
        text->setToolTip(QStringLiteral("Otvori"));
        image = add(new QLabel);
        // An image label with no text, so only its tooltip can be translated.
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        image->setPixmap(pixmap);
        image->setToolTip(QStringLiteral("Zatvori"));
        group = add(new QGroupBox(QStringLiteral("Kontakti")));
        sized = add(new QLabel(QStringLiteral("Spremi")));
        // rtType 38 marks this label for the 9-point font checked in the first test.
        sized->setProperty("rtType", 38);
        // The menu title, the action text and the action's status tip are all part of texts().
        menu = window.menuBar()->addMenu(QStringLiteral("Otvori"));
        action = menu->addAction(QStringLiteral("Zatvori"));
        action->setStatusTip(QStringLiteral("Kontakti"));
    }

    // Every text the translator may change, in one list to compare.
    QStringList texts() const
    {
        // The order here must match kTexts entry by entry. Indexes 9 and 10 are the two entries'
        // pictures, which the language-change test edits by index.
        return {window.windowTitle(), prompt->text(), button->text(), button->toolTip(), button->statusTip(),
                skin->text(), fixed->text(), radio->text(), radioWithValue->text(),
                entry->property("rtPicture").toString(), longEntry->property("rtPicture").toString(),
                tabs->tabText(0), tabs->tabText(1), tabs->tabToolTip(1),
                list->horizontalHeaderItem(0)->text(), list->horizontalHeaderItem(1)->text(),
                list->horizontalHeaderItem(2)->text(), combo->itemText(0), combo->itemText(1),
                text->toPlainText(), text->toolTip(), image->toolTip(), group->title(),
                menu->title(), action->text(), action->statusTip()};
    }
};

// Each text of Frame::texts() before and after translation into language 2.
const std::pair<const char*, const char*> kTexts[] = {
    {"Kontakti", "Contacts"}, {"Otvori", "Open"}, {"Zatvori", "Close"}, {"Otvori", "Open"},
    {"Kontakti", "Contacts"}, {"SkinBut", "SkinBut"}, {"n-14", "n-14"}, {"Zatvori", "Close"},
    {"Otvori", "Open"}, {"@n-14.`2", "@n-14_`2"}, {"@n-14.`2 with a long tail", "@n-14_`2 with a long tail"},
    {"Kontakti", "Contacts"}, {"Otvori", "Open"}, {"Zatvori", "Close"}, {"Ime", "Name"},
    {"Otvori", "Open"}, {"Nepoznato", "Nepoznato"}, {"Da", "Yes"}, {"Ne", "No"},
    {"Zatvori", "Zatvori"}, {"Otvori", "Open"}, {"Zatvori", "Close"}, {"Kontakti", "Contacts"},
    {"Otvori", "Open"}, {"Zatvori", "Close"}, {"Kontakti", "Contacts"}};

// Builds the expected list for texts() from kTexts: the source column, or the language 2 column.
// Index 19, the plain text editor's contents, is Zatvori in both columns because only its tooltip
// is translated.
QStringList column(bool translated)
{
    QStringList out;
    for (const auto& [source, english] : kTexts)
        out << QString::fromUtf8(translated ? english : source);
    return out;
}

class QuilvoWindow : public TranslatorTest {
protected:
    void SetUp() override
    {
        TranslatorTest::SetUp();
        // A comma decimal and a no-break space for grouping turn the . in @n-14.`2 into _ in every
        // picture.
        QUILVO::setRegionalSource([] { return QuilvoRegional{QStringLiteral(","), QString(QChar(0x00A0))}; });
    }
    // Starts a counting translator on the fixture's Velmora tables in the given language.
    std::unique_ptr<SpyTranslator> spy(int language)
    {
        auto t = std::make_unique<SpyTranslator>();
        t->QVINIT(QStringLiteral("Velmora.qvl"), language, QStringLiteral("Velmora.qvs"), 0, 1);
        return t;
    }
};

TEST_F(QuilvoWindow, TranslatesEveryKindOfText)
{
    Frame f;
    auto t = spy(2);
    t->TRANSLATEWINDOW(&f.window);
    const QStringList expected = column(true);
    const QStringList got = f.texts();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "text " << i;

    EXPECT_EQ(f.radio->property("rtValue").toString(), QStringLiteral("Zatvori"));
    EXPECT_EQ(f.radioWithValue->property("rtValue").toString(), QStringLiteral("O"));
    EXPECT_EQ(t->asked[QStringLiteral("Da|Ne")], 1); // the item list as a whole
    EXPECT_EQ(f.list->property("rtColumnPictures").toStringList(),
              (QStringList{QStringLiteral("@n-14_`2"), QStringLiteral("Open"), QString()}));
    EXPECT_EQ(f.list->property("rtColumnGroups").toStringList(),
              (QStringList{QString(), QStringLiteral("Error"), QStringLiteral("Error")}));
    EXPECT_EQ(t->asked[QStringLiteral("Greška")], 1); // a run of one group text, looked up once
    // The combo's items are never looked up one by one.
    EXPECT_EQ(t->asked.count(QStringLiteral("Da")), 0u);
    EXPECT_EQ(t->asked.count(QStringLiteral("n-14")) + t->asked.count(QStringLiteral("SkinBut")), 0u);
    // After translation the test expects rt31252 set to 1 on both the entry and the combo.
    EXPECT_EQ(f.entry->property("rt31252").toInt(), 1);
    EXPECT_EQ(f.combo->property("rt31252").toInt(), 1);
    for (QWidget* w : f.window.centralWidget()->findChildren<QWidget*>())
        EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma")) << w->metaObject()->className();
    EXPECT_EQ(f.sized->font().pointSize(), 9);
    EXPECT_EQ(QFontInfo(f.button->font()).family(), QStringLiteral("Tahoma")); // the font is there, not a stand-in

    // Bold text in the windows' font is drawn bold (a list shows unread mail so).
    auto drawn = [](bool bold) {
        QFont font(QStringLiteral("Tahoma"));
        font.setBold(bold);
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nepročitana pošta"));
        return image;
    };
    // The two renderings must differ, so bold Tahoma really is drawn bold on this system.
    EXPECT_NE(drawn(true), drawn(false));
}

// An entry's picture without the marker is translated as a text is, and a list's own items
// as one text, as a combo's are.
TEST_F(QuilvoWindow, EntryPicturesAndAListsOwnItemsAreTranslated)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QLineEdit(&window);
    entry->setProperty("rtPicture", QStringLiteral("Otvori"));
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("Da"), QStringLiteral("Ne")});
    layout->addWidget(entry);
    layout->addWidget(list);
    auto t = spy(2);
    t->TRANSLATEWINDOW(&window);
    EXPECT_EQ(entry->property("rtPicture").toString(), QStringLiteral("Open"));
    EXPECT_EQ(list->item(0)->text() + "|" + list->item(1)->text(), QStringLiteral("Yes|No"));
    // The list's items are looked up once, as the joined text Da|Ne, and the answer is spread back
    // over the items as Yes and No.
    EXPECT_EQ(t->asked[QStringLiteral("Da|Ne")], 1);
}

TEST_F(QuilvoWindow, PictureMarkerThatEqualsTheSymbolsStays)
{
    // Grouping . with decimal , makes the symbols equal the picture's own ., so nothing changes.
    QUILVO::setRegionalSource([] { return QuilvoRegional{QStringLiteral(","), QStringLiteral(".")}; });
    Frame f;
    auto t = spy(2);
    t->TRANSLATEWINDOW(&f.window);
    EXPECT_EQ(f.entry->property("rtPicture").toString(), QStringLiteral("@n-14.`2"));
    EXPECT_EQ(t->asked.count(QStringLiteral("@n-14.`2")), 0u); // a picture is never looked up
}

TEST_F(QuilvoWindow, LanguageChangeRetranslatesFrameAndOpenWindowsFromTheirSource)
{
    Frame f;
    QDialog other;
    other.setWindowTitle(QStringLiteral("Otvori"));
    auto* label = new QLabel(QStringLiteral("Kontakti"), &other);
    auto t = spy(2);
    // The frame is named and recorded before translation, so QVDLC can later rebuild it from its
    // source texts.
    t->setFRAMEWINDOW(&f.window);
    t->QVFRQ(&f.window);
    t->TRANSLATEWINDOW(&f.window);
    // A second window that is not the frame is translated too, and QVDLC is expected to reach it
    // as well.
    t->TRANSLATEWINDOW(&other);
    EXPECT_EQ(label->text(), QStringLiteral("Contacts"));

    // Switching to language 3 retranslates from the recorded sources, not from the English now
    // showing.
    t->QVDLC(QStringLiteral("Velmora.qvl"), 3);
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Контакты"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Закрыть"));
    // In language 3 the combo's items come back as their source.
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("Da"));
    EXPECT_EQ(label->text(), QStringLiteral("Контакты"));
    EXPECT_EQ(f.window.property("rt31322").toInt(), 0);

    // A label added after the first walk is picked up by the next TRANSLATEWINDOW.
    auto* later = new QLabel(QStringLiteral("Zatvori"), &other);
    t->TRANSLATEWINDOW(&other);
    later->setText(QStringLiteral("Spremi")); // set by the program: its new source
    // Language 1 shows every recorded source text again.
    t->QVDLC(QStringLiteral("Velmora.qvl"), 1);
    QStringList source = column(false);
    // The regional symbols stay in the pictures whatever the language.
    source[9] = QStringLiteral("@n-14_`2");
    source[10] = QStringLiteral("@n-14_`2 with a long tail");
    EXPECT_EQ(f.texts(), source);
    EXPECT_EQ(f.list->property("rtColumnGroups").toStringList(),
              (QStringList{QString(), QStringLiteral("Greška"), QStringLiteral("Greška")}));
    // The other window's label and title are back to their sources too.
    EXPECT_EQ(label->text(), QStringLiteral("Kontakti"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Otvori"));
    t->QVDLC(QStringLiteral("Velmora.qvl"), 3);
    // The text the program set after translation counts as the source, so Spremi becomes its
    // language 3 form.
    EXPECT_EQ(later->text(), QStringLiteral("Сохранить"));
}

TEST_F(QuilvoWindow, StringEntryBecomesTextControlInItsPlace)
{
    struct Case {
        bool entryToText;
        const char* picture;
        bool replaced;
    };
    // Only an entry whose picture starts with @s or @S, with ENTRY2TEXT on, is replaced. A numeric
    // picture, or ENTRY2TEXT off, returns the entry itself.
    const Case cases[] = {{true, "@s40", true}, {true, "@S40", true}, {true, "@n-14", false}, {false, "@s40", false}};
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Ime")));
        auto* entry = new QLineEdit(QStringLiteral("Ana"));
        entry->setObjectName(QStringLiteral("Ime"));
        entry->setToolTip(QStringLiteral("Vaše ime"));
        entry->setProperty("rtPicture", QString::fromLatin1(c.picture));
        layout->addWidget(entry);
        QString variable = QStringLiteral("Ana");
        QUILVO t;
        t.setENTRY2TEXT(c.entryToText);
        // MAKETEXT gets the variable's address so the new control can write edits back to it.
        QWidget* now = t.MAKETEXT(entry, &variable);
        auto* text = qobject_cast<QPlainTextEdit*>(now);
        EXPECT_EQ(text != nullptr, c.replaced) << c.picture;
        // Either way, the returned widget sits at the entry's layout index 1.
        EXPECT_EQ(layout->indexOf(now), 1);
        if (!text)
            continue;
        // The old entry is gone from the window, and the new control carries its name, text,
        // tooltip and picture.
        EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 0);
        EXPECT_EQ(text->objectName(), QStringLiteral("Ime"));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Ana"));
        EXPECT_EQ(text->toolTip(), QStringLiteral("Vaše ime"));
        EXPECT_EQ(text->property("rtPicture").toString(), QString::fromLatin1(c.picture));
        // Editing the new control updates the bound variable, multi-line text included.
        text->setPlainText(QStringLiteral("Ana\nMarija"));
        EXPECT_EQ(variable, QStringLiteral("Ana\nMarija"));
    }
}

TEST_F(QuilvoWindow, FrameTextsAreRecordedOnceAndOnlyForTheFrame)
{
    QWidget plain;
    auto* l = new QLabel(QStringLiteral("Otvori"), &plain);
    Q_UNUSED(l);
    auto t = spy(2);
    // A plain QWidget is not treated as a frame: no flag is set and nothing is recorded.
    t->QVFRQ(&plain);
    EXPECT_FALSE(t->FRAMEFLAG());
    EXPECT_TRUE(t->FRAMEQ().empty());

    Frame f;
    t->QVFRQ(&f.window);
    EXPECT_TRUE(t->FRAMEFLAG());
    // The Frame's texts are recorded on the first QVFRQ; there are more than ten, given the
    // controls Frame holds.
    const size_t recorded = t->FRAMEQ().size();
    EXPECT_GT(recorded, 10u);
    new QLabel(QStringLiteral("Novo"), f.window.centralWidget());
    // A second QVFRQ records nothing more, even though a new label was added in between.
    t->QVFRQ(&f.window);
    EXPECT_EQ(t->FRAMEQ().size(), recorded);
}

TEST_F(QuilvoWindow, WidgetsThatKeepTheirOwnTextsAreLeftAloneAndTheirWindowHearsOfALanguageChange)
{
    // Counts the language changes it is told of.
    struct Window : QMainWindow {
        // Counts languageChangedEvent deliveries and consumes them; every other event goes to
        // QMainWindow.
        int changes = 0;
        bool event(QEvent* e) override
        {
            if (e->type() != QUILVO::languageChangedEvent())
                return QMainWindow::event(e);
            ++changes;
            return true;
        }
    };
    Window frame, other;
    auto* own = new QWidget(&frame);
    // kOwnTexts on a widget excludes it and everything below it, down to an action owned by a
    // grandchild label.
    own->setProperty(kOwnTexts, true);
    auto* ownLabel = new QLabel(QStringLiteral("Kontakti"), new QWidget(own));
    auto* ownAction = new QAction(QStringLiteral("Otvori"), ownLabel);
    auto* label = new QLabel(QStringLiteral("Kontakti"), &frame);
    auto t = spy(2);
    t->setFRAMEWINDOW(&frame);
    t->QVFRQ(&frame);
    t->TRANSLATEWINDOW(&frame);
    t->TRANSLATEWINDOW(&other);
    EXPECT_EQ(label->text(), QStringLiteral("Contacts"));
    // The excluded label must not appear among the recorded frame entries.
    for (const auto& entry : t->FRAMEQ())
        EXPECT_NE(entry.control, ownLabel);

    t->QVDLC(QStringLiteral("Velmora.qvl"), 3);
    EXPECT_EQ(label->text(), QStringLiteral("Контакты"));
    EXPECT_EQ(ownLabel->text(), QStringLiteral("Kontakti"));
    EXPECT_EQ(ownAction->text(), QStringLiteral("Otvori"));
    // Otvori is never looked up, because the only Otvori text is under the excluded widget.
    EXPECT_EQ(t->asked.count(QStringLiteral("Otvori")), 0u);
    // Each window receives exactly one languageChangedEvent from the change.
    EXPECT_EQ(frame.changes, 1);
    EXPECT_EQ(other.changes, 1);
}

// A language change runs code of the program's: a derived translator's lookups, each window's
// answer to hearing of the change. That code may end the translator or a window: the walk stops
// with the translator, passes a window that went, and touches nothing of either after.
TEST_F(QuilvoWindow, ALanguageChangeGoesOnOnlyWithWhatItsHandlersLeft)
{
    // Runs end once, when the lookup of endAt comes up. exchange clears end before calling it, so
    // it cannot run twice, and that text is returned untranslated.
    struct Ending : SpyTranslator {
        QString endAt; // the lookup that runs `end`
        std::function<void()> end;
        QString QVSTR(const QString& text) override
        {
            if (text == endAt && end) {
                std::exchange(end, nullptr)();
                return text;
            }
            return SpyTranslator::QVSTR(text);
        }
    };
    // Runs onChange once on the language change event; it is cleared before the call for the same
    // reason.
    struct Window : QMainWindow {
        std::function<void()> onChange;
        bool event(QEvent* e) override
        {
            if (e->type() == QUILVO::languageChangedEvent() && onChange) {
                std::exchange(onChange, nullptr)();
                return true;
            }
            return QMainWindow::event(e);
        }
    };
    enum class Ends { Translator, Frame, Other };
    const struct {
        const char* what;
        bool inALookup; // else in the frame's answer to the change
        Ends ends;
    } cases[] = {
        {"the frame's answer ends the translator", false, Ends::Translator},
        {"the frame's answer ends the frame", false, Ends::Frame},
        {"the frame's answer ends the other window", false, Ends::Other},
        {"a lookup in the frame's walk ends the translator", true, Ends::Translator},
        {"a lookup in the frame's walk ends the other window", true, Ends::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // QPointers to the windows turn null when a handler deletes one, and the checks below rely
        // on that.
        QPointer<Window> frame = new Window;
        new QLabel(QStringLiteral("Otvori"), frame);
        new QLabel(QStringLiteral("Zatvori"), frame);
        QPointer<Window> other = new Window;
        auto* otherLabel = new QLabel(QStringLiteral("Kontakti"), other);
        // The translator is on the heap so end can delete it; that deletion also sets t to null.
        auto* t = new Ending;
        t->QVINIT(QStringLiteral("Velmora.qvl"), 2, QStringLiteral("Velmora.qvs"), 0, 1);
        t->setFRAMEWINDOW(frame);
        t->QVFRQ(frame);
        t->TRANSLATEWINDOW(frame);
        t->TRANSLATEWINDOW(other);
        ASSERT_EQ(otherLabel->text(), QStringLiteral("Contacts"));
        int ran = 0;
        // Captures t, frame and other by reference, so a deletion through them is seen by the
        // loop's own variables.
        const std::function<void()> end = [&] {
            ++ran;
            if (c.ends == Ends::Translator)
                delete std::exchange(t, nullptr);
            else
                delete (c.ends == Ends::Frame ? frame : other).data();
        };
        if (c.inALookup) {
            // Otvori is a label text of the frame, so the end comes during the frame's
            // retranslation.
            t->endAt = QStringLiteral("Otvori");
            t->end = end;
        } else {
            frame->onChange = end;
        }
        ASSERT_TRUE(t);
        t->QVDLC(QStringLiteral("Velmora.qvl"), 3);
        EXPECT_EQ(ran, 1);
        // t survives unless the case ended it, and each window survives unless the case deleted
        // it.
        EXPECT_EQ(t != nullptr, c.ends != Ends::Translator);
        EXPECT_EQ(bool(frame), c.ends != Ends::Frame);
        EXPECT_EQ(bool(other), c.ends != Ends::Other);
        // A translator still there went on to the other window; one that went did not.
        if (other) {
            EXPECT_EQ(otherLabel->text(), t ? QStringLiteral("Контакты") : QStringLiteral("Contacts"));
        }
        // Cleans up whatever survived; deleting a null pointer does nothing.
        delete t;
        delete frame.data();
        delete other.data();
    }
}

} // namespace
