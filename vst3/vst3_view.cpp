/*
 * Implements the host-facing editor view. Four interface records point back to one
 * reference-counted `CVst3View`, and their C calls are forwarded to its members. Attaching opens
 * the instrument's editor through its dispatcher and starts the platform idle. Each idle pass also
 * reports changed values to the host. The plug-in's `answerInstrument` answers the instrument's
 * callbacks: resize requests through the host frame, edits through the component handler, and
 * display updates.
 */
#include "vst3/vst3_view.h"

#include <cmath>
#include <cstring>
#include <new>

#include "host/host_editor.h"
#include "instrument/instrument.h"
#include "vst3/vst3_parameter_ids.h"

namespace {

// Every record is an `SVst3Face` whose `owner` points back to the view, so any of the four records
// reaches the same object.
CVst3View* viewOf(void* self) {
    return static_cast<SVst3Face<void, CVst3View>*>(self)->owner;
}

// A null `iid` gives a null object and `V3_NO_INTERFACE`. A found interface has already been
// referenced by `queryInterface`.
v3_result V3_API viewQuery(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = iid ? viewOf(self)->queryInterface(iid) : nullptr;
    return *object ? V3_OK : V3_NO_INTERFACE;
}

uint32_t V3_API viewReference(void* self) {
    return viewOf(self)->addReference();
}

uint32_t V3_API viewRelease(void* self) {
    return viewOf(self)->release();
}

v3_result V3_API typeSupported(void* self, const char* type) {
    return viewOf(self)->supports(type) ? V3_TRUE : V3_FALSE;
}

v3_result V3_API attached(void* self, void* parent, const char* type) {
    return viewOf(self)->attach(parent, type);
}

v3_result V3_API removed(void* self) {
    return viewOf(self)->remove();
}

// Wheel and key events are declined and left to the host.
v3_result V3_API onWheel(void*, float) {
    return V3_FALSE;
}

v3_result V3_API onKey(void*, int16_t, int16_t, int16_t) {
    return V3_FALSE;
}

v3_result V3_API getSize(void* self, v3_view_rect* rect) {
    return viewOf(self)->size(rect);
}

// The size only changes by zoom, which the editor asks for itself.
v3_result V3_API onSize(void* self, v3_view_rect* rect) {
    // The host's rectangle is not applied. The call fails only when `rect` is null or the view's
    // own size cannot be found.
    v3_view_rect own{};
    if (!rect || viewOf(self)->size(&own) != V3_OK) {
        return V3_INVALID_ARG;
    }
    return V3_OK;
}

v3_result V3_API onFocus(void*, v3_bool) {
    return V3_OK;
}

v3_result V3_API setFrame(void* self, v3_plugin_frame** frame) {
    return viewOf(self)->setFrame(frame);
}

// Refusing free resizing makes the host keep the size that `getSize` reports.
v3_result V3_API canResize(void*) {
    return V3_FALSE;
}

v3_result V3_API checkSizeConstraint(void* self, v3_view_rect* rect) {
    v3_view_rect own{};
    if (!rect || viewOf(self)->size(&own) != V3_OK) {
        return V3_INVALID_ARG;
    }
    // Keeps the host's top-left corner and imposes the view's own size. With an own size of
    // 800x600 and the host's rect at (10, 20), the result is right 810, bottom 620.
    rect->right = rect->left + (own.right - own.left);
    rect->bottom = rect->top + (own.bottom - own.top);
    return V3_OK;
}

v3_result V3_API setContentScale(void* self, float scale) {
    return viewOf(self)->setScale(scale);
}

// Both host loop callbacks run the same idle pass; the descriptor is ignored.
void V3_API onDescriptorReady(void* self, int) {
    viewOf(self)->idle();
}

void V3_API onTimer(void* self) {
    viewOf(self)->idle();
}

// The order must follow the view interface's call layout. `onKey` fills two consecutive slots,
// key-down and key-up.
const v3_plugin_view_cpp kViewTable = {
    {viewQuery, viewReference, viewRelease},
    {typeSupported, attached, removed, onWheel, onKey, onKey, getSize, onSize, onFocus, setFrame,
     canResize, checkSizeConstraint},
};
const v3_plugin_view_content_scale_cpp kScaleTable = {
    {viewQuery, viewReference, viewRelease},
    {setContentScale},
};
const v3_event_handler_cpp kEventTable = {
    {viewQuery, viewReference, viewRelease},
    {onDescriptorReady},
};
const v3_timer_handler_cpp kTimerTable = {
    {viewQuery, viewReference, viewRelease},
    {onTimer},
};

} // namespace

