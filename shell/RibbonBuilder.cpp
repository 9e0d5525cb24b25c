#include "shell/RibbonBuilder.h"

#include "controls/Images.h"
#include "controls/RibbonBar.h"
#include "shell/RibbonModel.h"

namespace shell {
namespace {

// Captions are given by retranslateRibbon, the one place that sets them.
template <class Target>
void addItems(Target& target, const std::vector<RibbonItemDef>& items)
{
    for (const RibbonItemDef& item : items) {
        controls::RibbonControl* c = target.add(static_cast<controls::RibbonControl::Type>(item.kind),
                                                item.id, QString(), item.beginGroup);
        if (!item.items.empty())
            addItems(*c->commandBar(), item.items);
    }
}

void translateItems(const QList<controls::RibbonControl*>& built, const std::vector<RibbonItemDef>& items,
                    const Translate& translate)
{
    for (int i = 0; i < built.size() && i < int(items.size()); ++i) {
        built[i]->setText(translate(items[i].caption));
        if (controls::RibbonCommandBar* bar = built[i]->existingCommandBar())
            translateItems(bar->controls(), items[i].items, translate);
    }
}

void translateTab(controls::RibbonBar& bar, int index, const RibbonTabDef& tab, const Translate& translate)
{
    // Group ids repeat within a tab, so groups and controls are matched by position.
    const QList<controls::RibbonGroup*> groups = bar.groups(index);
    for (int g = 0; g < groups.size() && g < int(tab.groups.size()); ++g) {
        groups[g]->setCaption(translate(tab.groups[g].caption));
        translateItems(groups[g]->controls(), tab.groups[g].controls, translate);
    }
}

} // namespace

void buildRibbon(controls::RibbonBar& bar, const QString& dataFolder, const Translate& translate,
                 int selectedTab)
{
    for (const RibbonIconDef& icon : ribbonIcons())
        bar.setIcon(icon.id, controls::imageIcon(dataFolder, icon.file));
    bar.setQuickAccessVisible(false);
    bar.setQuickAccessBelow(true);
    bar.setAllowMinimize(false);

    // A tab's groups are made when it is first shown or asked for, with the captions of the
    // language then in use; only the tab shown first is made at start.
    const auto& tabs = ribbonTabs();
    for (int k = 0; k < int(tabs.size()); ++k) {
        const RibbonTabDef& tab = tabs[k];
        const int index = bar.insertTab(k, translate(tab.caption), tab.id);
        bar.setTabFiller(index, [&bar, &tab, translate] {
            const int at = bar.tabIndexOfId(tab.id);
            for (const RibbonGroupDef& g : tab.groups) {
                controls::RibbonGroup* group = bar.addGroup(at, QString(), g.id);
                addItems(*group, g.controls);
                if (g.hidden)
                    group->setVisible(false);
            }
            translateTab(bar, at, tab, translate);
        });
    }
    bar.selectTab(selectedTab - 1);
}

void retranslateRibbon(controls::RibbonBar& bar, const Translate& translate)
{
    // A tab not made yet takes its captions when it is made.
    const auto& tabs = ribbonTabs();
    for (int k = 0; k < int(tabs.size()) && k < bar.tabCount(); ++k) {
        bar.setTabCaption(k, translate(tabs[k].caption));
        if (bar.tabFilled(k))
            translateTab(bar, k, tabs[k], translate);
    }
}

} // namespace shell
