#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "procedures/common/Hyperlinks.h"

class QAbstractItemView;
class QWidget;

namespace VelmoraDll {

// Makes controls, and columns of lists, behave as links: their own colour, a bright colour and
// the hand cursor while the mouse is over them, and the link started by the desktop's handler
// on a click. A window owns one object and registers its links with AddItem.
class Tornavellic : public QObject {
    Q_OBJECT
public:
    struct Item {
        QPointer<QWidget> CONTROL;
        int COLUMN = 0; // lists: the link column (1-based)
        QString URL;    // empty: the control's own text
        int NORMAL = -1;
        int BRIGHT = -1;
        int INACTIVECOLOR = -1;
        int STYLE = 0; // lists: the link style; STYLE + 1 is its bright style
        bool UNDERLINE = false;
        int USEEVENT = 0;
        int WORKING = 0; // 1 while bright; lists: the 1-based row under the mouse
        bool HANDCURSOR = false;
        bool ACTIVE = true;
        int USESTDACTION = 0;
        int SKYPEFUNCTION = 0;
    };

    // Null arguments use the desktop's associations and a detached xdg-open.
    explicit Tornavellic(std::unique_ptr<links::HandlerLookup> lookup = nullptr,
                         std::unique_ptr<links::LinkOpener> opener = nullptr, QObject* parent = nullptr);
    ~Tornavellic() override;

    // The field events a link reacts to.
    enum Event { Accepted = 1, MouseIn = 11, MouseLeave = 12, MouseOver = 13, EntryClick = 15 };
    // An entry control's standard action: a click on an entry that does not have the focus
    // selects it; a click on the entry that has it starts the link.
    enum EntryAction { NoAction = 0, SelectFirst = 1 };

    // Looks up the programs that open web pages and mail (FindHandlers).
    void Init();
    // Registers a link. Lists (item views): `text` is the column number; a negative style also
    // shows the hand cursor over the column's links. Colours are 0x00BBGGRR values. An entry
    // control with an `action` starts its text only as the action allows.
    virtual void AddItem(QWidget* control, const QString& text = {}, std::optional<int> normal = {},
                         std::optional<int> style = {}, std::optional<int> bright = {}, int action = NoAction);
    // Registers a label or entry as a link with the colour and underline it has now, unless
    // given. False for any other kind of control.
    virtual bool AddControl(QWidget* control, const QString& text = {}, std::optional<int> normal = {},
                            std::optional<int> bright = {}, std::optional<int> style = {});
    // Records the header text of each column of a list, so that RemapColumns can follow the
    // columns when the list's columns are rearranged.
    virtual void TrackColumns(QAbstractItemView* list);
    // Moves the list's links to the columns that now show the recorded headers; answers the
    // change log ("old -> new" a line), empty when nothing moved.
    virtual QString RemapColumns(QAbstractItemView* list);
    // Re-checks one control's links (null: all) and applies their look.
    virtual void CheckItems(QWidget* control = nullptr);
    // The link text of a control or list cell (row 1-based); "" when there is none.
    virtual QString GetURL(QWidget* control, int column, int row);
    virtual void SetURL(QWidget* control, const QString& text);
    virtual bool SetActive(QWidget* control, bool active);
    // 1 when a program for the link exists (OPENPROGRAM then names it).
    virtual bool CheckHandler(const QString& text, int skypeFunction);
    // Starts URLTORUN; a limit of 0 means LIMITURL.
    virtual void RunURL(QWidget* control, int limit);
    virtual void ErrorBox(const QString& text, const QString& caption, int code);
    virtual void Debug(const QString& text);
    // False once the program's Debug ended these links.
    bool FindHandlers();

    const std::vector<Item>& items() const { return m_items; }

    // The command line the debug switches are read from (the program's own by default).
    QStringList COMMANDLINE;

    QString HYPERBROWSER;
    QString HYPEREMAIL;
    QString OPENPROGRAM;
    QString URLTORUN;
    int LIMITURL = 0;
    bool URLISNOTANEMAIL = false;
    bool ENCODEEMAILS = false;
    bool TRYTOSTARTINEXISTINGWINDOW = false;
    bool CHECKURLS = false;
    bool DISABLE = false;
    bool INITED = false;
    QPointer<QWidget> LASTFIELDSELECTED; // the control that last got the focus

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The column (from 1) under the mouse in the last mouse event on the list; 0 when none.
    int mouseColumn(QWidget* list) const;

private:
    class LinkDelegate;
    Item* findItem(QWidget* control, int column);
    void ApplyLook(Item& item);
    // False when the link's hooks deleted the control or these links.
    bool RunItem(Item item, int row);
    bool handleListEvent(QAbstractItemView* view, QEvent* event);
    bool debugSwitch(const char* name) const;
    // The program's Debug, through the guard: false once it ended these links.
    bool debug(const QString& text);
    bool entryClick(Item& item);
    void setLinkColumn(QAbstractItemView* view, Item& item, int column);

    struct Tracked {
        QString OLDFORMATCOL;
        int COLUMNNO = 0;
    };
    std::map<QAbstractItemView*, std::vector<Tracked>> m_tracker;
    std::map<QWidget*, int> m_mouseColumn;
    std::optional<bool> m_debugOn;
    QPointer<QWidget> m_focusedByClick; // the entry whose focus came with the click under way

    // A link the desktop's opener ended on without opening it: the user is told.
    static void tellUnopened(const QStringList& arguments, int code);

    std::unique_ptr<links::HandlerLookup> m_lookup;
    std::unique_ptr<links::LinkOpener> m_opener;
    std::vector<Item> m_items;
};

} // namespace VelmoraDll
