#pragma once

#include <cstdint>

// What a frame window needs of the editor that owns it: the parameter-edit brackets that reach
// the host through the instrument, and the idle work to run while a control tracks the mouse.
class CFrameEditor {
public:
    virtual ~CFrameEditor() = default;
    virtual void beginEdit(int32_t tag) { (void)tag; }
    virtual void endEdit(int32_t tag) { (void)tag; }
    virtual void throttledIdle() {}
    // Files dropped on the window, offered before any view sees them; true when taken.
    virtual bool onDropFiles(const char* const* paths, int32_t count) {
        (void)paths;
        (void)count;
        return false;
    }
};
