// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "lv2_fixture.h"
#include "tests/toolkit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "lv2/instance-access/instance-access.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"

// The editor of Talvir.lv2 at the host's ui:scaleFactor: the first size it reports, and a zoom
// while it is open asked of the host through ui:resize.
namespace {

using CSize = std::pair<int, int>;

// XSync first, so that mapping and resizing the editor has asked for are done on the server before
// the size is read. A failed XGetWindowAttributes gives 0 x 0, which no case expects.
CSize windowSize(Display* display, Window window) {
    XWindowAttributes attributes{};
    XSync(display, False);
    return XGetWindowAttributes(display, window, &attributes)
               ? CSize{attributes.width, attributes.height}
               : CSize{0, 0};
}

// The size the widget's size hints give (embedding hosts read them), or 0 x 0.
CSize hintedSize(Display* display, Window window) {
    XSizeHints hints{};
    long supplied = 0;
    // Only the base size is read; hints without PBaseSize count as no size.
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PBaseSize)) {
        return CSize{0, 0};
    }
    return CSize{hints.base_width, hints.base_height};
}

// The editor's own window inside the widget.
CSize innerSize(Display* display, Window widget) {
    // XQueryTree lists children bottom to top in stacking order, so the last child is the topmost
    // one. A widget with no children gives 0 x 0.
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    CSize found{0, 0};
    if (XQueryTree(display, widget, &root, &up, &children, &count) && count > 0) {
        found = windowSize(display, children[count - 1]);
    }
    // The child list is freed on success and failure alike, since children is only set when the
    // query gave one.
    if (children) {
        XFree(children);
    }
    return found;
}

// The bundle's user interface, loaded as a host loads it. The font libraries the editor brings
// in keep their configuration until the process ends, as in a host: the plug-in stays mapped.
struct SUiLibrary {
    // Each step needs the one before it. A missing library, entry point or idle interface leaves
    // the later members null, and SetUp's one check on idle covers the whole chain. RTLD_NOW makes
    // an unresolved symbol fail here rather than in mid-test. No destructor closes the handle.
    SUiLibrary() {
        library = dlopen(TALVIR_LV2_BUNDLE "/Talvir.so", RTLD_NOW | RTLD_NODELETE);
        using FDescriptor = const LV2UI_Descriptor* (*)(uint32_t);
        const auto descriptorOf =
            library ? reinterpret_cast<FDescriptor>(dlsym(library, "lv2ui_descriptor")) : nullptr;
        // Descriptor 0 is the first user interface the library offers.
        ui = descriptorOf ? descriptorOf(0) : nullptr;
        idle =
            ui ? static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface))
               : nullptr;
    }
    void* library = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

// A test display with no user's zoom.
class Lv2UiScale : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME is pointed at a directory under the test output, so the editor reads
    // settings stored there and not the running user's. mkdir's result is ignored, because the
    // directory is left behind by earlier runs. The 2048 x 1024 screen holds the 2000 x 1000
    // parent windows.
    void SetUp() override {
        const std::string config = std::string(TALVIR_TEST_OUTPUT_DIR) + "/lv2_scale_config";
        mkdir(config.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(server.start("2048x1024x24")) << "Xvfb could not be started";
        display = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(display, nullptr);
        // Checked last, so a display failure is reported before a library failure.
        ASSERT_NE(lib.idle, nullptr);
    }
    void TearDown() override {
        // An ASSERT that fails in SetUp still leads to TearDown, possibly with no display opened.
        if (display) {
            XCloseDisplay(display);
        }
    }
    // Mapped and synced before it is returned, so the window exists on the server when the editor
    // is placed inside it.
    Window makeParent() {
        const Window parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2000, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    }
    CXvfbServer server;
    Display* display = nullptr;
    SUiLibrary lib;
};

// What the host's ui:resize heard, and its answer (0: done).
struct SResizeLog {
    std::vector<CSize> requests;
    // The value the resize callback returns; nonzero tells the editor the host refused.
    int answer = 0;
};

