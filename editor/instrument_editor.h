#pragma once

#include "editor/editor_layout.h"
#include "editor/editor_zoom.h"
#include "editor/gui_editor.h"
#include "toolkit/value_listener.h"

#include <atomic>
#include <string>
#include <vector>

#include "instrument/preset_file.h"

class CChoiceMenu;
class CGroupPanel;
class CPanel;
class CParamTextDisplay;
class CPicture;
struct SPresetFolder;
class CTextLabel;
class CValueControl;

// The views that show one parameter; meaningful only while the window is open.
struct ParamBinding {
    CTextLabel* label = nullptr;
    CValueControl* control = nullptr;
    CParamTextDisplay* display = nullptr; // none for segment switches
};

// The instrument's editor: builds the screen from the layout tables on every open, sends every
// control change to the instrument and mirrors every parameter change onto the controls.
//
// Parameter changes may come from any thread (host automation often runs on the audio thread)
// while the window is drawn on the user-interface thread. The changing thread therefore only
// marks the parameter with an atomic flag; the next idle on the user-interface thread reads the
// value and the display text from the instrument and marks the views for redrawing. Views are
// touched on the user-interface thread only, and nobody waits.
class CInstrumentEditor : public CGuiEditor, public CValueListener {
public:
    explicit CInstrumentEditor(CInstrument* instrument);
    ~CInstrumentEditor() override;

    // The window's size at the zoom it opens (or is open) at.
    int32_t getRect(ERect** rect) override;
    // Builds the whole screen in the parent window at the zoom of the moment (the user's
    // settings file, the host's scale, the desktop's); a second open first closes the first
    // window. Answers 0, with the editor left closed, when the window cannot be made.
    int32_t open(void* parentWindow) override;
    // Also applies a zoom change: asks the host for the new size and rebuilds the window at it
    // where the host agrees; otherwise the new zoom waits for the next open.
    void idle() override;
    void setHostScale(float scale) override;
    // Destroys the window and every view in it; harmless when closed.
    void close() override;
    // Fetches what changed since the last idle from the instrument.
    void update() override;
    void setParameter(int32_t index, float value) override;
    void onValueChanged(CCanvas* canvas, CValueControl* control) override;

    bool isOpen() const { return frame != nullptr; }
    const ParamBinding& binding(int32_t index) const { return bindings[index]; }
    CGroupPanel* groupPanel(int32_t group) const { return groups[group]; }
    CChoiceMenu* getMenu() const { return menu; }
    CChoiceMenu* getZoomMenu() const { return zoomMenu; }
    CChoiceMenu* getPresetsMenu() const { return presetsMenu; }
    // A program or bank file dropped on the window loads; other drops go to the views.
    bool onDropFiles(const char* const* paths, int32_t count) override;
    const CEditorZoom& getZoom() const { return zoom; }
    // The zoom the window is drawn at (open), or would open at (closed).
    double currentScale() const;

private:
    // The hidden menu over the artwork: the About box and the tuning file (editor_menu.cpp).
    void addMenu();
    // Names the instrument's current tuning in the menu's second entry.
    void rewriteTuningEntry();
    void onMenuChoice(float value);
    // The "Zoom" sub-menu: "Follow host and screen", then the fixed sizes.
    void addZoomMenu();
    void onZoomChoice(int32_t index);
    void checkZoomEntry();
    // The program and bank file entries and the "Presets" sub-menu (editor_preset_menu.cpp).
    void addPresetEntries();
    // Lists the user's presets and the factory's in the "Presets" sub-menu, the current one
    // checked.
    void fillPresetsMenu();
    void addPresetFolder(CChoiceMenu* into, const SPresetFolder& folder);
    // Answers true for a file entry of the hidden menu, after its dialog and load or save.
    bool onPresetEntry(int32_t index);
    void onPresetChoice(CValueControl* control);
    // A failed load or save shows the message naming the file and the fault.
    bool loadPresetFile(const char* path);
    void savePresetFile(const char* path, EPresetKind kind);
    // Reads the user's zoom and the desktop's scale (as seen from the parent window).
    void readScaleSources(void* parentWindow);
    int32_t openFrame(void* parentWindow);
    // The editor's size in pixels at the zoom the window would open at.
    void updateRectangle(double scale);
    void applyZoomChange();
    void buildGroup(int32_t group, CPicture* disc, CPicture* dot);
    void addDialUnit(CPanel* panel, const SUnitLayout& unit, CPicture* disc, CPicture* dot);
    void addFaderUnit(CPanel* panel, const SUnitLayout& unit);
    void addSegmentUnit(CPanel* panel, const SUnitLayout& unit);
    CTextLabel* makeLabel(const CRectangle& place, const char* text) const;
    CParamTextDisplay* makeDisplay(const CRectangle& place, int32_t parameter) const;
    // Reads the parameter's value and text from the instrument into its views.
    void refreshBinding(int32_t index);

    ParamBinding bindings[kNumParams];
    CChoiceMenu* menu = nullptr;
    CChoiceMenu* zoomMenu = nullptr;
    CChoiceMenu* presetsMenu = nullptr;
    // Which file each entry of the "Presets" sub-menus loads.
    struct SPresetLink {
        CChoiceMenu* menu;
        int32_t index;
        std::string path;
    };
    std::vector<SPresetLink> presetLinks;
    // The program file last loaded or saved, checked in the sub-menu.
    std::string currentPresetPath;
    CEditorZoom zoom;
    int32_t logicalWidth = 0;
    int32_t logicalHeight = 0;
    bool rescalePending = false;
    CGroupPanel* groups[kNumGroups] = {};
    CPicture* background = nullptr;
    // Cross-thread hand-over: set by setParameter, taken by update.
    std::atomic<bool> windowOpen{false};
    std::atomic<bool> changed[kNumParams] = {};
    std::atomic<bool> tuningChanged{false};
};
