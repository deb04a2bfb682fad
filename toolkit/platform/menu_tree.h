#pragma once
#include "toolkit/platform/platform.h"
#include <memory>
#include <string>
#include <vector>

class CMenuTree;

// One item of a popup menu as the platform was asked to show it.
struct CMenuTreeItem {
    std::string text;
    int32_t command = -1;
    int flags = 0;
    std::unique_ptr<CMenuTree> subMenu;

    bool isSeparator() const { return (flags & kMenuItemSeparator) != 0; }
    // An item the user can pick (a sub-menu item opens its sub-menu instead).
    bool isChoosable() const {
        return !isSeparator() && !(flags & (kMenuItemGreyed | kMenuItemDisabled)) && !subMenu;
    }
};

// A popup menu kept as plain data, for backends that draw their menus themselves (and for the
// headless double, which lets tests read what was built).
class CMenuTree : public CPlatformMenu {
public:
    bool append(const char* text, int32_t command, int flags);
    // Takes the sub-menu over when it is a CMenuTree.
    bool appendSubMenu(const char* text, CPlatformMenu* subMenu, int flags);
    // A deep copy.
    std::unique_ptr<CMenuTree> clone() const;
    // The command of the choosable item reached through the texts of a path ("Tunings/Just":
    // item "Tunings" of this menu, then item "Just" of its sub-menu); -1 when there is none.
    int32_t commandAt(const std::string& path) const;

    std::vector<CMenuTreeItem> items;
};
