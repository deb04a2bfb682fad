#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <new>

#include "host/host_editor.h"
#include "lv2/instance-access/instance-access.h"
#include "lv2/lv2_features.h"
#include "lv2/lv2_plugin.h"
#include "lv2/lv2_uris.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"

namespace {

// The host's scale reaches the instrument as the VST 2 boundary's scale request does.
constexpr int32_t kScaleRequest = fourCharCode('P', 'r', 'e', 'S');
constexpr intptr_t kScaleValue = fourCharCode('A', 'e', 'C', 's');

// Counts the X errors of our own connection while our requests run; the others go on to the
// handler that was there before (the host's or the editor's).
Display* gTrappedDisplay = nullptr;
XErrorHandler gUntrappedHandler = nullptr;
int gTrappedErrors = 0;

int onTrappedError(Display* display, XErrorEvent* event) {
    if (display == gTrappedDisplay) {
        ++gTrappedErrors;
        return 0;
    }
    return gUntrappedHandler ? gUntrappedHandler(display, event) : 0;
}

// Runs requests on display and answers whether the server refused none of them: a host's
// parent that is gone never ends the host's process.
template <typename TRequests> bool runTrapped(Display* display, TRequests requests) {
    gTrappedDisplay = display;
    gTrappedErrors = 0;
    gUntrappedHandler = XSetErrorHandler(onTrappedError);
    requests();
    XSync(display, False);
    XSetErrorHandler(gUntrappedHandler);
    gTrappedDisplay = nullptr;
    return gTrappedErrors == 0;
}

// The editor as an LV2 X11 user interface, reaching the instrument through instance access.
// Dial drags go to the host as port writes between touch begin and end; the host's port
// values reach the dials through portEvent.
class CLv2Ui final : public CLv2EditListener {
public:
    CLv2Ui(CLv2Plugin* plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
           const LV2UI_Touch* touch, const LV2UI_Resize* resize)
        : plugin(plugin), effect(plugin->record()), write(write), controller(controller),
          touch(touch), resize(resize && resize->ui_resize ? resize : nullptr) {}

    ~CLv2Ui() {
        plugin->setEditListener(nullptr);
        if (opened) {
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        }
        if (display) {
            if (holder) {
                runTrapped(display, [&] { XDestroyWindow(display, holder); });
            }
            XCloseDisplay(display);
        }
    }

    // Opens the editor inside parent; false when it cannot. The host's widget is a window of
    // ours that holds the editor's, so that it stays the same when a zoom remakes the editor.
    bool open(void* parent, float scale, LV2UI_Widget* widget) {
        if (scale > 0.0f) {
            effect->dispatcher(effect, effVendorSpecific, kScaleRequest, kScaleValue, nullptr,
                               scale);
        }
        ERect* rect = nullptr;
        effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
        display = XOpenDisplay(nullptr);
        if (!display || !rect) {
            return false;
        }
        Window made = 0;
        const bool madeWell = runTrapped(display, [&] {
            made = XCreateSimpleWindow(display, Window(reinterpret_cast<uintptr_t>(parent)), 0, 0,
                                       unsigned(rect->right - rect->left),
                                       unsigned(rect->bottom - rect->top), 0, 0, 0);
            // Keys a host forwards to its widget go on to the editor's window.
            XSelectInput(display, made, KeyPressMask | KeyReleaseMask);
            XMapWindow(display, made);
        });
        if (!madeWell || !made) {
            return false;
        }
        holder = made;
        plugin->setEditListener(this);
        if (effect->dispatcher(effect, effEditOpen, 0, 0,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(holder)),
                               0.0f) == 0) {
            return false;
        }
        opened = true;
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(holder));
        // The first size the host hears is the scaled one, the parent's screen's included.
        resizeHolder(rect->right - rect->left, rect->bottom - rect->top);
        if (resize) {
            resize->ui_resize(resize->handle, rect->right - rect->left, rect->bottom - rect->top);
        }
        return true;
    }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (port >= kNumParams || format != 0 || size != sizeof(float) || !buffer) {
            return;
        }
        float value;
        std::memcpy(&value, buffer, sizeof value);
        if (!(value >= 0.0f && value <= 1.0f)) {
            return;
        }
        const int32_t index = static_cast<int32_t>(port);
        if (effect->getParameter(effect, index) != value) {
            effect->setParameter(effect, index, value);
        }
    }

    int idle() {
        forwardKeys();
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        return 0;
    }

    void beginEdit(int32_t index) override {
        if (touch && index >= 0 && index < kNumParams) {
            touch->touch(touch->handle, static_cast<uint32_t>(index), true);
        }
    }
    void automate(int32_t index, float value) override {
        if (write && index >= 0 && index < kNumParams) {
            // A switch's port holds one of its settings, whatever point of it the editor set.
            const float port = switchSettingValue(index, value);
            write(controller, static_cast<uint32_t>(index), sizeof port, 0, &port);
        }
    }
    void endEdit(int32_t index) override {
        if (touch && index >= 0 && index < kNumParams) {
            touch->touch(touch->handle, static_cast<uint32_t>(index), false);
        }
    }
    // A zoom: the host's ui:resize takes the new size; without it the size stays.
    bool canResize() const override { return resize != nullptr; }
    bool resizeWindow(int32_t width, int32_t height) override {
        if (!resize || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
            resize->ui_resize(resize->handle, width, height) != 0) {
            return false;
        }
        resizeHolder(width, height);
        return true;
    }

