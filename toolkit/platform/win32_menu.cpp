#include "toolkit/platform/win32_platform.h"

#include <windows.h>

#include <new>

namespace {

// A popup menu of USER. Item identifiers are the commands plus one: TrackPopupMenu answers 0
// for "nothing chosen", and 0 is a valid command.
class CWin32Menu : public CPlatformMenu {
public:
    explicit CWin32Menu(HMENU handle) : handle(handle) {}
    ~CWin32Menu() override {
        if (handle) {
            DestroyMenu(handle); // with its sub-menus
        }
    }
    CWin32Menu(const CWin32Menu&) = delete;
    CWin32Menu& operator=(const CWin32Menu&) = delete;

    HMENU handle;
};

UINT menuFlagsOf(int flags) {
    UINT result = MF_STRING;
    if (flags & kMenuItemGreyed) {
        result |= MF_GRAYED;
    } else if (flags & kMenuItemDisabled) {
        result |= MF_DISABLED;
    }
    if (flags & kMenuItemChecked) {
        result |= MF_CHECKED;
    }
    if (flags & kMenuItemColumnBreak) {
        result |= MF_MENUBARBREAK;
    }
    return result;
}

} // namespace

CPlatformMenu* CWin32Platform::createPopupMenu() {
    HMENU handle = CreatePopupMenu();
    if (!handle) {
        return nullptr;
    }
    CWin32Menu* menu = new (std::nothrow) CWin32Menu(handle);
    if (!menu) {
        DestroyMenu(handle);
    }
    return menu;
}

bool CWin32Platform::appendMenuItem(CPlatformMenu* platformMenu, const char* text, int32_t command,
                                    int flags) {
    auto* menu = dynamic_cast<CWin32Menu*>(platformMenu);
    if (!menu) {
        return false;
    }
    if (flags & kMenuItemSeparator) {
        return AppendMenuA(menu->handle, MF_SEPARATOR, 0, nullptr) != 0;
    }
    if (command < 0 || command >= kMenuCommandLimit) {
        return false;
    }
    return AppendMenuA(menu->handle, menuFlagsOf(flags), UINT_PTR(command) + 1, text ? text : "") !=
           0;
}

bool CWin32Platform::appendSubMenu(CPlatformMenu* platformMenu, const char* text,
                                   CPlatformMenu* platformSubMenu, int flags) {
    auto* menu = dynamic_cast<CWin32Menu*>(platformMenu);
    auto* subMenu = dynamic_cast<CWin32Menu*>(platformSubMenu);
    if (!menu || !subMenu || menu == subMenu) {
        return false;
    }
    if (!AppendMenuA(menu->handle, menuFlagsOf(flags & ~kMenuItemChecked) | MF_POPUP,
                     reinterpret_cast<UINT_PTR>(subMenu->handle), text ? text : "")) {
        return false;
    }
    // The sub-menu's handle now belongs to the menu, which destroys it with itself.
    subMenu->handle = nullptr;
    delete subMenu;
    return true;
}

int32_t CWin32Platform::trackPopupMenu(CPlatformMenu* platformMenu, const CPosition& where,
                                       int trackingButton, CPlatformWindow* owner) {
    auto* menu = dynamic_cast<CWin32Menu*>(platformMenu);
    HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->nativeHandle()) : nullptr;
    if (!ownerWindow || !IsWindow(ownerWindow)) {
        ownerWindow = GetActiveWindow();
    }
    if (!menu || !ownerWindow) {
        return -1;
    }
    const UINT button = trackingButton == kPlatformRight ? TPM_RIGHTBUTTON : TPM_LEFTBUTTON;
    const UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY | button;
    const BOOL chosen =
        TrackPopupMenu(menu->handle, flags, where.x, where.y, 0, ownerWindow, nullptr);
    return chosen > 0 ? int32_t(chosen) - 1 : -1;
}

void CWin32Platform::destroyPopupMenu(CPlatformMenu* menu) {
    delete menu;
}

void CWin32Platform::showMessageBox(const char* caption, const char* message) {
    if (!MessageBoxA(nullptr, message ? message : "", caption ? caption : "",
                     MB_OK | MB_TASKMODAL)) {
        debugOutput(caption);
        debugOutput("\n");
        debugOutput(message);
        debugOutput("\n");
    }
}
