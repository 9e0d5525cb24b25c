#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "chrome/ResizeWindow.h"
#include "procedures/organiser/panes/PaneLayout.h"

class QTabWidget;
class QWidget;
namespace MH { class WidgetResizeAccess; class SplitterBar; }
namespace vrt { class IniFile; }

// The window's resizer, which places every control of the pages, and the pages' splitter
// bars with their saved positions.
namespace organiser {

// Where `w` stands in `window`'s coordinates, whichever page holds it.
QRect rectIn(const QWidget* window, const QWidget* w);

// The resizer of the organiser window. Each page registers its controls when it is composed,
// with their rectangles at the window's design size; the resizer places them at the
// window's size then and at every resize after, by the resize table's factors. A control
// outside the table takes the factors of the control it stands by. The bars move the
// controls beside them and the resizer keeps the places they were dragged to.
class PageSplitters : public QObject {
    Q_OBJECT
public:
    // The mail page's positions are kept in the settings file `iniPath`.
    PageSplitters(QWidget* window, QString iniPath);
    ~PageSplitters() override;

    struct Placed {
        int control;
        QWidget* widget;
        QRect design;     // in the window, at the design size
        int relative = 0; // a control outside the table follows this one (0: stays put)
    };
    // Registers a page's controls and lays them out at the window's current size; its bars
    // come to their saved places (or their first ones).
    void addPage(const std::vector<Placed>& controls);
    // The controls of tab `index` of `tabs` are shown only while that tab is.
    void addTab(QTabWidget* tabs, int index, const std::vector<QWidget*>& controls);

    MH::SPLITWINDOWCLASS* bar(int bar) const;
    MH::SplitterBar* barWidget(int bar) const;
    MH::RESIZEWINDOWCLASS& resizer();
    // The controls placed anew for the window's current size (nothing when it has not changed).
    int resizeControls();

    // W_First.SaveMainLayout; nothing is written for a page never laid out.
    bool saveMainLayout();
    // W_First.SetupSplitters: the saved positions come back, within the limits.
    void setupSplitters();
    // Control `upper` becomes `height` high and `lower`, right below it, takes the rest down
    // to its bottom edge, keeping `keep` pixels of it at least; both follow the window from
    // there as before.
    void stackHeight(int upper, int lower, int height, int keep);

protected:
    // A pane that asks for more room (the task panel, for a longer heading) gets it until the
    // user places its bar.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Resizer;
    void restoreBars(const std::vector<int>& bars);
    std::optional<int> savedBar(const vrt::IniFile& ini, int bar) const;
    // The size the settings keep for the pane beside `bar`; none when they keep none.
    std::optional<int> savedSize(const vrt::IniFile& ini, int bar) const;
    void holdBars();
    // The farthest place of across bar `bar` that leaves the pane before bar `pushed`, which
    // `bar` pushes along, the width it needs with `pushed` within its limits; none where
    // `pushed` has no such pane.
    std::optional<int> pushedRoom(int bar, int pushed, int extent) const;
    bool saveSplitterPanes(vrt::IniFile& ini);
    std::optional<QRect> geometry(int control) const;
    void showTab(QTabWidget* tabs);

    QWidget* m_window;
    MH::WidgetResizeAccess* m_access;
    std::unique_ptr<Resizer> m_resizer;
    std::map<int, std::unique_ptr<MH::SPLITWINDOWCLASS>> m_bars;
    QString m_iniPath;
    std::map<int, QPointer<QWidget>> m_controls;
    std::map<QTabWidget*, std::map<int, std::vector<QPointer<QWidget>>>> m_tabs;
    // Where each bar is wanted (as its reference at the design size) and its reference when
    // last seen: a reference changed since was changed by the user's drag.
    struct Hold {
        int wanted = 0;
        QRect lastRef;
        bool known = false;
        bool userPlaced = false; // dragged this run, or restored from what a drag left
        // The room of the two panes beside a bar that shares (see `sharedBars`) when it was
        // placed; in less room both panes give way in proportion. 0: the first pane keeps
        // its width.
        int placedRoom = 0;
    };
    std::map<int, Hold> m_hold;
    void noteReferences();
    int wantedAt(int bar, int reference) const;
    // From the first pane's left edge to the second's right edge; none for a bar that
    // does not share.
    std::optional<int> sharedRoom(int bar) const;
    // The room a bar's first size was meant for: the panes share it as their design
    // rectangles do.
    int firstRoom(int bar, int firstSize) const;
    std::map<int, QRect> m_design;
    bool m_holding = false;
};

} // namespace organiser
