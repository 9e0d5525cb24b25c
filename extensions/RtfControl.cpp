/*
 * Ties a rich-text editor to a set of numbered controls (combos, buttons, labels) and to the RTF
 * codec: user actions on the controls arrive at TAKEACTION, and editor signals flow back through
 * changeCallback and fontChanged into UPDATECONTROLS, which mirrors the cursor's format onto the
 * controls and into the public fields. INIT must run before anything else acts, since nearly every
 * method returns early while m_edit is null, and KILL undoes it. Loading and saving keep the
 * file's path, its stamp when read and, for a file read as plain text, its encoding, so a later
 * save writes the same kind of file back. Every step that opens a window runs inside CallOut,
 * because the program's code runs meanwhile and may delete this control or the editor's window.
 */
#include "extensions/RtfControl.h"
#include "extensions/DialogParts.h"
#include "extensions/RtfCodec.h"

#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/HeldWindow.h"
#include "runtime/Text.h"
#include "runtime/WindowManager.h"
#include "runtime/CallOut.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

#include <cmath>

namespace ext {

// ---- the logic ----------------------------------------------------------------------------

namespace rtfui {

namespace {
// Point sizes offered by the size combo, in combo order: entry n (1 to 16) is kSizes[n - 1].
const int kSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Colours offered by the colour combos as entries 1 to 16, each packed with red in the low byte,
// green in the next and blue in the next, the layout that toQColor and fromQColor read and write.
const long kColours[16] = {0,        128,      32768,    32896,    8388608,  8388736,  8421376,  8421504,
                           12632256, 255,      65280,    65535,    16711680, 16711935, 16776960, 16777215};
// One name per colour entry plus a 17th for entry 17, which colourOfEntry maps to -1, meaning no
// colour set.
const char* const kColourNames[17] = {"Black", "Maroon", "Green", "Olive",  "Navy",    "Purple", "Teal",
                                      "Gray",  "Silver", "Red",   "Lime",   "Yellow",  "Blue",   "Fuchsia",
                                      "Aqua",  "White",  "Automatic"};

// The Windows multiply-divide: rounded to the nearest whole number, halves away from zero.
int mulDiv(int value, int multiply, int divide)
{
    // Works in double, so value times multiply cannot overflow int; std::lround rounds halves away
    // from zero, e.g. mulDiv(1, 254, 144) is 1.76, giving 2, and mulDiv(1000, 144, 100) gives
    // 1440.
    return int(std::lround(double(value) * multiply / divide));
}
} // namespace

// Maps a point size to its 1-based combo entry; a size not in kSizes falls back to entry 1, so the
// combo then shows 8, not the real size.
int sizeEntry(int points)
{
    for (int i = 0; i < 16; ++i)
        if (kSizes[i] == points)
            return i + 1;
    return 1;
}

// Inverse of sizeEntry; any entry outside 1 to 16 gives the first size rather than failing.
int sizeOfEntry(int entry)
{
    return entry >= 1 && entry <= 16 ? kSizes[entry - 1] : kSizes[0];
}

// Finds the 1-based entry of a packed colour; any colour not in the table, including -1 for none,
// gives 17, the Automatic entry.
int colourEntry(long colour)
{
    for (int i = 0; i < 16; ++i)
        if (kColours[i] == colour)
            return i + 1;
    return 17;
}

// Entries 1 to 16 give their packed colour; 17 and every other number give -1, the value that
// means no colour is set.
long colourOfEntry(int entry)
{
    return entry >= 1 && entry <= 16 ? kColours[entry - 1] : -1;
}

// Out-of-range entries are clamped to 1 or 17, so the lookup cannot index outside kColourNames.
QString colourName(int entry)
{
    return QString::fromLatin1(kColourNames[std::clamp(entry, 1, 17) - 1]);
}

// A negative colour gives an invalid QColor, which is how -1 (no colour) reaches Qt.
QColor toQColor(long colour)
{
    if (colour < 0)
        return {};
    return QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff));
}

// Packs in the same byte order toQColor unpacks; an invalid colour gives -1, so the pair
// round-trips both real colours and no colour.
long fromQColor(const QColor& colour)
{
    if (!colour.isValid())
        return -1;
    return long(colour.red()) | (long(colour.green()) << 8) | (long(colour.blue()) << 16);
}

// A blank path shows a fixed placeholder, not an empty label.
QString shownFileName(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("<<< UNKNOWN >>>");
    // Cuts after the last backslash, slash or colon, whichever is furthest right; with none of
    // them the result is -1 and the whole path is kept. For example "C:\docs\a.rtf" shows as
    // "a.rtf".
    const int cut = int(std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                  path.lastIndexOf(QLatin1Char(':'))}));
    return path.mid(cut + 1);
}

// Unit 1 is 1/100 mm and unit 2 is 1/1000 inch, as listed by unitList; any other unit is taken as
// twips. For example 100 (1 mm) gives 14400 / 254, rounded to 57 twips, and 1000 of unit 2 gives
// 1440.
int toTwips(int value, int unit)
{
    switch (unit) {
    case 1: return mulDiv(value, 144, 254);
    case 2: return mulDiv(value, 144, 100);
    default: return value;
    }
}

// Inverse of toTwips with the same unit numbers; both round, so a value taken through the other
// unit and back can shift by one, e.g. 57 twips shows as 101 hundredths of a millimetre and 101
// returns as 57.
int fromTwips(int twips, int unit)
{
    switch (unit) {
    case 1: return mulDiv(twips, 254, 144);
    case 2: return mulDiv(twips, 100, 144);
    default: return twips;
    }
}

// Turns the editor's figures (a = left margin, b = right margin, c = first-line indent, all twips)
// into what the dialog shows: first = c, left = a + c, right = b. For example a margin of 720 with
// an indent of -360 shows first -360 and left 360.
Indents shown(int a, int b, int c)
{
    return {c, a + c, b};
}

// Exact inverse of shown: a = left - first, so first -360 with left 360 gives back a margin of
// 720.
void stored(const Indents& s, int& a, int& b, int& c)
{
    a = s.left - s.first;
    b = s.right;
    c = s.first;
}

// Bit 1 searches upward, 2 matches case, 4 matches whole words and 16 asks for every match; the
// other methods test these same bits by number.
int findFlags(bool up, bool caseSensitive, bool wholeWords, bool all)
{
    return (up ? 1 : 0) | (caseSensitive ? 2 : 0) | (wholeWords ? 4 : 0) | (all ? 16 : 0);
}

// Bit 16 has no Qt counterpart and is dropped here; replaceAll and FINDANDREPLACE act on it
// themselves.
QTextDocument::FindFlags qtFindFlags(int flags)
{
    QTextDocument::FindFlags f;
    if (flags & 1)
        f |= QTextDocument::FindBackward;
    if (flags & 2)
        f |= QTextDocument::FindCaseSensitively;
    if (flags & 4)
        f |= QTextDocument::FindWholeWords;
    return f;
}

} // namespace rtfui

// ---- the controller -----------------------------------------------------------------------

using namespace rtfui;

// The control does nothing until INIT gives it an editor.
RTFCONTROLCLASS::RTFCONTROLCLASS(QObject* parent) : QObject(parent) {}

