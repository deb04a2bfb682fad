/*
 * Builds the instrument's window from the layout tables and keeps its controls in step with the
 * instrument. open reads the scale sources, and openFrame creates the frame window, clears the
 * change flags, raises windowOpen, then builds the menu and every group with its dial, fader or
 * segment units, recording each unit's views in bindings by parameter. setParameter may run on any
 * thread, so it only sets atomic flags; update, on the user-interface thread, takes those flags
 * and refreshBinding reads the value and text back from the instrument. A host scale change only
 * sets rescalePending while open, and idle later resizes and rebuilds.
 */
#include "editor/instrument_editor.h"

#include "editor/editor_colours.h"
#include "editor/editor_preset_menu.h"
#include "editor/flat_slider.h"
#include "editor/group_panel.h"
#include "editor/segment_switch.h"
#include "editor/text_displays.h"
#include "instrument/instrument.h"
#include "toolkit/choice_menu.h"
#include "toolkit/dial.h"
#include "toolkit/frame_window.h"
#include "toolkit/picture.h"
#include "toolkit/platform/platform.h"

namespace {
// Bitmap resources: the window's background, the dial's disc and its handle.
constexpr int kBackgroundBitmap = 1;
constexpr int kDiscBitmap = 2;
constexpr int kDotBitmap = 3;
// How far the dial's handle sits inside the disc's edge.
constexpr int32_t kDialInset = 8;
} // namespace

// The logical size is the background bitmap's. The rectangle starts at scale 1 until getRect or
// open reads the real zoom.
CInstrumentEditor::CInstrumentEditor(CInstrument* instrument) : CGuiEditor(instrument) {
    background = new CPicture(kBackgroundBitmap);
    logicalWidth = background->getWidth();
    logicalHeight = background->getHeight();
    updateRectangle(1.0);
}

void CInstrumentEditor::updateRectangle(double scale) {
    const CScale s(scale);
    rectangle.top = 0;
    rectangle.left = 0;
    rectangle.bottom = static_cast<int16_t>(s.toDevice(logicalHeight));
    rectangle.right = static_cast<int16_t>(s.toDevice(logicalWidth));
}

void CInstrumentEditor::readScaleSources(void* parentWindow) {
    zoom.setUserZoom(readZoomSetting());
    zoom.setDesktopScale(getPlatform().getDesktopScale(parentWindow));
}

// The open frame's own scale is reported, because the zoom may already hold a change that has not
// been applied yet.
double CInstrumentEditor::currentScale() const {
    return frame ? frame->getScale().factor : zoom.scale();
}

// While closed, the size is recomputed from the zoom settings and the desktop scale on every call,
// with no parent window known. While open, it stays the size the frame was built at.
int32_t CInstrumentEditor::getRect(ERect** rect) {
    if (!frame) {
        readScaleSources(nullptr);
        updateRectangle(zoom.scale());
    }
    return CGuiEditor::getRect(rect);
}

// While open, the rebuild waits for idle, because a control or menu may be using the window now;
// while closed, only the reported size changes.
void CInstrumentEditor::setHostScale(float scale) {
    zoom.setHostScale(scale);
    if (frame) {
        rescalePending = true;
    } else {
        updateRectangle(zoom.scale());
    }
}

void CInstrumentEditor::idle() {
    CGuiEditor::idle();
    // Not while a control tracks the mouse or a menu is open: the window is in use then.
    if (rescalePending && frame && !frame->isTrackingMouse() && !inIdle) {
        // inIdle is true when this idle was called from inside the instrument's host idle
        // callback.
        applyZoomChange();
    }
}

void CInstrumentEditor::applyZoomChange() {
    // Cleared first, so a refused resize is not asked for again at every idle.
    rescalePending = false;
    const double scale = zoom.scale();
    if (scale == frame->getScale().factor) {
        return;
    }
    const CScale s(scale);
    // A host that cannot or will not resize keeps the window as it is: the new zoom shows at
    // the next open, never cut off.
    if (instrument->canHostDo("sizeWindow") != 1 ||
        !instrument->sizeWindow(s.toDevice(logicalWidth), s.toDevice(logicalHeight))) {
        return;
    }
    // openFrame reopens in the same parent, and it sets the rectangle for the new scale.
    void* parent = systemWindow;
    close();
    openFrame(parent);
}

CInstrumentEditor::~CInstrumentEditor() {
    // A host may end the instance with the window still open.
    close();
    background->release();
}

int32_t CInstrumentEditor::open(void* parentWindow) {
    if (frame) {
        close();
    }
    // Example: the host sized the window from getRect at zoom 1, but the parent's desktop scale
    // now gives zoom 2, so the rectangle doubles and the host is asked for the new size.
    const ERect reported = rectangle;
    readScaleSources(parentWindow);
    const int32_t result = openFrame(parentWindow);
    // The parent's screen may have another scale than the one the size was given for.
    if (frame && (rectangle.right != reported.right || rectangle.bottom != reported.bottom) &&
        instrument->canHostDo("sizeWindow") == 1) {
        instrument->sizeWindow(rectangle.right, rectangle.bottom);
    }
    return result;
}

