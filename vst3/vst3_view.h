#pragma once
#include <atomic>
#include <cstdint>

#include "vst3/vst3_interfaces.h"
#include "vst3/vst3_plugin.h"

// The editor's view: the instrument's editor embedded in the host's window (an X11 window id
// on Linux, an HWND on Windows), its events and its idle run from the host's own loop.
class CVst3View {
public:
    explicit CVst3View(CVst3Plugin* plugin);
    ~CVst3View();
    CVst3View(const CVst3View&) = delete;
    CVst3View& operator=(const CVst3View&) = delete;

    v3_plugin_view** record() { return reinterpret_cast<v3_plugin_view**>(&viewFace); }
    void* queryInterface(const v3_tuid iid);
    uint32_t addReference();
    uint32_t release();

    bool supports(const char* type) const;
    v3_result attach(void* parent, const char* type);
    v3_result remove();
    v3_result size(v3_view_rect* rect) const;
    v3_result setFrame(v3_plugin_frame** newFrame);
    v3_result setScale(float scale);
    // The editor's idle pass: its events, its pending updates, and the host told of changes.
    void idle();
    // The editor's new size after a zoom, asked of the host; true when it agrees.
    bool canRequestResize() const;
    bool requestResize(intptr_t width, intptr_t height);

    CVst3Plugin* plugin;
    v3_plugin_frame** frame = nullptr;
    bool open = false;
    // Where the platform keeps what runs the idle (the host's run loop, a timer).
    void* idleSource = nullptr;
    uintptr_t idleTimer = 0;

    SVst3Face<v3_plugin_view_cpp, CVst3View> viewFace;
    SVst3Face<v3_plugin_view_content_scale_cpp, CVst3View> scaleFace;
    SVst3Face<v3_event_handler_cpp, CVst3View> eventFace;
    SVst3Face<v3_timer_handler_cpp, CVst3View> timerFace;

private:
    std::atomic<uint32_t> references{1};
    uint32_t requestedWidth = 0;
    uint32_t requestedHeight = 0;
};

// The platform's side of the view (vst3_view_x11.cpp, vst3_view_win32.cpp).
extern const char* const kVst3WindowType;
// Starts the idle of an open view on the host's loop; stops it.
void startViewIdle(CVst3View& view);
void stopViewIdle(CVst3View& view);
