#include <windows.h>

#include "vst3/vst3_view.h"

// On Windows the host's message loop delivers the editor's window messages; a timer of the
// user-interface thread runs the idle about 30 times a second.
const char* const kVst3WindowType = V3_VIEW_PLATFORM_TYPE_HWND;

namespace {

constexpr UINT kIdlePeriodMs = 33;
constexpr int kMaxOpenViews = 64;
CVst3View* gOpenViews[kMaxOpenViews] = {};

void CALLBACK idleTimerFired(HWND, UINT, UINT_PTR timer, DWORD) {
    for (CVst3View* view : gOpenViews) {
        if (view && view->idleTimer == timer) {
            view->idle();
            return;
        }
    }
}

} // namespace

void startViewIdle(CVst3View& view) {
    for (CVst3View*& slot : gOpenViews) {
        if (!slot) {
            view.idleTimer = SetTimer(nullptr, 0, kIdlePeriodMs, idleTimerFired);
            if (view.idleTimer != 0) {
                slot = &view;
            }
            return;
        }
    }
}

void stopViewIdle(CVst3View& view) {
    for (CVst3View*& slot : gOpenViews) {
        if (slot == &view) {
            KillTimer(nullptr, view.idleTimer);
            view.idleTimer = 0;
            slot = nullptr;
        }
    }
}