int32_t CInstrumentEditor::openFrame(void* parentWindow) {
    CGuiEditor::open(parentWindow);
    // The frame is built at the current zoom, so any pending change is already applied.
    rescalePending = false;
    const double scale = zoom.scale();
    updateRectangle(scale);
    frame = new CFrameWindow(CRectangle{0, 0, logicalWidth, logicalHeight}, parentWindow, this,
                             CScale(scale));
    if (!frame->getWindow()) {
        // No window could be made in that parent (it does not exist, or there is no display).
        delete frame;
        frame = nullptr;
        return 0;
    }
    frame->setBackgroundPicture(background);
    // Marks left from before are dropped, because the views are built from the instrument's
    // current values. The release store below pairs with the acquire load in setParameter.
    for (std::atomic<bool>& flag : changed) {
        flag.store(false, std::memory_order_relaxed);
    }
    tuningChanged.store(false, std::memory_order_relaxed);
    // From here on changes are marked for the next idle, so none made while the views are read
    // from the instrument can be missed.
    windowOpen.store(true, std::memory_order_release);
    addMenu();
    CPicture* disc = new CPicture(kDiscBitmap);
    CPicture* dot = new CPicture(kDotBitmap);
    for (int32_t group = 0; group < kNumGroups; ++group) {
        buildGroup(group, disc, dot);
    }
    // The dials hold their own references.
    disc->release();
    dot->release();
    return 1;
}

// The whole unit table is scanned for each group, and only units whose group matches are taken.
// The panel joins the frame after all its units are added.
void CInstrumentEditor::buildGroup(int32_t group, CPicture* disc, CPicture* dot) {
    const SGroupLayout& layout = kGroupLayouts[group];
    CGroupPanel* panel =
        new CGroupPanel(layout.place, frame, colourGrey, colourLightBlue, colourLightGrey,
                        kGroupCornerRadius, layout.title, colourBlue);
    groups[group] = panel;
    for (const SUnitLayout& unit : kUnitLayouts) {
        if (unit.group != group) {
            continue;
        }
        switch (unit.kind) {
        case EUnitKind::dial:
            addDialUnit(panel, unit, disc, dot);
            break;
        case EUnitKind::fader:
            addFaderUnit(panel, unit);
            break;
        case EUnitKind::segments:
            addSegmentUnit(panel, unit);
            break;
        }
    }
    frame->addView(panel);
}

CTextLabel* CInstrumentEditor::makeLabel(const CRectangle& place, const char* text) const {
    CTextLabel* label = new CTextLabel(place, text);
    label->setFont(kEditorFont);
    label->setFontColour(colourGold);
    label->setBackColour(colourBlue);
    return label;
}

// The display is filled with the current text as it is made, so it shows a value before the first
// update.
CParamTextDisplay* CInstrumentEditor::makeDisplay(const CRectangle& place,
                                                  int32_t parameter) const {
    CParamTextDisplay* display = new CParamTextDisplay(place);
    display->setFont(kEditorFont);
    display->setFontColour(colourGold);
    display->setBackColour(colourBlue);
    instrument->getParameterDisplay(parameter, display->textBuffer());
    return display;
}

// Example: a unit at x=100, y=20 gets a label at 94..144 by 20..32, a 40-pixel dial at 100..140 by
// 34..74, and a display at 94..144 by 76..88.
void CInstrumentEditor::addDialUnit(CPanel* panel, const SUnitLayout& unit, CPicture* disc,
                                    CPicture* dot) {
    const int32_t x = unit.place.left;
    const int32_t y = unit.place.top;
    ParamBinding& binding = bindings[unit.parameter];
    binding.label = makeLabel(CRectangle{x - 6, y, x + 44, y + 12}, unit.label);
    CDial* dial = new CDial(CRectangle{x, y + 14, x + 40, y + 54}, this, unit.parameter, disc, dot,
                            CPosition{0, 0});
    dial->setInset(kDialInset);
    dial->setValue(instrument->getParameter(unit.parameter));
    binding.control = dial;
    binding.display = makeDisplay(CRectangle{x - 6, y + 56, x + 44, y + 68}, unit.parameter);
    panel->addView(binding.label);
    panel->addView(binding.control);
    panel->addView(binding.display);
}

