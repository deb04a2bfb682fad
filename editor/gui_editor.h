#pragma once

#include "host/host_editor.h"
#include "toolkit/frame_editor.h"
#include "toolkit/geometry.h"

class CFrameWindow;
class CInstrument;

// The editor that owns a frame window while the host keeps the window open: answers the
// rectangle request, forwards keys and the wheel to the frame window, runs its idle pass, and
// throttles the idle work asked for while a control tracks the mouse.
class CGuiEditor : public CHostEditor, public CFrameEditor {
public:
    // While a control tracks the mouse the idle work runs about every kThrottledIdleSpacing
    // ms; each other call only sleeps kThrottledIdleSleep ms.
    static constexpr uint32_t kThrottledIdleSleep = 4;
    static constexpr uint32_t kThrottledIdleSpacing = 50;
    static constexpr uint32_t kThrottledIdlePause = 100;

    explicit CGuiEditor(CInstrument* instrument);
    ~CGuiEditor() override;

    int32_t getRect(ERect** rect) override;
    int32_t open(void* parentWindow) override;
    // Ignored while the host idle callback made by throttledIdle runs.
    void idle() override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    int32_t setKnobMode(int32_t mode) override;
    bool onWheel(float distance) override;
    void setParameter(int32_t index, float value) override;
    // Redraws the whole window; the rectangle is ignored.
    virtual void draw(const CRectangle& area);
    void throttledIdle() override;
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    CFrameWindow* getFrame() const { return frame; }
    uint32_t getNextIdleTime() const { return nextIdleTime; }
    void* getParentWindow() const { return systemWindow; }

protected:
    CInstrument* instrument;
    ERect rectangle{0, 0, 0, 0};
    CFrameWindow* frame = nullptr;
    uint32_t nextIdleTime;
    bool inIdle = false;
};
