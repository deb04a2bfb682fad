#include "toolkit/platform/x11_platform.h"
#include "vst3/vst3_view.h"

// On Linux the host's run loop (which its frame offers) runs the editor: it watches the
// editor's X connection and calls back when events arrive, and its timer runs the idle about
// 30 times a second. The editor has no thread of its own.
const char* const kVst3WindowType = V3_VIEW_PLATFORM_TYPE_X11;

namespace {

constexpr uint64_t kIdlePeriodMs = 33;

} // namespace

void startViewIdle(CVst3View& view) {
    v3_run_loop** loop = nullptr;
    if (!view.frame || !*view.frame ||
        v3_cpp_obj_query_interface(view.frame, v3_run_loop_iid, &loop) != V3_OK || !loop) {
        return;
    }
    view.idleSource = loop;
    v3_run_loop* calls = v3_cpp_obj(loop);
    const int descriptor = CX11Platform::instance().connectionNumber();
    if (descriptor >= 0 && calls->register_event_handler) {
        calls->register_event_handler(loop, reinterpret_cast<v3_event_handler**>(&view.eventFace),
                                      descriptor);
    }
    if (calls->register_timer) {
        calls->register_timer(loop, reinterpret_cast<v3_timer_handler**>(&view.timerFace),
                              kIdlePeriodMs);
    }
}

void stopViewIdle(CVst3View& view) {
    v3_run_loop** loop = static_cast<v3_run_loop**>(view.idleSource);
    if (!loop) {
        return;
    }
    v3_run_loop* calls = v3_cpp_obj(loop);
    if (calls->unregister_timer) {
        calls->unregister_timer(loop, reinterpret_cast<v3_timer_handler**>(&view.timerFace));
    }
    if (calls->unregister_event_handler) {
        calls->unregister_event_handler(loop,
                                        reinterpret_cast<v3_event_handler**>(&view.eventFace));
    }
    v3_cpp_obj_unref(loop);
    view.idleSource = nullptr;
}
