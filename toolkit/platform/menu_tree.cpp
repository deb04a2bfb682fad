#include "toolkit/platform/menu_tree.h"

bool CMenuTree::append(const char* text, int32_t command, int flags) {
    if (!(flags & kMenuItemSeparator) && (command < 0 || command >= kMenuCommandLimit)) {
        return false;
    }
    CMenuTreeItem item;
    item.text = text ? text : "";
    item.command = command;
    item.flags = flags;
    items.push_back(std::move(item));
    return true;
}

bool CMenuTree::appendSubMenu(const char* text, CPlatformMenu* subMenu, int flags) {
    CMenuTree* tree = dynamic_cast<CMenuTree*>(subMenu);
    if (!tree || tree == this) {
        return false;
    }
    CMenuTreeItem item;
    item.text = text ? text : "";
    item.flags = flags & ~kMenuItemSeparator;
    item.subMenu.reset(tree);
    items.push_back(std::move(item));
    return true;
}

std::unique_ptr<CMenuTree> CMenuTree::clone() const {
    auto copy = std::make_unique<CMenuTree>();
    for (const CMenuTreeItem& item : items) {
        CMenuTreeItem twin;
        twin.text = item.text;
        twin.command = item.command;
        twin.flags = item.flags;
        if (item.subMenu) {
            twin.subMenu = item.subMenu->clone();
        }
        copy->items.push_back(std::move(twin));
    }
    return copy;
}

int32_t CMenuTree::commandAt(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const CMenuTreeItem& item : items) {
        if (item.isSeparator() || item.text != head) {
            continue;
        }
        if (slash == std::string::npos) {
            return item.isChoosable() ? item.command : -1;
        }
        if (item.subMenu && !(item.flags & (kMenuItemGreyed | kMenuItemDisabled))) {
            return item.subMenu->commandAt(path.substr(slash + 1));
        }
        return -1;
    }
    return -1;
}