void CInstrumentEditor::addFaderUnit(CPanel* panel, const SUnitLayout& unit) {
    const CRectangle& r = unit.place;
    ParamBinding& binding = bindings[unit.parameter];
    binding.label = makeLabel(CRectangle{r.left - 6, r.top, r.left + 24, r.top + 12}, unit.label);
    // Example: a place of {10, 20, 50, 220} (40 wide, 200 tall) gives a fader at 12..36 by
    // 34..206. The display then goes at 6..36 by 208..220.
    const CRectangle faderPlace{r.left + 2, r.top + 14, r.left + 2 + (r.width() - 16),
                                r.top + 14 + (r.height() - 28)};
    CFlatSlider* fader = CFlatSlider::makeVertical(faderPlace, this, unit.parameter, colourBlue,
                                                   colourGold, kSliderCentred);
    fader->setValue(instrument->getParameter(unit.parameter));
    binding.control = fader;
    binding.display = makeDisplay(CRectangle{faderPlace.left - 6, faderPlace.bottom + 2,
                                             faderPlace.left + 24, faderPlace.bottom + 14},
                                  unit.parameter);
    panel->addView(binding.label);
    panel->addView(binding.control);
    panel->addView(binding.display);
}

// The label fills unit.place, and the switch sits at switchPlace. There is no display, so
// refreshBinding only sets the switch's value.
void CInstrumentEditor::addSegmentUnit(CPanel* panel, const SUnitLayout& unit) {
    ParamBinding& binding = bindings[unit.parameter];
    binding.label = makeLabel(unit.place, unit.label);
    CSegmentSwitch* segments = new CSegmentSwitch(
        unit.switchPlace, this, unit.parameter, unit.segments[0], unit.segments[0], colourBlue,
        colourGold, colourBlue, colourLightBlue, 0, kSegmentsStacked);
    // Up to two more segments are added, stopping at the first empty entry.
    for (int i = 1; i < 3 && unit.segments[i]; ++i) {
        segments->addSegment(unit.segments[i], unit.segments[i]);
    }
    segments->setFont(kEditorFont);
    segments->setValue(instrument->getParameter(unit.parameter));
    binding.control = segments;
    binding.display = nullptr;
    panel->addView(binding.label);
    panel->addView(binding.control);
}

void CInstrumentEditor::close() {
    // Lowered before the views go, so setParameter stops marking changes. bindings keep their old
    // pointers, but update and onValueChanged use them only while frame is set.
    windowOpen.store(false, std::memory_order_release);
    delete frame;
    frame = nullptr;
    menu = nullptr;
    zoomMenu = nullptr;
    presetsMenu = nullptr;
    presetLinks.clear();
    for (CGroupPanel*& group : groups) {
        group = nullptr;
    }
}

void CInstrumentEditor::setParameter(int32_t index, float value) {
    // A change that arrives while closed is dropped; the next open reads every value afresh.
    if (!windowOpen.load(std::memory_order_acquire)) {
        return;
    }
    // Only the values ±1 set tuningChanged for the menu entry, but every value still marks an
    // update.
    if (index == kParamTuningCommand) {
        // A tuning was loaded (1) or a program's tuning applied (-1).
        if (value == 1.0f || value == -1.0f) {
            tuningChanged.store(true, std::memory_order_relaxed);
        }
        markForUpdate();
        return;
    }
    if (index < 0 || index >= kNumParams) {
        return;
    }
    changed[index].store(true, std::memory_order_relaxed);
    markForUpdate();
}

void CInstrumentEditor::update() {
    if (!frame) {
        return;
    }
    for (int32_t index = 0; index < kNumParams; ++index) {
        // exchange takes and clears each flag in one step, so a mark set after it is kept for the
        // next update.
        if (changed[index].exchange(false, std::memory_order_relaxed)) {
            refreshBinding(index);
        }
    }
    if (tuningChanged.exchange(false, std::memory_order_relaxed)) {
        rewriteTuningEntry();
    }
}

void CInstrumentEditor::refreshBinding(int32_t index) {
    ParamBinding& binding = bindings[index];
    if (binding.control) {
        binding.control->setValue(instrument->getParameter(index));
    }
    if (binding.display) {
        instrument->getParameterDisplay(index, binding.display->textBuffer());
        binding.display->setDirty(true);
    }
}

// The order of the checks matters: the zoom menu is matched by identity, then the preset and
// tuning-command tags, and only then the parameter range.
void CInstrumentEditor::onValueChanged(CCanvas* canvas, CValueControl* control) {
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    if (!frame) {
        return;
    }
    if (control == zoomMenu) {
        onZoomChoice(static_cast<int32_t>(value));
        return;
    }
    if (tag == kPresetMenuTag) {
        onPresetChoice(control);
        return;
    }
    if (tag == kParamTuningCommand) {
        onMenuChoice(value);
        return;
    }
    if (tag < 0 || tag >= kNumParams) {
        return;
    }
    instrument->setParameterAutomated(tag, value);
    // The change is on this thread: show what the instrument stored (it may round or snap)
    // before the control that moved is redrawn.
    changed[tag].store(false, std::memory_order_relaxed);
    refreshBinding(tag);
    control->redrawIfDirty(canvas);
}