// Each case makes a fresh host, plug-in and parent. The expected sizes are 851 x 311 at scale 1
// and twice that, 1702 x 622, at scale 2. With zoom, the first request comes at instantiation and
// the second after the zoom. A refusing host still hears both requests, but the windows keep 851 x
// 311. A host without ui:resize hears nothing.
TEST_F(Lv2UiScale, TheFirstSizeIsScaledAndAZoomIsAskedOfTheHost) {
    const LV2UI_Descriptor* ui = lib.ui;

    const struct {
        const char* host;
        float scale;      // ui:scaleFactor
        bool offerResize; // ui:resize among the features
        int answer;       // what ui:resize answers
        float zoomTo;     // the scale while open (0: none)
        std::vector<CSize> requests;
        CSize size; // the widget's, and the editor's inside it, at the end
    } cases[] = {
        {"scale 2 from the start", 2.0f, true, 0, 0.0f, {{1702, 622}}, {1702, 622}},
        {"zoom while open", 1.0f, true, 0, 2.0f, {{851, 311}, {1702, 622}}, {1702, 622}},
        {"refusing host", 1.0f, true, 1, 2.0f, {{851, 311}, {1702, 622}}, {851, 311}},
        {"host without ui:resize", 1.0f, false, 0, 2.0f, {}, {851, 311}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        CLv2TestHost host;
        CLv2TestHost::SInstance* instance = host.instantiate();
        ASSERT_NE(instance, nullptr);
        auto* plugin = static_cast<CLv2Plugin*>(lilv_instance_get_handle(instance->lilv));
        const Window parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2000, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);

        SResizeLog log;
        log.answer = c.answer;
        // A lambda without captures converts to the plain function pointer LV2UI_Resize holds; its
        // state comes through the handle.
        LV2UI_Resize resize{&log, [](LV2UI_Feature_Handle h, int width, int height) {
                                auto* self = static_cast<SResizeLog*>(h);
                                self->requests.emplace_back(width, height);
                                return self->answer;
                            }};
        // A local copy, because the option carries a pointer to its value, and that value must
        // outlive instantiate.
        float scale = c.scale;
        // An entry with key 0 and a null value ends the options list.
        const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0,
                                               host.map(LV2_UI__scaleFactor), sizeof scale,
                                               host.map(LV2_ATOM__Float), &scale},
                                              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // Instance access hands the editor the plug-in object itself.
        const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, plugin};
        // The parent's X window id travels in the pointer-sized feature data.
        const LV2_Feature parentFeature{LV2_UI__parent,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                         const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        // When ui:resize is not offered, the null in its slot ends the list early, and the editor
        // sees the same features minus resize.
        const LV2_Feature* features[] = {&host.mapFeature,
                                         &access,
                                         &parentFeature,
                                         &optionsFeature,
                                         c.offerResize ? &resizeFeature : nullptr,
                                         nullptr};
        LV2UI_Widget widget = nullptr;
        // The write function does nothing here; only sizes are checked.
        LV2UI_Handle handle = ui->instantiate(
            ui, TALVIR_LV2_URI, TALVIR_LV2_BUNDLE "/",
            [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget,
            features);
        ASSERT_NE(handle, nullptr);
        // The widget is an X window id carried in a pointer.
        const Window shown = Window(reinterpret_cast<uintptr_t>(widget));
        ASSERT_NE(shown, 0u);
        // The zoom goes through the plug-in's own dispatcher with the vendor-specific opcode, the
        // new scale as its float argument. The three idle turns let the editor apply the scale and
        // ask the host through ui:resize.
        if (c.zoomTo > 0.0f) {
            AEffect* effect = plugin->record();
            effect->dispatcher(effect, effVendorSpecific, kEditorScaleIndex, kEditorScaleValue,
                               nullptr, c.zoomTo);
            for (int i = 0; i < 3; ++i) {
                lib.idle->idle(handle);
            }
        }
        // The requests are compared in order, so a missing first size or an extra request fails
        // too.
        EXPECT_EQ(log.requests, c.requests);
        // The widget the host holds stays the same window through a zoom.
        EXPECT_EQ(windowSize(display, shown), c.size);
        // The editor's child window and the size hints embedding hosts read must both follow the
        // outer widget.
        EXPECT_EQ(innerSize(display, shown), c.size);
        EXPECT_EQ(hintedSize(display, shown), c.size);
        // The editor is cleaned up before its parent window is destroyed.
        ui->cleanup(handle);
        XDestroyWindow(display, parent);
    }
}

// A host that gives the keyboard to its widget sends key events there (as GTK's embedding does).
TEST_F(Lv2UiScale, KeysSentToTheWidgetReachTheEditor) {
    CLv2TestHost host;
    CLv2TestHost::SInstance* instance = host.instantiate();
    ASSERT_NE(instance, nullptr);
    void* plugin = lilv_instance_get_handle(instance->lilv);
    const Window parent = makeParent();
    const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, plugin};
    const LV2_Feature parentFeature{LV2_UI__parent,
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
    const LV2_Feature* features[] = {&host.mapFeature, &access, &parentFeature, nullptr};
    // The counter is the controller: the write function adds one for each parameter write the
    // editor makes, whatever the port.
    int writes = 0;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = lib.ui->instantiate(
        lib.ui, TALVIR_LV2_URI, TALVIR_LV2_BUNDLE "/",
        [](LV2UI_Controller c, uint32_t, uint32_t, uint32_t, const void*) {
            ++*static_cast<int*>(c);
        },
        &writes, &widget, features);
    ASSERT_NE(handle, nullptr);
    const Window shown = Window(reinterpret_cast<uintptr_t>(widget));
    // A synthetic KeyPress of the Up arrow is sent to the widget window itself. No pointer or
    // focus is involved, as when a host forwards its keyboard.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = shown;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XK_Up);
    XSendEvent(display, shown, True, KeyPressMask, &event);
    XSync(display, False);
    // Polls for up to 500 × 20 ms = 10 s, stopping at the first write; each idle turn lets the
    // editor handle its pending X events.
    for (int i = 0; i < 500 && writes == 0; ++i) {
        lib.idle->idle(handle);
        usleep(20000);
    }
    EXPECT_GT(writes, 0) << "the arrow key moved no dial";
    lib.ui->cleanup(handle);
    XDestroyWindow(display, parent);
}

} // namespace