RTFCONTROLCLASS::~RTFCONTROLCLASS() = default;

// Controls are numbered 1 to 29 and stored at their own number; any other number, or a control
// since deleted, gives null, so every caller tests the result.
QWidget* RTFCONTROLCLASS::item(int number) const
{
    return number >= 1 && number <= 29 ? m_items[size_t(number)].data() : nullptr;
}

// Registers a control under its number, fills the known combos and connects their user signals to
// TAKEACTION; a combo is filled only while it is still empty, so registering it again adds no
// duplicate entries.
void RTFCONTROLCLASS::ADDITEM(int number, QWidget* control)
{
    if (number < 1 || number > 29)
        return;
    m_items[size_t(number)] = control;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (number == CTLFONTSIZE && combo->count() == 0)
            for (int i = 1; i <= 16; ++i)
                combo->addItem(QString::number(sizeOfEntry(i)));
        if ((number == CTLFONTCOLOR || number == CTLFONTBKCOLOR) && combo->count() == 0)
            for (int i = 1; i <= 17; ++i) {
                QPixmap swatch(14, 14);
                swatch.fill(i <= 16 ? toQColor(colourOfEntry(i)) : QColor(Qt::transparent));
                // Entry 17 gets a transparent swatch, since it stands for no colour rather than a
                // colour of its own.
                combo->addItem(QIcon(swatch), tr(qPrintable(colourName(i))));
            }
        if (number == CTLALIGNMENT && combo->count() == 0)
            combo->addItems({tr("Left"), tr("Center"), tr("Right"), tr("Justify")});
        if (number == CTLBULLETSTYLE && combo->count() == 0)
            combo->addItems({tr("Disc"), tr("Circle"), tr("Square"), tr("Numbers")});
        // activated fires only on a user's choice, and the value passed is the 1-based entry, or
        // for the font combo the family name itself, matching what TAKEACTION expects for each
        // number.
        connect(combo, &QComboBox::activated, this, [this, number, combo](int index) {
            if (m_updating)
                return;
            // Does nothing while UPDATECONTROLS is setting the controls, so a shown format is not
            // applied back to the text.
            TAKEACTION(number, number == CTLFONTNAME ? combo->itemText(index) : QString::number(index + 1));
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, number, button] {
            if (m_updating)
                return;
            // These open a window (a question, a file, printer, tabs or indents dialog), where the
            // program's code runs and may end the button's own window: it opens once Qt's
            // handling of the click is over, since Qt's button goes on with itself after it.
            if (number == CTLBUTTONNEW || number == CTLBUTTONOPEN || number == CTLBUTTONSAVE || number == CTLBUTTONPRINT
                || number == CTLBUTTONTABS || number == CTLBUTTONPARA) {
                // Queued, so TAKEACTION runs from the event loop after the click handling returns;
                // if this object is deleted first, Qt drops the queued call with it.
                QMetaObject::invokeMethod(this, [this, number] { TAKEACTION(number, {}); }, Qt::QueuedConnection);
                return;
            }
            // A checkable button sends "1" or "0" for its new state; a plain button sends an empty
            // value.
            TAKEACTION(number, button->isCheckable() ? (button->isChecked() ? "1" : "0") : QString());
        });
    }
}

// Takes over an editor: shows the control groups, fills the font list, connects the editor's
// signals, loads `file` if one is named, then seeds the fields and controls from the document's
// default font. A load that fails but leaves the control alive still goes on to the seeding.
void RTFCONTROLCLASS::INIT(QTextEdit* control, const QString& file)
{
    if (!control)
        return;
    m_edit = control;
    m_edit->setAcceptRichText(true);
    SHOWINFOGROUP(true);
    SHOWCTLGROUP(true);
    if (auto* combo = qobject_cast<QComboBox*>(item(CTLFONTNAME)); combo && combo->count() == 0)
        combo->addItems(QFontDatabase::families());
    bindSignals();
    // A file that cannot be read is told in a box, while which the program's handlers run.
    if (!file.isEmpty() && !CallOut(this, m_edit).survives([&] { LOAD(file); }))
        return;
    const QFont f = m_edit->document()->defaultFont();
    FONTNAME = f.family();
    FONTSIZE = f.pointSize();
    // Weight follows the bold flag only: 700 for bold, 400 otherwise, the same two values
    // TAKEACTION sets.
    FONTWEIGHT = f.bold() ? 700 : 400;
    BOLD = FONTWEIGHT == 700;
    ITALIC = f.italic();
    UNDERLINE = f.underline();
    REFRESHFILENAME();
    // Done after the load, so a freshly opened or new document starts unmodified.
    m_edit->document()->setModified(false);
    setDirty();
    UPDATECONTROLS(CTLBULLETS, "0");
    UPDATECONTROLS(CTLBULLETSTYLE, "0");
    UPDATECONTROLS(CTLALIGNMENT, "1");
    UPDATECONTROLS(CTLFONTNAME, FONTNAME);
    UPDATECONTROLS(CTLFONTSIZE, QString::number(FONTSIZE));
    UPDATECONTROLS(CTLBOLD, BOLD ? "1" : "0");
    UPDATECONTROLS(CTLITALIC, ITALIC ? "1" : "0");
    UPDATECONTROLS(CTLUNDERLINE, UNDERLINE ? "1" : "0");
    // -1 is no colour; it selects entry 17, Automatic, in both colour combos.
    UPDATECONTROLS(CTLFONTCOLOR, "-1");
    UPDATECONTROLS(CTLFONTBKCOLOR, "-1");
    if (auto* w = item(CTLBUTTONPASTE))
        w->setEnabled(m_edit->canPaste());
    // Nothing is selected and no edit has been made yet, so these start disabled; the signals
    // bound above enable them later.
    for (int i : {CTLBUTTONUNDO, CTLBUTTONREDO, CTLBUTTONCUT, CTLBUTTONCOPY})
        if (auto* w = item(i))
            w->setEnabled(false);
}

// Connects the editor and clipboard signals that keep the controls in step with the editor; KILL
// removes the editor's connections.
void RTFCONTROLCLASS::bindSignals()
{
    QTextEdit* e = m_edit;
    connect(e, &QTextEdit::cursorPositionChanged, this, [this] { changeCallback(); });
    connect(e, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) { fontChanged(f); });
    connect(e, &QTextEdit::copyAvailable, this, [this](bool yes) {
        // m_cutCopy remembers whether a selection exists, the same flag that enables Cut and Copy.
        m_cutCopy = yes;
        for (int i : {CTLBUTTONCUT, CTLBUTTONCOPY})
            if (auto* w = item(i))
                w->setEnabled(yes);
    });
    connect(e, &QTextEdit::undoAvailable, this, [this](bool yes) {
        if (auto* w = item(CTLBUTTONUNDO))
            w->setEnabled(yes);
    });
    connect(e, &QTextEdit::redoAvailable, this, [this](bool yes) {
        if (auto* w = item(CTLBUTTONREDO))
            w->setEnabled(yes);
    });
    connect(e->document(), &QTextDocument::modificationChanged, this, [this] { setDirty(); });
    // The clipboard connection outlives KILL, which only disconnects the editor, so its handler
    // tests m_edit before using it.
    if (auto* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            if (auto* w = item(CTLBUTTONPASTE); w && m_edit)
                w->setEnabled(m_edit->canPaste());
        });
}