private:
    // Hands the key events the host sent to our widget to the editor's window inside it.
    void forwardKeys() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type != KeyPress && event.type != KeyRelease) ||
                event.xkey.window != holder) {
                continue;
            }
            const Window editorWindow = innermostChild();
            if (!editorWindow) {
                continue;
            }
            event.xkey.window = editorWindow;
            runTrapped(display, [&] {
                XSendEvent(display, editorWindow, True,
                           event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
            });
        }
    }

    // The editor's window: the newest child of ours.
    Window innermostChild() {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        runTrapped(display, [&] {
            if (XQueryTree(display, holder, &root, &up, &children, &count) && count > 0) {
                found = children[count - 1];
            }
        });
        if (children) {
            XFree(children);
        }
        return found;
    }

    // The size hints say the size too: embedding hosts read them as the widget's fixed size.
    void resizeHolder(int32_t width, int32_t height) {
        XSizeHints hints{};
        hints.flags = PBaseSize | PMinSize | PMaxSize;
        hints.base_width = hints.min_width = hints.max_width = width;
        hints.base_height = hints.min_height = hints.max_height = height;
        runTrapped(display, [&] {
            XSetWMNormalHints(display, holder, &hints);
            XResizeWindow(display, holder, unsigned(width), unsigned(height));
        });
    }

    CLv2Plugin* plugin;
    AEffect* effect;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    const LV2UI_Resize* resize;
    Display* display = nullptr;
    Window holder = 0;
    bool opened = false;
};

float hostScale(const LV2_Feature* const* features) {
    const auto* map = static_cast<LV2_URID_Map*>(findLv2Feature(features, LV2_URID__map));
    const auto* options =
        static_cast<const LV2_Options_Option*>(findLv2Feature(features, LV2_OPTIONS__options));
    if (!map || !options) {
        return 0.0f;
    }
    const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (o->key == key && o->type == floatType && o->size == sizeof(float) && o->value) {
            float scale;
            std::memcpy(&scale, o->value, sizeof scale);
            return scale;
        }
    }
    return 0.0f;
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char*, const char*,
                           LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* features) {
    auto* plugin = static_cast<CLv2Plugin*>(findLv2Feature(features, LV2_INSTANCE_ACCESS_URI));
    void* parent = findLv2Feature(features, LV2_UI__parent);
    if (!plugin || !parent || !widget) {
        return nullptr;
    }
    CLv2Ui* ui = new (std::nothrow)
        CLv2Ui(plugin, write, controller,
               static_cast<const LV2UI_Touch*>(findLv2Feature(features, LV2_UI__touch)),
               static_cast<const LV2UI_Resize*>(findLv2Feature(features, LV2_UI__resize)));
    if (!ui) {
        return nullptr;
    }
    if (!ui->open(parent, hostScale(features), widget)) {
        delete ui;
        return nullptr;
    }
    return ui;
}

void cleanupUi(LV2UI_Handle handle) {
    delete static_cast<CLv2Ui*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    static_cast<CLv2Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idleUi(LV2UI_Handle handle) {
    return static_cast<CLv2Ui*>(handle)->idle();
}

const void* uiExtensionData(const char* uri) {
    static const LV2UI_Idle_Interface idle = {idleUi};
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {TALVIR_LV2_UI_URI, instantiateUi, cleanupUi, portEvent,
                                        uiExtensionData};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kUiDescriptor : nullptr;
}
