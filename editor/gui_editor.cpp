/*
 * Adapts the host's editor calls to the frame window: it hands out the size rectangle, forwards
 * keys and the wheel, runs the frame's idle pass and draws the whole frame on request.
 * throttledIdle spaces its idle work by tick count, and the inIdle flag keeps idle from running
 * again inside the instrument's host idle callback.
 */
#include "editor/gui_editor.h"

#include "instrument/instrument.h"
#include "toolkit/borrowed_canvas.h"
#include "toolkit/frame_window.h"
#include "toolkit/platform/platform.h"

namespace {
// Copies the three key fields one for one, with no translation of their values.
CKeyCode keyFromHost(const VstKeyCode& key) {
    CKeyCode code;
    code.character = key.character;
    code.virtualKey = key.virt;
    code.modifier = key.modifier;
    return code;
}
} // namespace

// Drag and drop needs no component-model set-up on this platform.
CGuiEditor::CGuiEditor(CInstrument* instrument)
    : CHostEditor(instrument), instrument(instrument), nextIdleTime(getPlatform().getTickCount()) {}

CGuiEditor::~CGuiEditor() = default;

// The pointer is to the member rectangle, so the host sees any later change made to it; subclasses
// fill it in before calling this.
int32_t CGuiEditor::getRect(ERect** rect) {
    *rect = &rectangle;
    return 1;
}

int32_t CGuiEditor::open(void* parentWindow) {
    markForUpdate();
    systemWindow = parentWindow;
    return 0;
}

void CGuiEditor::idle() {
    if (inIdle) {
        return;
    }
    CHostEditor::idle();
    if (frame) {
        frame->doIdle();
    }
}

int32_t CGuiEditor::onKeyDown(VstKeyCode& key) {
    return frame ? frame->onKeyDown(keyFromHost(key)) : -1;
}

int32_t CGuiEditor::onKeyUp(VstKeyCode& key) {
    return frame ? frame->onKeyUp(keyFromHost(key)) : -1;
}

int32_t CGuiEditor::setKnobMode(int32_t mode) {
    gKnobMode = mode;
    return 1;
}

// The host gives no position, so the origin is passed.
bool CGuiEditor::onWheel(float distance) {
    return frame ? frame->onWheel(nullptr, CPosition{0, 0}, distance) : false;
}

void CGuiEditor::setParameter(int32_t, float) {
    markForUpdate();
}

void CGuiEditor::draw(const CRectangle&) {
    if (!frame) {
        return;
    }
    CBorrowedCanvas canvas(frame, frame->getWindow());
    if (canvas.get()) {
        frame->draw(canvas.get());
    }
}

// Example: an idle pass at tick T sets nextIdleTime to T+100. A call at T+10 sleeps 4 ms, counts
// now as T+14, and returns because that is below T+50. From about T+46 on, the call runs the idle
// work again, so passes come roughly 50 ms apart.
void CGuiEditor::throttledIdle() {
    CPlatform& platform = getPlatform();
    uint32_t now = platform.getTickCount();
    if (now < nextIdleTime) {
        platform.sleep(kThrottledIdleSleep);
        now += kThrottledIdleSleep;
        if (now < nextIdleTime - kThrottledIdleSpacing) {
            return;
        }
    }
    // The frame window's idle pass also handles the window's waiting paint requests.
    idle();
    nextIdleTime = now + kThrottledIdlePause;
    // While hostIdle runs, any call back into idle returns at once.
    inIdle = true;
    if (instrument) {
        instrument->hostIdle();
    }
    inIdle = false;
}

void CGuiEditor::beginEdit(int32_t index) {
    if (instrument) {
        instrument->beginEdit(index);
    }
}

void CGuiEditor::endEdit(int32_t index) {
    if (instrument) {
        instrument->endEdit(index);
    }
}