// Disconnects every editor signal from this control, hides both control groups and forgets the
// editor, after which the public methods return early.
void RTFCONTROLCLASS::KILL()
{
    if (m_edit)
        disconnect(m_edit, nullptr, this, nullptr);
    SHOWCTLGROUP(false);
    SHOWINFOGROUP(false);
    m_edit = nullptr;
}

void RTFCONTROLCLASS::SHOWCTLGROUP(bool show)
{
    // Acts on every number from CTLBUTTONNEW to CTLFONTBKCOLOR; empty slots are skipped.
    for (int i = CTLBUTTONNEW; i <= CTLFONTBKCOLOR; ++i)
        if (auto* w = item(i))
            w->setVisible(show);
}

void RTFCONTROLCLASS::SHOWINFOGROUP(bool show)
{
    for (int i = CTLSHOWFILENAME; i <= CTLSHOWDIRTY; ++i)
        if (auto* w = item(i))
            w->setVisible(show);
}

void RTFCONTROLCLASS::setDirty()
{
    // Shows "*" while the document differs from its last load or save, and nothing otherwise.
    if (auto* label = qobject_cast<QLabel*>(item(CTLSHOWDIRTY)))
        label->setText(m_edit && m_edit->document()->isModified() ? QStringLiteral("*") : QString());
}

void RTFCONTROLCLASS::REFRESHFILENAME()
{
    if (auto* label = qobject_cast<QLabel*>(item(CTLSHOWFILENAME)))
        label->setText(shownFileName(FILENAME));
    // The line and column labels are refreshed at the same time, so the whole information group is
    // current.
    REFRESHLINEPOS();
}

void RTFCONTROLCLASS::REFRESHLINEPOS()
{
    if (!m_edit)
        return;
    const QTextCursor c = m_edit->textCursor();
    if (auto* label = qobject_cast<QLabel*>(item(CTLSHOWLINENO)))
        label->setText(QStringLiteral("Line: %1 of %2").arg(c.blockNumber() + 1).arg(m_edit->document()->blockCount()));
    if (auto* label = qobject_cast<QLabel*>(item(CTLSHOWPOSINLINE)))
        label->setText(QStringLiteral("Col: %1").arg(c.columnNumber() + 1));
}

// Runs on every cursor move: shows the paragraph's alignment and list state, then the position and
// the modified mark.
void RTFCONTROLCLASS::changeCallback()
{
    if (!m_edit)
        return;
    const QTextCursor c = m_edit->textCursor();
    const Qt::Alignment a = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Maps to the combo's 1-based entries: 1 left, 2 center, 3 right, 4 justify; any other
    // alignment shows as left.
    const int align = a & Qt::AlignHCenter ? 2 : a & Qt::AlignRight ? 3 : a & Qt::AlignJustify ? 4 : 1;
    UPDATECONTROLS(CTLALIGNMENT, QString::number(align));
    QTextList* list = c.currentList();
    UPDATECONTROLS(CTLBULLETS, list ? "1" : "0");
    if (list) {
        const auto style = list->format().style();
        // List styles map to 1 disc, 2 circle, 3 square, 4 numbers, the order of the style combo;
        // other styles show as disc. Outside a list the style control keeps its last value.
        UPDATECONTROLS(CTLBULLETSTYLE, QString::number(style == QTextListFormat::ListCircle   ? 2
                                                    : style == QTextListFormat::ListSquare ? 3
                                                    : style == QTextListFormat::ListDecimal ? 4
                                                                                            : 1));
    }
    REFRESHLINEPOS();
    setDirty();
}

// Runs when the format at the cursor changes and mirrors it onto the font controls.
void RTFCONTROLCLASS::fontChanged(const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        UPDATECONTROLS(CTLFONTNAME, families.front());
    // A size of 0 means the format sets none, so the size control is left as it was; a fractional
    // size is rounded, e.g. 10.5 shows as 11.
    if (f.fontPointSize() > 0)
        UPDATECONTROLS(CTLFONTSIZE, QString::number(int(std::lround(f.fontPointSize()))));
    // Weight 700 and above counts as bold, matching the 700 set by TAKEACTION.
    UPDATECONTROLS(CTLBOLD, f.fontWeight() > 699 ? "1" : "0");
    UPDATECONTROLS(CTLITALIC, f.fontItalic() ? "1" : "0");
    UPDATECONTROLS(CTLUNDERLINE, f.fontUnderline() ? "1" : "0");
    // A format with no brush shows as -1, which selects Automatic in the combo.
    UPDATECONTROLS(CTLFONTCOLOR,
                   QString::number(f.foreground().style() == Qt::NoBrush ? -1 : fromQColor(f.foreground().color())));
    UPDATECONTROLS(CTLFONTBKCOLOR,
                   QString::number(f.background().style() == Qt::NoBrush ? -1 : fromQColor(f.background().color())));
}

