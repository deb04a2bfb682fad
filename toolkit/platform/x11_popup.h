#pragma once
#include "toolkit/platform/menu_tree.h"
#include <X11/Xlib.h>

// Shows the menu on the X server as override-redirect windows drawn by ourselves, grabs the
// pointer and the keyboard, and tracks the user's choice until an item is picked (release or
// click on it), Escape or a click outside cancels, or the connection is lost (*connectionLost
// becomes true). trackingButton (kPlatformLeft or kPlatformRight): with the right button,
// releasing either button picks. Returns the chosen command or -1.
int32_t trackX11PopupMenu(Display* display, const CMenuTree& menu, const CPosition& where,
                          int trackingButton, const bool* connectionLost);
