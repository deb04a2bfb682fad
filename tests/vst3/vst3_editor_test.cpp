// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/toolkit/xvfb_server.h"
#include "vst3_fixture.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

// The view of Talvir.vst3: its size at the host's scale before it opens, its idle on the
// host's run loop (the X connection watched, a timer), and a zoom while open asked of the host
// through its frame.
namespace {

// The host's frame, which is also its run loop: what the view registered and asked.
struct SFrame;

struct SRunLoop {
    const v3_run_loop_cpp* table;
    SFrame* frame;
};

struct SFrame {
    const v3_plugin_frame_cpp* table = nullptr;
    SRunLoop loop{};
    bool agrees = true;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    v3_event_handler** handler = nullptr;
    int descriptor = -1;
    v3_timer_handler** timer = nullptr;
    uint64_t period = 0;
};

const v3_run_loop_cpp kLoopTable = {
    {vst3test::noQuery, vst3test::noCount, vst3test::noCount},
    {[](void* self, v3_event_handler** handler, int fd) -> v3_result {
         static_cast<SRunLoop*>(self)->frame->handler = handler;
         static_cast<SRunLoop*>(self)->frame->descriptor = fd;
         return V3_OK;
     },
     [](void* self, v3_event_handler**) -> v3_result {
         static_cast<SRunLoop*>(self)->frame->handler = nullptr;
         return V3_OK;
     },
     [](void* self, v3_timer_handler** timer, uint64_t ms) -> v3_result {
         static_cast<SRunLoop*>(self)->frame->timer = timer;
         static_cast<SRunLoop*>(self)->frame->period = ms;
         return V3_OK;
     },
     [](void* self, v3_timer_handler**) -> v3_result {
         static_cast<SRunLoop*>(self)->frame->timer = nullptr;
         return V3_OK;
     }}};

const v3_plugin_frame_cpp kFrameTable = {
    {[](void* self, const v3_tuid iid, void** object) -> v3_result {
         if (v3_tuid_match(iid, v3_run_loop_iid)) {
             *object = &static_cast<SFrame*>(self)->loop;
             return V3_OK;
         }
         *object = nullptr;
         return V3_NO_INTERFACE;
     },
     vst3test::noCount, vst3test::noCount},
    {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        auto* frame = static_cast<SFrame*>(self);
        frame->resizes.emplace_back(rect->right - rect->left, rect->bottom - rect->top);
        if (!frame->agrees) {
            return V3_FALSE;
        }
        // A host resizes its window and tells the view, which answers its new size.
        v3_view_rect now{};
        v3_cpp_obj(view)->get_size(view, &now);
        return v3_cpp_obj(view)->on_size(view, &now) == V3_OK && now.right == rect->right
                   ? V3_OK
                   : V3_FALSE;
    }}};

class Vst3Editor : public ::testing::Test {
protected:
    void SetUp() override {
        // No user's zoom: the host's scale decides.
        const std::string config = std::string(TALVIR_TEST_OUTPUT_DIR) + "/vst3_scale_config";
        mkdir(config.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(vst3.load());
    }
    v3_plugin_view** createView() { return vst3.ctrl()->create_view(vst3.controller, "editor"); }
    static std::pair<int32_t, int32_t> size(v3_plugin_view** view) {
        v3_view_rect rect{};
        EXPECT_EQ(v3_cpp_obj(view)->get_size(view, &rect), V3_OK);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    static void scale(v3_plugin_view** view, float factor) {
        v3_plugin_view_content_scale** scaled = nullptr;
        ASSERT_EQ(v3_cpp_obj_query_interface(view, v3_plugin_view_content_scale_iid, &scaled),
                  V3_OK);
        EXPECT_EQ(v3_cpp_obj(scaled)->set_content_scale_factor(scaled, factor), V3_OK);
        v3_cpp_obj_unref(scaled);
    }
    CVst3TestHost vst3;
};

TEST_F(Vst3Editor, OneViewAtTheHostsScaleBeforeItOpens) {
    EXPECT_EQ(vst3.ctrl()->create_view(vst3.controller, "other"), nullptr);
    const struct {
        float scale;
        int32_t width, height;
    } cases[] = {{2.0f, 1702, 622}, {1.5f, 1277, 467}, {1.0f, 851, 311}};
    for (const auto& c : cases) {
        v3_plugin_view** view = createView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(createView(), nullptr) << "one view at a time";
        EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, "X11EmbedWindowID"), V3_TRUE);
        EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, "HWND"), V3_FALSE);
        EXPECT_EQ(v3_cpp_obj(view)->can_resize(view), V3_FALSE);
        scale(view, c.scale);
        EXPECT_EQ(size(view), std::make_pair(c.width, c.height)) << c.scale;
        EXPECT_EQ(v3_cpp_obj(view)->attached(view, nullptr, "X11EmbedWindowID"), V3_FALSE);
        EXPECT_EQ(v3_cpp_obj(view)->removed(view), V3_FALSE);
        v3_cpp_obj_unref(view);
    }
}

TEST_F(Vst3Editor, RunsOnTheHostsLoopAndAsksTheHostToResize) {
    // The font libraries the editor brings in keep their configuration until the process
    // ends, as in a host: the plug-in stays mapped between the cases.
    ASSERT_NE(dlopen(TALVIR_VST3_LIBRARY, RTLD_NOW | RTLD_NODELETE), nullptr);
    CXvfbServer server;
    ASSERT_TRUE(server.start("2048x1024x24")) << "Xvfb could not be started";
    Display* display = XOpenDisplay(server.displayName().c_str());
    ASSERT_NE(display, nullptr);
    for (bool agrees : {true, false}) {
        SCOPED_TRACE(agrees ? "the host agrees" : "the host refuses");
        SFrame frame;
        frame.table = &kFrameTable;
        frame.loop = {&kLoopTable, &frame};
        frame.agrees = agrees;
        const Window parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2000, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        v3_plugin_view** view = createView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(v3_cpp_obj(view)->set_frame(view, reinterpret_cast<v3_plugin_frame**>(&frame)),
                  V3_OK);
        scale(view, 1.0f);
        ASSERT_EQ(v3_cpp_obj(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)),
                                             "X11EmbedWindowID"),
                  V3_OK);
        EXPECT_NE(frame.handler, nullptr);
        EXPECT_GE(frame.descriptor, 0) << "the editor's X connection is watched";
        ASSERT_NE(frame.timer, nullptr);
        EXPECT_EQ(frame.period, 33u);
        EXPECT_EQ(size(view), std::make_pair(851, 311));

        scale(view, 2.0f);
        for (int i = 0; i < 3; ++i) {
            v3_cpp_obj(frame.timer)->on_timer(frame.timer);
            v3_cpp_obj(frame.handler)->on_fd_is_set(frame.handler, frame.descriptor);
        }
        ASSERT_EQ(frame.resizes.size(), 1u);
        EXPECT_EQ(frame.resizes[0], std::make_pair(1702, 622));
        EXPECT_EQ(size(view), agrees ? std::make_pair(1702, 622) : std::make_pair(851, 311));

        EXPECT_EQ(v3_cpp_obj(view)->removed(view), V3_OK);
        EXPECT_EQ(frame.timer, nullptr);
        EXPECT_EQ(frame.handler, nullptr);
        v3_cpp_obj_unref(view);
        XDestroyWindow(display, parent);
    }
    XCloseDisplay(display);
}

} // namespace