// Sets the field behind a control and the control itself from a text value, with m_updating raised
// so the combo and button handlers ignore these changes.
void RTFCONTROLCLASS::UPDATECONTROLS(int number, const QString& value)
{
    m_updating = true;
    // A value is false when it is empty, "0" or "false" in any case, and true otherwise, so "1"
    // and "TRUE" both check the button.
    const auto truth = [&] {
        const QString v = value.trimmed();
        return !(v.isEmpty() || v == QLatin1String("0") || v.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0);
    };
    QWidget* w = item(number);
    auto* combo = qobject_cast<QComboBox*>(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    switch (number) {
    case CTLALIGNMENT:
        // Values outside 1 to 4 are clamped, e.g. "7" gives justify and "0" gives left.
        ALIGNMENT = std::clamp(value.toInt(), 1, 4);
        if (combo)
            combo->setCurrentIndex(ALIGNMENT - 1);
        // The separate justify button is checked only for entry 4.
        if (auto* just = qobject_cast<QAbstractButton*>(item(CTLALIGNMENTJUST)))
            just->setChecked(ALIGNMENT == 4);
        break;
    case CTLBULLETS:
        BULLETS = value.toInt() != 0;
        if (button)
            button->setChecked(BULLETS);
        break;
    case CTLBULLETSTYLE:
        // A value of 0 leaves BULLETSTYLE as it was, so leaving a list keeps the last chosen
        // style.
        if (value.toInt() != 0)
            BULLETSTYLE = value.toInt();
        if (combo)
            combo->setCurrentIndex(std::clamp(BULLETSTYLE, 1, 4) - 1);
        break;
    case CTLFONTNAME:
        FONTNAME = value;
        // A family not in the list makes findText return -1, which leaves the combo with nothing
        // selected.
        if (combo)
            combo->setCurrentIndex(combo->findText(value));
        break;
    case CTLFONTSIZE:
        FONTSIZE = value.toInt();
        // A size not in kSizes selects entry 1 (8 points) in the combo, while FONTSIZE keeps the
        // real size.
        if (combo)
            combo->setCurrentIndex(sizeEntry(FONTSIZE) - 1);
        break;
    case CTLBOLD:
    case CTLITALIC:
    case CTLUNDERLINE:
        (number == CTLBOLD ? BOLD : number == CTLITALIC ? ITALIC : UNDERLINE) = truth();
        if (button)
            button->setChecked(truth());
        break;
    case CTLFONTCOLOR:
    case CTLFONTBKCOLOR:
        (number == CTLFONTCOLOR ? FONTCOLOR : FONTBKCOLOR) = value.toLong();
        if (combo)
            combo->setCurrentIndex(colourEntry(value.toLong()) - 1);
        break;
    default:
        // Numbers with no case of their own are taken as labels and given the value as text.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(value);
        break;
    }
    m_updating = false;
}

// Merges only the properties set in `format`, so setting one (say bold) leaves font, size and
// colour as they were; merging into the editor's current format too makes text typed next carry
// it.
void RTFCONTROLCLASS::applyCharFormat(const QTextCharFormat& format)
{
    QTextCursor c = m_edit->textCursor();
    c.mergeCharFormat(format);
    m_edit->mergeCurrentCharFormat(format);
}

// Puts the cursor's paragraph into a list of BULLETSTYLE, changes the style of the list it is
// already in, or, with BULLETS off, takes the paragraph out of its list; all of it as one undo
// step.
void RTFCONTROLCLASS::applyBullets()
{
    QTextCursor c = m_edit->textCursor();
    c.beginEditBlock();
    if (!BULLETS) {
        if (QTextList* list = c.currentList()) {
            const QTextBlock b = c.block();
            list->remove(b);
            QTextBlockFormat f = c.blockFormat();
            // Once out of the list, the paragraph's indent level is set back to 0 so it lines up
            // with ordinary text.
            f.setIndent(0);
            c.setBlockFormat(f);
        }
    } else {
        QTextListFormat f;
        f.setStyle(BULLETSTYLE == 2   ? QTextListFormat::ListCircle
                   : BULLETSTYLE == 3 ? QTextListFormat::ListSquare
                   : BULLETSTYLE == 4 ? QTextListFormat::ListDecimal
                                      : QTextListFormat::ListDisc);
        if (QTextList* list = c.currentList())
            list->setFormat(f);
        else
            c.createList(f);
    }
    c.endEditBlock();
}

// Carries out one control's action with the value its control sent. Returns 0 without an editor
// and 5 in every other case, including unknown actions and a control that did not survive a
// window.
int RTFCONTROLCLASS::TAKEACTION(int action, const QString& value)
{
    if (!m_edit)
        return 0;
    QTextCharFormat f;
    switch (action) {
    // New, Open, Save and Print ask first (a question, a file or printer dialog): the program's
    // code runs while that window is open and may end this control or its editor's window.
    case CTLBUTTONNEW: {
        bool drop = false;
        // mayDropText may ask, and save; if this control or its editor is gone after that, no
        // member may be touched, so it returns at once.
        if (!CallOut(this, m_edit).survives([&] { drop = mayDropText(); }))
            return 5;
        if (!drop)
            break;
        m_edit->clear();
        FILENAME.clear();
        // A new document has no file, so the stamp and the plain-text settings of the last file
        // are dropped and the next save asks for a name and writes RTF.
        m_readAs.clear();
        m_plain.reset();
        RTFFROMFILE = false;
        m_edit->document()->setModified(false);
        REFRESHFILENAME();
        break;
    }
    case CTLBUTTONOPEN:
        if (!CallOut(this, m_edit).survives([&] { LOAD(); }))
            return 5;
        break;
    case CTLBUTTONSAVE:
        if (!CallOut(this, m_edit).survives([&] { SAVE(); }))
            return 5;
        break;
    case CTLBUTTONPRINT: {
        bool chosen = false;
        // The document is printed only when a printer was chosen and the control is still there
        // after the choice.
        if (!CallOut(this, m_edit).survives([&] { chosen = vrt::printerDialog(QStringLiteral("Choose Printer")); }))
            return 5;
        if (chosen && !CallOut(this, m_edit).survives([&] { PRINTDOCUMENT(DOCUMENTTITLE); }))
            return 5;
        break;
    }
    case CTLBUTTONFIND: FINDDLG(value); break;
    case CTLBUTTONFINDANDREPLACE: FINDANDREPLACEDLG(value); break;
    case CTLBUTTONCUT: m_edit->cut(); break;
    case CTLBUTTONCOPY: m_edit->copy(); break;
    case CTLBUTTONPASTE: m_edit->paste(); break;
    case CTLBUTTONUNDO: m_edit->undo(); break;
    case CTLBUTTONREDO: m_edit->redo(); break;
    // The program's code runs while these windows are open and may end this control's window.
    case CTLBUTTONTABS:
        // Unit 3 opens the tab dialog in twips.
        if (!CallOut(this, m_edit).survives([&] { TABDLG(3); }))
            return 5;
        break;
    case CTLBUTTONPARA:
        if (!CallOut(this, m_edit).survives([&] { INDENTDLG(); }))
            return 5;
        break;
    case CTLALIGNMENT:
    case CTLALIGNMENTJUST: {
        // From the justify button, "0" means left and anything else justify; from the combo, the
        // 1-based entry, clamped to 1 to 4.
        ALIGNMENT = action == CTLALIGNMENTJUST ? (value == QLatin1String("0") ? 1 : 4) : std::clamp(value.toInt(), 1, 4);
        const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        m_edit->setAlignment(a[ALIGNMENT - 1]);
        // Refreshes the alignment controls at once, since setAlignment does not move the cursor to
        // trigger it.
        changeCallback();
        break;
    }
    case CTLBULLETS:
        BULLETS = value.toInt() != 0;
        applyBullets();
        break;
    case CTLBULLETSTYLE:
        BULLETSTYLE = std::clamp(value.toInt(), 1, 4);
        // A new style changes the text only while bullets are on; otherwise it waits for the next
        // time bullets are turned on.
        if (BULLETS)
            applyBullets();
        break;
    case CTLFONTNAME:
        FONTNAME = value;
        f.setFontFamilies(QStringList{value});
        applyCharFormat(f);
        break;
    case CTLFONTSIZE:
        // A value from 1 to 16 is taken as a combo entry and anything else as points: "5" gives 12
        // points and "30" gives 30.
        FONTSIZE = value.toInt() >= 1 && value.toInt() <= 16 ? sizeOfEntry(value.toInt()) : value.toInt();
        f.setFontPointSize(FONTSIZE);
        applyCharFormat(f);
        break;
    case CTLFONTSCRIPT:
        break; // every script is in the font already: nothing to switch
    case CTLBOLD:
        BOLD = value.toInt() != 0;
        FONTWEIGHT = BOLD ? 700 : 400;
        f.setFontWeight(BOLD ? QFont::Bold : QFont::Normal);
        applyCharFormat(f);
        break;
    case CTLITALIC:
        ITALIC = value.toInt() != 0;
        f.setFontItalic(ITALIC);
        applyCharFormat(f);
        break;
    case CTLUNDERLINE:
        UNDERLINE = value.toInt() != 0;
        f.setFontUnderline(UNDERLINE);
        applyCharFormat(f);
        break;
    case CTLFONTCOLOR:
    case CTLFONTBKCOLOR: {
        // Entry 17, or any number outside 1 to 16, gives -1, which clears the colour instead of
        // setting one.
        const long colour = colourOfEntry(value.toInt());
        (action == CTLFONTCOLOR ? FONTCOLOR : FONTBKCOLOR) = colour;
        if (colour < 0) {
            QTextCursor c = m_edit->textCursor();
            QTextCharFormat clear;
            // Merging cannot remove a property, so the format at the cursor is copied without the
            // brush and set whole on the cursor and as the editor's current format.
            clear.clearProperty(action == CTLFONTCOLOR ? QTextFormat::ForegroundBrush : QTextFormat::BackgroundBrush);
            QTextCharFormat now = c.charFormat();
            now.clearProperty(action == CTLFONTCOLOR ? QTextFormat::ForegroundBrush : QTextFormat::BackgroundBrush);
            c.setCharFormat(now);
            m_edit->setCurrentCharFormat(now);
        } else if (action == CTLFONTCOLOR) {
            f.setForeground(toQColor(colour));
            applyCharFormat(f);
        } else {
            f.setBackground(toQColor(colour));
            applyCharFormat(f);
        }
        break;
    }
    default:
        return 5;
    }
    if (action != CTLBUTTONNEW)
        m_edit->setFocus();
    return 5;
}

// Replaces the editor's content with a file, from `file` or from an Open dialog, first offering to
// save changed text. RTF is read through the codec; anything else is taken as plain text if it
// decodes as such. On any failure the reason is stored in errorText, shown in a box, and false
// returned.
bool RTFCONTROLCLASS::LOAD(const QString& file)
{
    if (!m_edit)
        return false;
    if (!mayDropText())
        return false;
    QString name = file;
    if (name.isEmpty()) {
        vrt::FileDialogArgs args;
        args.title = tr("Open");
        args.filter = QStringLiteral("RTF|*.rtf|All|*.*");
        bool chosen = false;
        if (!CallOut(this, m_edit).survives([&] { chosen = vrt::fileDialog(args); }) || !chosen)
            return false;
        name = args.file;
    }
    // The box is guarded, but this lambda does not report whether the control survived; each
    // caller finds out through its own guard.
    const auto refuse = [&](const QString& why) {
        errorText = why;
        const QString text = QStringLiteral("%1 cannot be opened: %2").arg(name, why);
        // The caller learns through its own guard whether this control is still there after the box.
        CallOut(this, m_edit).survives([&] { vrt::message(text, tr("Open"), vrt::Icon::Exclamation); });
        return false;
    };
    // A pipe or a device would never end, or end only when someone else wants it to.
    if (QFileInfo::exists(name) && !QFileInfo(name).isFile())
        return refuse(QStringLiteral("it is not a file"));
    // Taken before the read: a change while it is read shows at the save.
    vrt::FileStamp readAs = vrt::FileStamp::of(name);
    QFile in(name);
    // Opened before the size test, so a file that is missing or unreadable is refused with the
    // system's own reason.
    if (!in.open(QIODevice::ReadOnly))
        return refuse(in.errorString());
    if (in.size() > rtf::kMaxFileBytes)
        return refuse(QStringLiteral("the file is larger than %1 MB").arg(rtf::kMaxFileBytes >> 20));
    // What the file held when opened: one that grows meanwhile is not followed.
    const QByteArray data = in.read(in.size());
    // The stamp records the bytes actually read, so the save's check compares against exactly what
    // is in the editor.
    readAs.setContents(data);
    QStringList warnings;
    QString refusal;
    std::optional<PlainText> plain;
    // On failure the codec leaves the document as it was, so the plain-text fallback below starts
    // from the previous content only to replace it whole.
    if (!rtf::read(data, *m_edit->document(), &warnings, &refusal)) {
        if (!refusal.isEmpty())
            return refuse(refusal);
        // Compares the byte count to the character limit: with one byte or more per character, a
        // file within it holds no more characters than the limit.
        if (data.size() > rtf::kMaxTextChars)
            return refuse(QStringLiteral("it holds more than %1 characters").arg(rtf::kMaxTextChars));
        // Not RTF: plain text, in the encoding it was written in; anything else is refused.
        const auto text = vrt::decodeTextFile(data);
        if (!text)
            return refuse(tr("it is not a text file"));
        m_edit->setPlainText(*text);
        plain.emplace();
        // A byte-order mark fixes the encoding and is written back at the save; without one, valid
        // UTF-8 is kept as UTF-8, and otherwise no encoding is set, so plainBytes tries
        // Windows-1250 first.
        if (const auto marked = QStringConverter::encodingForData(data)) {
            plain->encoding = *marked;
            plain->mark = true;
        } else if (vrt::isUtf8(data)) {
            plain->encoding = QStringConverter::Utf8;
        }
        // Line ends are remembered only as "has CRLF", so a file with any CRLF is saved with CRLF
        // on every line.
        plain->crlf = text->contains(QLatin1String("\r\n"));
    }
    m_plain = plain;
    FILENAME = QFileInfo(name).absoluteFilePath();
    m_readAs = readAs;
    RTFFROMFILE = true;
    m_edit->document()->setModified(false);
    REFRESHFILENAME();
    m_edit->setFocus();
    return true;
}

// Writes the document to `file`, else to the current file, else to a name from a Save dialog, as
// plain text when it was read as such and the name does not end in .rtf, and as RTF otherwise. On
// success the new path, stamp and plain-text settings replace the old ones and the document counts
// as unmodified.
bool RTFCONTROLCLASS::SAVE(const QString& file)
{
    if (!m_edit)
        return false;
    QString name = file.isEmpty() ? FILENAME : file;
    if (name.isEmpty()) {
        vrt::FileDialogArgs args;
        args.title = tr("Save");
        args.filter = QStringLiteral("RTF|*.rtf|All|*.*");
        args.flags = vrt::FILE_SAVE;
        bool chosen = false;
        if (!CallOut(this, m_edit).survives([&] { chosen = vrt::fileDialog(args); }) || !chosen)
            return false;
        name = args.file;
    }
    // Whole or not at all: a full disk leaves the earlier file as it was. The file loaded or
    // saved here is written over only while it is still what it was then: another program's
    // change, or its deletion, is never undone unseen. A read-only file is refused.
    QString why;
    vrt::ReplaceRules rules;
    // Only the file this control read or last wrote carries a stamp to check; any other target is
    // written without that check.
    const bool own = !FILENAME.isEmpty() && QFileInfo(name).absoluteFilePath() == FILENAME;
    if (own && m_readAs.isSet())
        rules.readAs = m_readAs;
    // A file opened as plain text stays plain text for its other readers, unless saved as RTF.
    std::optional<PlainText> plain = m_plain;
    if (plain && name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        plain.reset();
    QString unwritable;
    const QByteArray bytes = plain ? plainBytes(*plain, &unwritable) : rtf::write(*m_edit->document());
    if (!vrt::replaceFile(name, bytes, std::move(rules), &why)) {
        errorText = why;
        // On failure nothing about the current file changes: path, stamp and modified flag stay as
        // they were.
        CallOut(this, m_edit).survives([&] { vrt::message(vrt::notSavedText(name, why), tr("Save"), vrt::Icon::Exclamation); });
        return false;
    }
    FILENAME = QFileInfo(name).absoluteFilePath();
    // The stamp is taken from the bytes just written, so the next save to this file checks against
    // them.
    m_readAs = vrt::FileStamp::of(FILENAME, &bytes);
    // plainBytes may have switched the encoding to UTF-8; keeping that here makes later saves stay
    // UTF-8 too.
    m_plain = plain;
    RTFFROMFILE = true;
    m_edit->document()->setModified(false);
    REFRESHFILENAME();
    if (!unwritable.isEmpty()) {
        const QString text = tr("%1 is saved in UTF-8: %2 cannot be written in Windows-1250.").arg(name, unwritable);
        CallOut(this, m_edit).survives([&] { vrt::message(text, tr("Save"), vrt::Icon::Information); });
    }
    return true;
}

// Encodes the editor's text for a plain-text file with the file's line ends and encoding. With no
// encoding known it tries Windows-1250 for the whole text; if any letter does not fit, each such
// letter is listed once in `unwritable` and the text is written in UTF-8 instead, with that change
// kept in `plain`.
QByteArray RTFCONTROLCLASS::plainBytes(PlainText& plain, QString* unwritable) const
{
    QString text = m_edit->toPlainText();
    if (plain.crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!plain.encoding) {
        if (const auto cp1250 = vrt::encodeCp1250(text))
            return *cp1250;
        // Every letter kept, in the one encoding that has them all; the file is UTF-8 from now on.
        for (const QChar c : std::as_const(text))
            if (!unwritable->contains(c) && !vrt::encodeCp1250(QString(c)))
                *unwritable += c;
        plain.encoding = QStringConverter::Utf8;
    }
    // The byte-order mark is written only when the file had one when read; a file moved to UTF-8
    // here gets none.
    QStringEncoder encoder(*plain.encoding, plain.mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// Clears the file name so SAVE asks for a new one; if the save fails or is cancelled, the old name
// is put back so the document stays tied to its file.
bool RTFCONTROLCLASS::SAVEAS()
{
    const QString kept = FILENAME;
    FILENAME.clear();
    bool saved = false;
    // Only this control's survival is checked; if it is gone, FILENAME must not be touched.
    if (!CallOut(this).survives([&] { saved = SAVE(); }))
        return false;
    if (saved)
        return true;
    FILENAME = kept;
    return false;
}

// Prints the document to a chosen printer or, with `pdfFile`, into that PDF; returns 0 on success,
// 1 for an invalid printer, 2 when the printer ends in error and 3 when the PDF cannot replace its
// target. An empty document prints nothing and returns 0.
int RTFCONTROLCLASS::PRINTDOCUMENT(const QString& title, bool quiet, const QString& pdfFile)
{
    if (!m_edit || m_edit->document()->isEmpty())
        return 0;
    int error = 0;
    const auto print = [&](const QString& file) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title.isEmpty() ? DOCUMENTTITLE : title);
        if (!file.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        }
        // The printer is tested before printing; only a valid printer is handed the document.
        error = printer.isValid() ? 0 : 1;
        if (!error) {
            m_edit->document()->print(&printer);
            error = printer.printerState() == QPrinter::Error ? 2 : 0;
        }
        return error == 0;
    };
    QString why;
    // A PDF is printed into a new file of its own, which then replaces the target whole through
    // the writer: a read-only file is refused, a file's mode kept.
    if (!pdfFile.isEmpty() && !vrt::replaceThroughFile(pdfFile, print, &why) && error == 0)
        error = 3;
    if (pdfFile.isEmpty())
        print(QString());
    // With `quiet` the error is only returned; otherwise a beep and a box report it.
    if (error && !quiet) {
        QApplication::beep();
        const QString text = error == 3 ? vrt::notSavedText(pdfFile, why) : QStringLiteral("Printing error %1").arg(error);
        CallOut(this, m_edit).survives([&] { vrt::message(text, QStringLiteral("Error"), vrt::Icon::Hand); });
    }
    return error;
}

// Searches from the cursor with the given flags and selects the match, which then serves as the
// start of the next search; m_lastFound remembers the outcome for replace. No match gives a beep,
// the notFound signal and then a box.
bool RTFCONTROLCLASS::find(const QString& text, int flags)
{
    if (!m_edit || text.isEmpty())
        return false;
    lastFind = text;
    const QTextCursor found = m_edit->document()->find(text, m_edit->textCursor(), qtFindFlags(flags));
    m_lastFound = !found.isNull();
    if (m_lastFound) {
        m_edit->setTextCursor(found);
        return true;
    }
    QApplication::beep();
    const QString message = QStringLiteral("\"%1\" not found.").arg(text);
    // The box is shown only if this control survives the signal's handlers.
    if (CallOut(this).survives([&] { emit notFound(message); }))
        CallOut(this).survives([&] { vrt::message(message, QStringLiteral("Search"), vrt::Icon::Question); });
    return false;
}

// Replaces the current selection only if the last find succeeded and the selection still equals
// `text` under the case rule, then finds the next match; bit 16 is removed so the next find runs
// as a single search.
bool RTFCONTROLCLASS::replace(const QString& text, const QString& with, int flags)
{
    if (!m_edit)
        return false;
    lastReplace = with;
    QTextCursor c = m_edit->textCursor();
    const Qt::CaseSensitivity cs = flags & 2 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (m_lastFound && c.hasSelection() && c.selectedText().compare(text, cs) == 0) {
        c.insertText(with);
        m_edit->setTextCursor(c);
    }
    return find(text, flags & ~16);
}

// Replaces every match from the start of the document forward, as one undo step, and returns how
// many were replaced. The upward bit is cleared, so the direction chosen in the window has no
// effect.
int RTFCONTROLCLASS::replaceAll(const QString& text, const QString& with, int flags)
{
    if (!m_edit || text.isEmpty())
        return 0;
    lastFind = text;
    lastReplace = with;
    QTextDocument* doc = m_edit->document();
    const QTextDocument::FindFlags f = qtFindFlags(flags & ~1);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    QTextCursor at(doc);
    // Each search starts just after the text inserted last, so a replacement that contains `text`
    // is not matched again: "a" replaced by "aa" in "aa" gives "aaaa" and a count of 2.
    for (;;) {
        const QTextCursor found = doc->find(text, at, f);
        if (found.isNull())
            break;
        QTextCursor r = found;
        r.insertText(with);
        at = r;
        ++count;
    }
    edit.endEditBlock();
    if (count == 0) {
        QApplication::beep();
        const QString message = QStringLiteral("\"%1\" not found.").arg(text);
        if (CallOut(this).survives([&] { emit notFound(message); }))
            CallOut(this).survives([&] { vrt::message(message, QStringLiteral("Search"), vrt::Icon::Question); });
    }
    return count;
}

// Keeps only the case and whole-word bits of `flags` and replaces every match; an empty `text`
// does nothing.
void RTFCONTROLCLASS::FINDANDREPLACE(const QString& text, const QString& with, int flags)
{
    if (!text.isEmpty())
        replaceAll(text, with, 16 | (flags & 6));
}

QString RTFCONTROLCLASS::SELECTEDTEXT() const
{
    // Qt marks paragraph breaks inside a selection with U+2029; they are given back as '\n'.
    return m_edit ? m_edit->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')) : QString();
}

// Returns whether the current text may be replaced: true when it is unchanged or the user answers
// No, the save's result for Yes, and false for Cancel or when this control or its editor did not
// survive the question.
bool RTFCONTROLCLASS::mayDropText()
{
    if (!m_edit || !m_edit->document()->isModified())
        return true;
    int answer = vrt::BUTTON_CANCEL;
    if (!CallOut(this, m_edit).survives([&] {
            answer = vrt::message(QStringLiteral("Text is changed. Do you want to save it?"),
                                  QStringLiteral("Text is changed"), vrt::Icon::Exclamation,
                                  vrt::BUTTON_YES | vrt::BUTTON_NO | vrt::BUTTON_CANCEL, vrt::BUTTON_YES);
        }))
        return false;
    if (answer == vrt::BUTTON_NO)
        return true;
    if (answer == vrt::BUTTON_YES)
        return SAVE();
    return false;
}

// Handles only event type 1 while the text is changed; every other case returns 1. Otherwise it
// asks, with no way to cancel: No returns 0, Yes returns 1 after a successful save and 2 after a
// failed one.
int RTFCONTROLCLASS::EVENTCALLBACK(int type)
{
    // Any changed text, from a file or typed into a new document: closing never drops it unasked.
    if (type != 1 || !m_edit || !m_edit->document()->isModified())
        return 1;
    int answer = vrt::BUTTON_YES;
    // With the editor gone there is no text left to keep.
    if (!CallOut(this, m_edit).survives([&] {
            answer = vrt::message(vrt::MessageArgs{QStringLiteral("Text is changed. Do you want to save it?"),
                                                   QStringLiteral("Text is changed"), vrt::Icon::Exclamation,
                                                   vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES,
                                                   vrt::MESSAGE_ANSWER_REQUIRED});
        }))
        return 1;
    if (answer == vrt::BUTTON_NO)
        return 0;
    return SAVE() ? 1 : 2;
}

// Reads the tab stops of the cursor's paragraph, in points from Qt, as whole twips (points times
// 20) in ascending order.
QList<int> RTFCONTROLCLASS::tabStops() const
{
    QList<int> out;
    if (!m_edit)
        return out;
    for (const QTextOption::Tab& t : m_edit->textCursor().blockFormat().tabPositions())
        out << int(std::lround(t.position * 20));
    std::sort(out.begin(), out.end());
    return out;
}

// Sets the given twips as tab stops of the cursor's paragraph only; every stop becomes a left tab.
void RTFCONTROLCLASS::setTabStops(const QList<int>& twips)
{
    QList<QTextOption::Tab> tabs;
    for (int t : twips)
        tabs << QTextOption::Tab(t / 20.0, QTextOption::LeftTab);
    QTextCursor c = m_edit->textCursor();
    QTextBlockFormat f = c.blockFormat();
    f.setTabPositions(tabs);
    c.setBlockFormat(f);
}

// Gives the cursor paragraph's first-line indent (c), left margin (a) and right margin (b) in
// whole twips, converted from Qt's points.
void RTFCONTROLCLASS::indents(int& a, int& b, int& c) const
{
    const QTextBlockFormat f = m_edit->textCursor().blockFormat();
    c = int(std::lround(f.textIndent() * 20));
    a = int(std::lround(f.leftMargin() * 20));
    b = int(std::lround(f.rightMargin() * 20));
}

// Inverse of indents: twips back to points, set on the cursor's paragraph only.
void RTFCONTROLCLASS::setIndents(int a, int b, int c)
{
    QTextCursor cursor = m_edit->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    f.setLeftMargin(a / 20.0);
    f.setRightMargin(b / 20.0);
    f.setTextIndent(c / 20.0);
    cursor.setBlockFormat(f);
}

// ---- the windows --------------------------------------------------------------------------

namespace {

// The list's index plus one is the unit number used by toTwips and fromTwips: 1 for 1/100 mm, 2
// for 1/1000 inch, 3 for twips.
QComboBox* unitList(QWidget* parent)
{
    auto* units = new QComboBox(parent);
    units->setObjectName(QStringLiteral("units"));
    units->addItems({QStringLiteral("1/100 of millimeter"), QStringLiteral("1/1000 of inch"),
                     QStringLiteral("twips (1/1440 of inch)")});
    return units;
}

} // namespace

// Edits the tab stops of the cursor's paragraph in a modal dialog. The stops are kept in twips
// throughout, and only the list shows them in the chosen unit, so switching units never rounds the
// stored values; they are applied only on OK after a change.
void RTFCONTROLCLASS::TABDLG(int unit)
{
    if (!m_edit)
        return;
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(m_edit.data());
    QDialog& dialog = *held;
    dialog.setObjectName(QStringLiteral("RtfTabs"));
    dialog.setWindowTitle(QStringLiteral("Tabs"));
    auto* units = unitList(&dialog);
    // Units outside 1 to 3 are clamped to the nearest one.
    units->setCurrentIndex(std::clamp(unit, 1, 3) - 1);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("tabs"));
    auto* value = new QSpinBox(&dialog);
    value->setObjectName(QStringLiteral("value"));
    value->setRange(0, 1000000);
    QList<int> twips = tabStops();
    bool changedAny = false;
    int shownUnit = units->currentIndex() + 1;
    const auto fill = [&] {
        const int row = list->currentRow();
        list->clear();
        for (int t : twips)
            list->addItem(QString::number(fromTwips(t, shownUnit)));
        // Keeps the selected row after a refill, limited to the last row; with an empty list this
        // gives -1, no selection.
        list->setCurrentRow(std::min(std::max(row, 0), int(list->count()) - 1));
    };
    fill();
    auto* insert = new QPushButton(QStringLiteral("&Insert"), &dialog);
    auto* change = new QPushButton(QStringLiteral("&Change"), &dialog);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), &dialog);
    auto* clear = new QPushButton(QStringLiteral("Clear &All"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    // Change and Delete act on a selected stop, so they are enabled only while stops exist.
    const auto enable = [&] {
        change->setEnabled(!twips.isEmpty());
        remove->setEnabled(!twips.isEmpty());
    };
    enable();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Units:"), units);
    form->addRow(QStringLiteral("&Tabs"), list);
    form->addRow(QString(), value);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {insert, change, remove, clear, ok, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(units, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        shownUnit = index + 1;
        fill();
    });
    connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        if (row >= 0 && row < twips.size())
            value->setValue(fromTwips(twips[row], shownUnit));
    });
    connect(insert, &QPushButton::clicked, &dialog, [&] {
        // Inserting does not check for duplicates, so the same position can be added twice.
        twips << toTwips(value->value(), shownUnit);
        // The list stays sorted, so a row index always points to the stop shown in that row.
        std::sort(twips.begin(), twips.end());
        changedAny = true;
        fill();
        enable();
    });
    connect(change, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0 || row >= twips.size())
            return;
        twips[row] = toTwips(value->value(), shownUnit);
        std::sort(twips.begin(), twips.end());
        changedAny = true;
        fill();
    });
    connect(remove, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0 || row >= twips.size())
            return;
        twips.removeAt(row);
        changedAny = true;
        fill();
        enable();
    });
    connect(clear, &QPushButton::clicked, &dialog, [&] {
        twips.clear();
        changedAny = true;
        fill();
        enable();
    });
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    int answer = QDialog::Rejected;
    // The stops are set only if this control and the dialog survive the modal run, the user
    // pressed OK and something was changed.
    if (CallOut(this, held.get()).survives([&] { answer = vrt::runModal(dialog); }) && answer == QDialog::Accepted && changedAny)
        setTabStops(twips);
}

