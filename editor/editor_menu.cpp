#include "editor/editor_menu.h"

#include "editor/instrument_editor.h"
#include "instrument/instrument.h"
#include "talvir_version.h"
#include "toolkit/choice_menu.h"
#include "toolkit/frame_window.h"
#include "toolkit/platform/platform.h"

#include <cstdio>
#include <cstring>

const char* const kAboutMessage = "Talvir Comb Filter v" TALVIR_VERSION "\n"
                                  "A resonator instrument: every note rings in two coupled "
                                  "strings, played by your own audio.";

namespace {
// Draws nothing (the artwork shows through) and opens the popup at the click.
constexpr uint32_t kHiddenMenuStyle = kDisplayNoDraw | kMenuAtClick;
constexpr int32_t kAboutIndex = 0;
constexpr int32_t kTuningIndex = 1;
constexpr const char* kTuningEntryFormat = "Load Tuning Map [%s]";
constexpr const char* kLocateEntryFormat = "Locate Tuning File [%s]...";
constexpr const char* kEllipsis = "...]";
constexpr const char* kLocateEllipsis = "...]...";
} // namespace

void formatTuningEntry(const char* name, char* text, std::size_t size, bool missing) {
    if (size == 0) {
        return;
    }
    const int needed = std::snprintf(text, size, missing ? kLocateEntryFormat : kTuningEntryFormat,
                                     name ? name : "");
    if (needed >= 0 && static_cast<std::size_t>(needed) < size) {
        return;
    }
    // Cut off: end the text with an ellipsis and the bracket instead.
    const char* ellipsis = missing ? kLocateEllipsis : kEllipsis;
    const std::size_t tail = std::strlen(ellipsis);
    if (size > tail + 1) {
        std::memcpy(text + size - 1 - tail, ellipsis, tail + 1);
    }
}

void CInstrumentEditor::addMenu() {
    menu =
        new CChoiceMenu(kMenuPlace, this, kParamTuningCommand, nullptr, nullptr, kHiddenMenuStyle);
    menu->addEntry(kAboutEntry);
    menu->addEntry(kTuningEntryBeforeLoad);
    addZoomMenu();
    addPresetEntries();
    frame->addView(menu);
    rewriteTuningEntry();
}

void CInstrumentEditor::addZoomMenu() {
    zoomMenu = new CChoiceMenu(CRectangle{0, 0, 0, 0}, this, kZoomMenuTag, nullptr, nullptr,
                               kMenuCheckCurrent);
    zoomMenu->addEntry(kZoomFollowEntry);
    for (int size : kZoomSizes) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", size);
        zoomMenu->addEntry(text);
    }
    checkZoomEntry();
    menu->addSubMenu(zoomMenu, kZoomEntry);
    // The top menu holds the sub-menu from here on.
    zoomMenu->release();
}

void CInstrumentEditor::checkZoomEntry() {
    if (!zoomMenu) {
        return;
    }
    int32_t index = 0;
    for (int32_t i = 0; i < kNumZoomSizes; ++i) {
        if (zoom.getUserZoom() == kZoomSizes[i]) {
            index = i + 1;
        }
    }
    zoomMenu->setCurrentEntry(index);
}

void CInstrumentEditor::onZoomChoice(int32_t index) {
    const int chosen = (index >= 1 && index <= kNumZoomSizes) ? kZoomSizes[index - 1] : kZoomFollow;
    zoom.setUserZoom(chosen);
    // A file that cannot be written only means the choice is not kept for the next session.
    writeZoomSetting(chosen);
    checkZoomEntry();
    rescalePending = true;
}

void CInstrumentEditor::rewriteTuningEntry() {
    if (!menu) {
        return;
    }
    char text[kTuningEntrySize];
    // A program whose tuning file could not be read offers to locate it (in the dialog the
    // entry opens, as ever); every other time the entry names the tuning that plays.
    char missing[kTuningEntrySize];
    if (instrument->getMissingTuningFile(missing, sizeof missing)) {
        formatTuningEntry(missing, text, sizeof text, true);
    } else {
        formatTuningEntry(instrument->getTuningName(), text, sizeof text);
    }
    menu->setEntryText(kTuningIndex, text);
}

void CInstrumentEditor::onMenuChoice(float value) {
    if (onPresetEntry(static_cast<int32_t>(value))) {
        return;
    }
    if (value == static_cast<float>(kAboutIndex)) {
        // Modal: returns when the user closes the box.
        getPlatform().showMessageBox(kAboutCaption, kAboutMessage);
        return;
    }
    // The instrument loads the tuning (asking for the file, or where a missing one is) and
    // reports index 39 back.
    instrument->setParameter(kParamTuningCommand, value);
    if (tuningChanged.exchange(false, std::memory_order_relaxed)) {
        rewriteTuningEntry();
    }
}
