/*
 * Builds the host objects a VST3 plug-in is handed: application context, component handler,
 * plug-in frame and run loop. Each is a static method table paired with a pointer to the owning
 * adapter. Every callback recovers that adapter through adapterOf and forwards to it: edits and
 * restart flags go to its edit methods, resize requests to resizeView, and run-loop registrations
 * to its CVst3RunLoop. No reference count is kept, so the objects stay valid only as long as the
 * adapter that holds them.
 */
#include "tools/talvir-host/vst3_adapter_plugin.h"

// The host objects a VST3 plug-in talks to: our application as its context, the component
// handler that carries its edits, and the frame (with the run loop on Linux) around its view.
namespace {

// The cast relies on self pointing at an SHostObject laid out as {table, adapter}, which is how
// the constructor at the end installs every table.
template <typename Table> CVst3Adapter* adapterOf(void* self) {
    return static_cast<SHostObject<Table>*>(self)->adapter;
}

// Serves as both add_ref and release. The objects are members of the adapter, not separate
// allocations, so nothing is counted and release frees nothing.
uint32_t V3_API keepReference(void*) {
    return 1;
}

// FUnknown and IHostApplication both resolve to this same object. Any other id clears *object
// first and gets V3_NO_INTERFACE, so a caller never keeps a stale pointer.
v3_result V3_API applicationQuery(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid)) {
        *object = self;
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}

v3_result V3_API applicationName(void*, v3_str_128 name) {
    if (!name) {
        return V3_INVALID_ARG;
    }
    // The 128 matches the v3_str_128 buffer the interface passes in.
    copyText(name, "talvir-host", 128);
    return V3_OK;
}

// The host creates no objects for the plug-in; the out pointer is still cleared when one is given.
v3_result V3_API applicationCreate(void*, v3_tuid, v3_tuid, void** object) {
    if (object) {
        *object = nullptr;
    }
    return V3_NOT_IMPLEMENTED;
}

const v3_host_application_cpp kApplicationTable = {{applicationQuery, keepReference, keepReference},
                                                   {applicationName, applicationCreate}};

v3_result V3_API handlerQuery(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
        *object = self;
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}

// The handler callbacks answer V3_OK whatever the adapter does with the edit.
v3_result V3_API handlerBegin(void* self, v3_param_id id) {
    adapterOf<SVst3HandlerTable>(self)->beginEdit(id);
    return V3_OK;
}

v3_result V3_API handlerPerform(void* self, v3_param_id id, double value) {
    adapterOf<SVst3HandlerTable>(self)->performEdit(id, value);
    return V3_OK;
}

v3_result V3_API handlerEnd(void* self, v3_param_id id) {
    adapterOf<SVst3HandlerTable>(self)->endEdit(id);
    return V3_OK;
}

// The plug-in's restart flags reach restartComponent unchanged.
v3_result V3_API handlerRestart(void* self, int32_t flags) {
    adapterOf<SVst3HandlerTable>(self)->restartComponent(flags);
    return V3_OK;
}

const SVst3HandlerTable kHandlerTable = {
    {handlerQuery, keepReference, keepReference},
    {handlerBegin, handlerPerform, handlerEnd, handlerRestart}};

// The frame answers for the run loop too: a Linux view asks its frame for it.
v3_result V3_API frameQuery(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid)) {
        *object = self;
        return V3_OK;
    }
    // Unlike the other ids, this answers with a different object, the adapter's run-loop host
    // object, not the frame itself.
    if (v3_tuid_match(iid, v3_run_loop_iid)) {
        CVst3Adapter* adapter = adapterOf<v3_plugin_frame_cpp>(self);
        *object = adapter->runLoopObject();
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}

v3_result V3_API frameResize(void* self, v3_plugin_view**, v3_view_rect* rect) {
    // V3_FALSE tells the view its resize request was refused.
    return adapterOf<v3_plugin_frame_cpp>(self)->resizeView(rect) ? V3_OK : V3_FALSE;
}

const v3_plugin_frame_cpp kFrameTable = {{frameQuery, keepReference, keepReference}, {frameResize}};

v3_result V3_API loopQuery(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_run_loop_iid)) {
        *object = self;
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}

// A registration the run loop rejects is reported to the plug-in as V3_INVALID_ARG.
v3_result V3_API loopAddHandler(void* self, v3_event_handler** handler, int fd) {
    return adapterOf<v3_run_loop_cpp>(self)->runLoop().addHandler(handler, fd) ? V3_OK
                                                                               : V3_INVALID_ARG;
}

v3_result V3_API loopRemove(void* self, v3_event_handler** handler) {
    return adapterOf<v3_run_loop_cpp>(self)->runLoop().remove(handler) ? V3_OK : V3_INVALID_ARG;
}

v3_result V3_API loopAddTimer(void* self, v3_timer_handler** handler, uint64_t ms) {
    return adapterOf<v3_run_loop_cpp>(self)->runLoop().addTimer(handler, ms) ? V3_OK
                                                                             : V3_INVALID_ARG;
}

// Timers and event handlers both go through remove, each with its own pointer type.
v3_result V3_API loopRemoveTimer(void* self, v3_timer_handler** handler) {
    return adapterOf<v3_run_loop_cpp>(self)->runLoop().remove(handler) ? V3_OK : V3_INVALID_ARG;
}

const v3_run_loop_cpp kRunLoopTable = {{loopQuery, keepReference, keepReference},
                                       {loopAddHandler, loopRemove, loopAddTimer, loopRemoveTimer}};

} // namespace

// Each member pairs its table with the adapter, in the order adapterOf's cast expects.
CVst3HostObjects::CVst3HostObjects(CVst3Adapter* adapter)
    : application{&kApplicationTable, adapter}, handler{&kHandlerTable, adapter},
      frame{&kFrameTable, adapter}, runLoop{&kRunLoopTable, adapter} {}