// Edits the cursor paragraph's indents in a modal dialog as first line, left and right, in twips
// by default. The left shown is margin plus first-line indent, via shown and stored.
void RTFCONTROLCLASS::INDENTDLG()
{
    if (!m_edit)
        return;
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(m_edit.data());
    QDialog& dialog = *held;
    dialog.setObjectName(QStringLiteral("RtfIndents"));
    dialog.setWindowTitle(QStringLiteral("Paragraph Indents"));
    int a = 0, b = 0, c = 0;
    indents(a, b, c);
    Indents twipsShown = shown(a, b, c);
    auto* units = unitList(&dialog);
    units->setCurrentIndex(2);
    QSpinBox* boxes[3];
    for (auto*& box : boxes) {
        box = new QSpinBox(&dialog);
        box->setRange(-1000000, 1000000);
    }
    boxes[0]->setObjectName(QStringLiteral("first"));
    boxes[1]->setObjectName(QStringLiteral("left"));
    boxes[2]->setObjectName(QStringLiteral("right"));
    // Unit 3 matches the list's starting entry, twips.
    int unit = 3;
    const auto show = [&] {
        boxes[0]->setValue(fromTwips(twipsShown.first, unit));
        boxes[1]->setValue(fromTwips(twipsShown.left, unit));
        boxes[2]->setValue(fromTwips(twipsShown.right, unit));
    };
    // Reads the boxes back as twips in the unit they are shown in; it must run before `unit`
    // changes, or the values would be read in the wrong unit.
    const auto take = [&] {
        twipsShown = {toTwips(boxes[0]->value(), unit), toTwips(boxes[1]->value(), unit), toTwips(boxes[2]->value(), unit)};
    };
    show();
    connect(units, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        // Each switch converts through twips and so may round, e.g. 1 twip shown in 1/100 mm is 2,
        // which comes back as 1 twip but goes on to 3 in 1/1000 inch.
        take();
        unit = index + 1;
        show();
    });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Units:"), units);
    form->addRow(QStringLiteral("&First:"), boxes[0]);
    form->addRow(QStringLiteral("&Left:"), boxes[1]);
    form->addRow(QStringLiteral("&Right:"), boxes[2]);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    formAndButtons(dialog, form, {ok, cancel});
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    int answer = QDialog::Rejected;
    // Nothing is changed unless this control and the dialog survive the run and the user pressed
    // OK.
    if (!CallOut(this, held.get()).survives([&] { answer = vrt::runModal(dialog); }) || answer != QDialog::Accepted)
        return;
    // The boxes may have been edited since the last unit change, so they are read once more before
    // storing.
    take();
    stored(twipsShown, a, b, c);
    setIndents(a, b, c);
}