// The view holds a reference on the plug-in for its whole life. Its own count starts at 1, which
// belongs to the caller of `createView`.
CVst3View::CVst3View(CVst3Plugin* plugin)
    : plugin(plugin), viewFace{&kViewTable, this}, scaleFace{&kScaleTable, this},
      eventFace{&kEventTable, this}, timerFace{&kTimerTable, this} {
    plugin->addReference();
}

CVst3View::~CVst3View() {
    // Closes the editor if it is still open and clears the plug-in's pointer to this view. The
    // plug-in's reference is released last, because that release may delete it.
    remove();
    plugin->viewClosed(this);
    plugin->release();
}

void* CVst3View::queryInterface(const v3_tuid iid) {
    void* face = nullptr;
    // `FUnknown` resolves to the main view record, and every match adds a reference.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid)) {
        face = &viewFace;
    } else if (v3_tuid_match(iid, v3_plugin_view_content_scale_iid)) {
        face = &scaleFace;
    } else if (v3_tuid_match(iid, v3_event_handler_iid)) {
        face = &eventFace;
    } else if (v3_tuid_match(iid, v3_timer_handler_iid)) {
        face = &timerFace;
    }
    if (face) {
        addReference();
    }
    return face;
}

uint32_t CVst3View::addReference() {
    return references.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CVst3View::release() {
    // The acquire-release ordering makes earlier writes from any thread visible before the view
    // deletes itself at zero.
    const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

bool CVst3View::supports(const char* type) const {
    return type && std::strcmp(type, kVst3WindowType) == 0;
}

v3_result CVst3View::attach(void* parent, const char* type) {
    CInstrument* instrument = plugin->instrument;
    // Fails without side effects if the view is already open, the parent or type is wrong, the
    // instrument has no editor, or the dispatcher returns 0.
    if (open || !parent || !supports(type) || !instrument || !instrument->getEditor()) {
        return V3_FALSE;
    }
    AEffect* effect = instrument->getAeffect();
    if (effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f) == 0) {
        return V3_FALSE;
    }
    // `open` is set only after the editor is really open, so `idle` and `remove` never drive an
    // unopened editor.
    open = true;
    startViewIdle(*this);
    return V3_OK;
}

v3_result CVst3View::remove() {
    if (!open) {
        return V3_FALSE;
    }
    // The idle is stopped before the editor closes, so no idle pass runs against a closed editor.
    stopViewIdle(*this);
    AEffect* effect = plugin->instrument->getAeffect();
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    open = false;
    return V3_OK;
}

v3_result CVst3View::size(v3_view_rect* rect) const {
    if (!rect) {
        return V3_INVALID_ARG;
    }
    // While `requestResize` waits on the host, the size being asked for is reported. Otherwise the
    // editor's current rectangle is used, and `V3_FALSE` is returned if it has none.
    uint32_t width = requestedWidth;
    uint32_t height = requestedHeight;
    if (width == 0) {
        // The host may ask while its resize runs, before the editor takes the size.
        CHostEditor* editor = plugin->instrument ? plugin->instrument->getEditor() : nullptr;
        ERect* own = nullptr;
        if (!editor || editor->getRect(&own) == 0 || !own) {
            return V3_FALSE;
        }
        width = static_cast<uint32_t>(own->right - own->left);
        height = static_cast<uint32_t>(own->bottom - own->top);
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = static_cast<int32_t>(width);
    rect->bottom = static_cast<int32_t>(height);
    return V3_OK;
}

v3_result CVst3View::setFrame(v3_plugin_frame** newFrame) {
    // A null frame is accepted and makes `canRequestResize` false.
    frame = newFrame;
    return V3_OK;
}

v3_result CVst3View::setScale(float scale) {
    // Only finite scales in (0, 16] are passed on, as the float argument of the vendor-specific
    // editor-scale call.
    if (!std::isfinite(scale) || scale <= 0.0f || scale > 16.0f || !plugin->instrument) {
        return V3_FALSE;
    }
    AEffect* effect = plugin->instrument->getAeffect();
    effect->dispatcher(effect, effVendorSpecific, kEditorScaleIndex, kEditorScaleValue, nullptr,
                       scale);
    return V3_OK;
}

void CVst3View::idle() {
    if (open) {
        AEffect* effect = plugin->instrument->getAeffect();
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    }
    // Runs even when the editor is closed, so pending reports still reach the host.
    plugin->reportChangesToHost(true);
}

bool CVst3View::canRequestResize() const {
    // Requests go only from the main thread, and only for an open view whose frame offers
    // `resize_view`.
    return open && frame && *frame && v3_cpp_obj(frame)->resize_view && plugin->onMainThread();
}

// The editor reopens at the new size when the host agrees, and keeps its size otherwise.
bool CVst3View::requestResize(intptr_t width, intptr_t height) {
    // A non-zero `requestedWidth` means a request is already underway, so a nested request is
    // refused.
    if (!canRequestResize() || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        requestedWidth != 0) {
        return false;
    }
    requestedWidth = static_cast<uint32_t>(width);
    requestedHeight = static_cast<uint32_t>(height);
    v3_view_rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const bool agreed = v3_cpp_obj(frame)->resize_view(frame, record(), &rect) == V3_OK;
    // Cleared whether or not the host agreed, so `size` goes back to the editor's own rectangle.
    requestedWidth = 0;
    requestedHeight = 0;
    return agreed;
}

v3_plugin_view** CVst3Plugin::createView(const char* name) {
    // Only the name "editor" is served, only one view exists at a time, and the instrument must
    // have an editor.
    if (!name || std::strcmp(name, "editor") != 0 || view || !instrument ||
        !instrument->getEditor()) {
        return nullptr;
    }
    view = new (std::nothrow) CVst3View(this);
    return view ? view->record() : nullptr;
}

void CVst3Plugin::viewClosed(CVst3View* closed) {
    // Only the current view clears the pointer; a stale view closing leaves a newer one in place.
    if (view == closed) {
        view = nullptr;
    }
}

intptr_t CVst3Plugin::answerInstrument(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterCanDo:
        return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 && view &&
               view->canRequestResize();
    case audioMasterSizeWindow:
        // `index` carries the width and `value` the height.
        return view && view->requestResize(index, value) ? 1 : 0;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        // Edits go to the host only for instrument parameters, from the main thread, with a
        // handler; otherwise the call returns 0.
        if (index < 0 || index >= kNumParams || !onMainThread() || !handler) {
            return 0;
        }
        v3_component_handler* calls = v3_cpp_obj(handler);
        const v3_param_id id = static_cast<v3_param_id>(index);
        if (opcode == audioMasterBeginEdit) {
            calls->begin_edit(handler, id);
        } else if (opcode == audioMasterEndEdit) {
            calls->end_edit(handler, id);
        } else {
            // The instrument's float is converted to the host value with `vst3ReportedValue`, the
            // same conversion used for output changes.
            calls->perform_edit(handler, id, vst3ReportedValue(index, opt));
        }
        return 1;
    }
    case audioMasterUpdateDisplay:
        // Values changed without an edit (a controller, a program): reported after the next
        // block, and by the editor's idle.
        reportPending = true;
        // During a block, or off the main thread, reporting waits for `restartPending`; on the
        // main thread between blocks it happens at once.
        if (processingNow || !onMainThread()) {
            restartPending = true;
        } else {
            reportChangesToHost(false);
        }
        return 1;
    case audioMasterWantMidi:
        return 1;
    default:
        return 0;
    }
}
