#include <gtest/gtest.h>

#include "controls/OrganiserControls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextInk.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

#include <memory>

namespace {

using controls::MessageHeaderPanel;

// Tahoma, which the window's translation gives every control, from the Wine fonts where the
// system has no face of that name; taken out again at the end.
class TahomaForTheTest {
public:
    TahomaForTheTest()
    {
        const QString wine = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")) && QFile::exists(wine))
            m_id = QFontDatabase::addApplicationFont(wine);
    }
    ~TahomaForTheTest()
    {
        if (m_id >= 0)
            QFontDatabase::removeApplicationFont(m_id);
    }
    bool available() const { return QFontDatabase::hasFamily(QStringLiteral("Tahoma")); }

private:
    int m_id = -1;
};

QFont font(const char* family, int points, bool bold = false)
{
    QFont f(QString::fromLatin1(family), points);
    f.setBold(bold);
    return f;
}

// The header as the mail page sets it up: subject and sender in their own fonts, the other
// lines in the panel's, and the attachment strip below.
std::unique_ptr<MessageHeaderPanel> mailHeader(const QFont& panelFont)
{
    auto panel = std::make_unique<MessageHeaderPanel>();
    panel->setMargins(0, 0, 0, 0, 0);
    panel->addGroup(0, QString());
    panel->setCaptionVisible(false);
    for (int id : {1, 2, 6, 4, 7, 8, 3})
        panel->addItem(id, QString(), MessageHeaderPanel::TextItem);
    panel->addItem(5, QStringLiteral("Attach"), MessageHeaderPanel::ControlItem);
    panel->item(5)->hide();
    panel->setFont(panelFont);
    panel->setItemFont(1, font("Segoe UI", 12, true));
    panel->setItemFont(2, font("Segoe UI", 10));
    return panel;
}

const std::pair<int, const char*> Lines[] = {
    {1, "Žurno: Čakovec, Željko Šarić"},
    {2, "From :Željko Šarić <zeljko@primjer.hr>"},
    {4, "To :Ćiril Đurić <ciril@primjer.hr>"},
    {3, "Sent :13. 12. 2026.  10:15:00"},
};

// Each line shows as many rows of ink as its text drawn where nothing cuts it: the marks
// above the capitals and the descenders whole.
void expectWholeLines(MessageHeaderPanel& panel, const std::string& where)
{
    panel.resize(640, panel.neededHeight());
    ASSERT_TRUE(testsupport::waitFor([&] {
        const QWidget* last = panel.item(3);
        return last->isVisible() && last->y() + last->height() <= panel.height() && last->y() > 0;
    })) << where;
    const QImage shown = testsupport::paintedInk(panel);
    for (const auto& [id, text] : Lines) {
        const QWidget* line = panel.item(id);
        const testsupport::InkRows open = testsupport::openInk(line->font(), QString::fromUtf8(text));
        const testsupport::InkRows drawn = testsupport::inkRows(shown, line->y(), line->y() + line->height());
        EXPECT_EQ(drawn.count(), open.count())
            << where << ", line " << id << " in " << QFontInfo(line->font()).family().toStdString() << ' '
            << line->font().pointSize() << ": " << text << " is " << line->height() << " px high";
    }
}

} // namespace

// The fonts the header meets: the program's own (Arial 10, the subject's Segoe UI 12 bold and
// the sender's Segoe UI 10, as fontconfig gives them), Tahoma from the window's translation,
// and a small DejaVu Sans, set before the text or after it.
TEST(MessageHeader, EveryLineShowsTheMarksAboveItsCapitals)
{
    const TahomaForTheTest tahoma;
    std::vector<std::pair<QFont, std::string>> panelFonts = {
        {font("Arial", 10), "Arial 10"}, {font("DejaVu Sans", 9), "DejaVu Sans 9"}, {font("Arial", 12, true), "Arial 12 bold"}};
    if (tahoma.available())
        panelFonts.push_back({font("Tahoma", 10), "Tahoma 10"});
    for (const auto& [panelFont, name] : panelFonts) {
        auto panel = mailHeader(panelFont);
        for (const auto& [id, text] : Lines)
            panel->setItemText(id, QString::fromUtf8(text));
        panel->show();
        expectWholeLines(*panel, "panel in " + name);
        // A font given to every line once the text is there, as a window walk over its
        // controls does.
        for (const auto& [id, text] : Lines) {
            QFont retyped = panel->item(id)->font();
            retyped.setFamily(panelFont.family());
            panel->item(id)->setFont(retyped);
        }
        expectWholeLines(*panel, "every line retyped in " + name);
    }
}

// The line draws its text itself; a part the user selects with the mouse shows as selected.
TEST(MessageHeader, ASelectedPartOfALineShowsSelected)
{
    auto panel = mailHeader(font("Arial", 10));
    panel->setItemText(2, QStringLiteral("From :Željko Šarić <zeljko@primjer.hr>"));
    panel->resize(640, panel->neededHeight());
    panel->show();
    auto* line = qobject_cast<QLabel*>(panel->item(2));
    ASSERT_TRUE(testsupport::waitFor([&] { return line->isVisible() && line->width() == 640; }));
    const QColor highlight = line->palette().color(QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage shown = testsupport::paintedInk(*line);
        QList<int> columns;
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, 0) == highlight)
                columns << x;
        return columns;
    };
    EXPECT_TRUE(highlighted().isEmpty());
    line->setSelection(6, 6); // "Željko"
    const QFontMetrics metrics(line->font());
    const QList<int> columns = highlighted();
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_NEAR(columns.first(), metrics.horizontalAdvance(QStringLiteral("From :")), 1);
    EXPECT_NEAR(columns.last() + 1, metrics.horizontalAdvance(QStringLiteral("From :Željko")), 1);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Željko"));
}