namespace {

// The modeless find window: "Find" or, with `replacing`, "Find and Replace".
class FindWindow : public QDialog {
public:
    // The window deletes itself when closed, and its buttons call find, replace and replaceAll on
    // `rtf` with the flags read from its boxes at the time of each click.
    FindWindow(RTFCONTROLCLASS& rtf, bool replacing, const QString& text, QWidget* parent) : QDialog(parent)
    {
        setObjectName(replacing ? QStringLiteral("RtfReplace") : QStringLiteral("RtfFind"));
        setWindowTitle(replacing ? QStringLiteral("Find and Replace") : QStringLiteral("Find"));
        setAttribute(Qt::WA_DeleteOnClose);
        // The search text is `text` if given, else the editor's selection, else the last searched
        // text.
        auto* what = new QLineEdit(text.isEmpty() ? (rtf.SELECTEDTEXT().isEmpty() ? rtf.lastFind : rtf.SELECTEDTEXT()) : text);
        what->setObjectName(QStringLiteral("what"));
        what->setMaxLength(255);
        auto* with = new QLineEdit(rtf.lastReplace);
        with->setObjectName(QStringLiteral("with"));
        with->setMaxLength(255);
        auto* whole = new QCheckBox(QStringLiteral(" &Whole words only"));
        whole->setObjectName(QStringLiteral("whole"));
        auto* up = new QRadioButton(QStringLiteral("&Up"));
        up->setObjectName(QStringLiteral("up"));
        auto* down = new QRadioButton(QStringLiteral("&Down"));
        down->setChecked(true); // the direction option starts on 1: down
        auto* cs = new QCheckBox(QStringLiteral(" &Case sensitive search"));
        cs->setObjectName(QStringLiteral("case"));
        auto* next = new QPushButton(QStringLiteral("&Find Next"));
        next->setObjectName(QStringLiteral("next"));
        next->setDefault(true);
        auto* one = new QPushButton(QStringLiteral("&Replace"));
        one->setObjectName(QStringLiteral("replace"));
        auto* all = new QPushButton(QStringLiteral("Replace &All"));
        all->setObjectName(QStringLiteral("all"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Fi&nd what:"), what);
        if (replacing)
            form->addRow(QStringLiteral("Replace with:"), with);
        else
            with->hide();
        auto* direction = new QHBoxLayout;
        direction->addWidget(up);
        direction->addWidget(down);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(whole);
        layout->addWidget(cs);
        layout->addLayout(direction);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(next);
        if (replacing) {
            buttons->addWidget(one);
            buttons->addWidget(all);
        } else {
            one->hide();
            all->hide();
        }
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // These flags never carry bit 16; only Replace All adds it.
        const auto flags = [=] { return findFlags(up->isChecked(), cs->isChecked(), whole->isChecked()); };
        connect(next, &QPushButton::clicked, this, [&rtf, what, flags] { rtf.find(what->text(), flags()); });
        connect(one, &QPushButton::clicked, this,
                [&rtf, what, with, flags] { rtf.replace(what->text(), with->text(), flags()); });
        connect(all, &QPushButton::clicked, this,
                [&rtf, what, with, flags] { rtf.replaceAll(what->text(), with->text(), flags() | 16); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    }
};

} // namespace

// Each call opens a new modeless Find window parented to the editor's top-level window.
void RTFCONTROLCLASS::FINDDLG(const QString& text)
{
    if (m_edit)
        (new FindWindow(*this, false, text, m_edit->window()))->show();
}

// Same as FINDDLG, but the window also shows the replacement field and the Replace and Replace All
// buttons.
void RTFCONTROLCLASS::FINDANDREPLACEDLG(const QString& text)
{
    if (m_edit)
        (new FindWindow(*this, true, text, m_edit->window()))->show();
}

} // namespace ext
