#include "editor/editor_preset_menu.h"

#include "editor/instrument_editor.h"
#include "editor/preset_folders.h"
#include "instrument/instrument.h"
#include "toolkit/choice_menu.h"
#include "toolkit/platform/dialogs/file_dialog.h"
#include "toolkit/platform/platform.h"

#include <cstring>

namespace {
// What each file entry asks of its dialog.
struct SPresetDialog {
    const char* entry;
    EPresetKind kind;
    bool save;
    const char* title;
    const char* filterName;
    const char* pattern;
    const char* extension;
};
const SPresetDialog kPresetDialogs[] = {
    {kLoadProgramEntry, EPresetKind::kProgram, false, "Load Program", "Program files (*.fxp)",
     "*.fxp;*.FXP", "fxp"},
    {kSaveProgramEntry, EPresetKind::kProgram, true, "Save Program", "Program files (*.fxp)",
     "*.fxp", "fxp"},
    {kLoadBankEntry, EPresetKind::kBank, false, "Load Bank", "Bank files (*.fxb)", "*.fxb;*.FXB",
     "fxb"},
    {kSaveBankEntry, EPresetKind::kBank, true, "Save Bank", "Bank files (*.fxb)", "*.fxb", "fxb"},
};
} // namespace

void CInstrumentEditor::addPresetEntries() {
    for (const SPresetDialog& dialog : kPresetDialogs) {
        menu->addEntry(dialog.entry);
    }
    presetsMenu =
        new CChoiceMenu(CRectangle{0, 0, 0, 0}, this, kPresetMenuTag, nullptr, nullptr, 0);
    menu->addSubMenu(presetsMenu, kPresetsEntry);
    presetsMenu->release();
    fillPresetsMenu();
}

void CInstrumentEditor::addPresetFolder(CChoiceMenu* into, const SPresetFolder& folder) {
    for (const SPresetFolder& sub : folder.folders) {
        CChoiceMenu* subMenu =
            new CChoiceMenu(CRectangle{0, 0, 0, 0}, this, kPresetMenuTag, nullptr, nullptr, 0);
        addPresetFolder(subMenu, sub);
        into->addSubMenu(subMenu, sub.name.c_str());
        subMenu->release();
    }
    for (const SPresetFolder::SFile& file : folder.files) {
        // A name that starts with "-" would read as a separator or a sub-menu.
        const std::string text = file.name[0] == '-' ? " " + file.name : file.name;
        if (!into->addEntry(text.c_str())) {
            break;
        }
        const int32_t index = into->entryCount() - 1;
        presetLinks.push_back({into, index, file.path});
        if (file.path == currentPresetPath) {
            into->setEntryChecked(index, true);
        }
    }
}

void CInstrumentEditor::fillPresetsMenu() {
    if (!presetsMenu) {
        return;
    }
    presetLinks.clear();
    presetsMenu->removeAllEntries();
    SPresetFolder user;
    const std::string userFolder = userPresetFolder();
    if (!userFolder.empty()) {
        listPresetFolder(userFolder, user);
    }
    addPresetFolder(presetsMenu, user);
    if (presetsMenu->entryCount() == 0) {
        presetsMenu->addEntry(kNoPresetsEntry);
    }
    SPresetFolder factory;
    const std::string factoryFolder = factoryPresetFolder();
    if (!factoryFolder.empty() && listPresetFolder(factoryFolder, factory) &&
        !(factory.files.empty() && factory.folders.empty())) {
        CChoiceMenu* factoryMenu =
            new CChoiceMenu(CRectangle{0, 0, 0, 0}, this, kPresetMenuTag, nullptr, nullptr, 0);
        addPresetFolder(factoryMenu, factory);
        presetsMenu->addEntry("-");
        presetsMenu->addSubMenu(factoryMenu, kFactoryEntry);
        factoryMenu->release();
    }
}

bool CInstrumentEditor::onPresetEntry(int32_t index) {
    char text[256] = {};
    if (!menu || !menu->getEntryText(index, text)) {
        return false;
    }
    for (const SPresetDialog& dialog : kPresetDialogs) {
        if (std::strcmp(text, dialog.entry) != 0) {
            continue;
        }
        char chosen[kPresetPathSize] = {};
        const std::string folder = userPresetFolder();
        if (dialog.save) {
            // The user's folder is made for the first save, so that the dialog starts there.
            makeUserPresetFolder();
            const SSaveFileRequest request{dialog.title,     dialog.filterName, dialog.pattern,
                                           dialog.extension, folder.c_str(),    kPresetPathSize};
            if (askSaveFile(request, chosen) == kOpenFileChosen) {
                savePresetFile(chosen, dialog.kind);
            }
        } else {
            const SOpenFileRequest request{dialog.title, dialog.filterName, dialog.pattern,
                                           folder.c_str(), kPresetPathSize};
            if (askOpenFile(request, chosen) == kOpenFileChosen) {
                loadPresetFile(chosen);
            }
        }
        return true;
    }
    return false;
}

void CInstrumentEditor::onPresetChoice(CValueControl* control) {
    const int32_t index = static_cast<int32_t>(control->getValue());
    for (const SPresetLink& link : presetLinks) {
        if (link.menu == control && link.index == index) {
            const std::string path = link.path; // the links are rebuilt by the load
            loadPresetFile(path.c_str());
            return;
        }
    }
}

bool CInstrumentEditor::loadPresetFile(const char* path) {
    std::string message;
    if (!instrument->loadPresetFile(path, message)) {
        getPlatform().showMessageBox(kPresetMessageCaption, message.c_str());
        return false;
    }
    EPresetKind kind = EPresetKind::kProgram;
    currentPresetPath = presetKindOfPath(path, kind) && kind == EPresetKind::kBank ? "" : path;
    fillPresetsMenu();
    return true;
}

void CInstrumentEditor::savePresetFile(const char* path, EPresetKind kind) {
    std::string message;
    if (!instrument->savePresetFile(path, kind, message)) {
        getPlatform().showMessageBox(kPresetMessageCaption, message.c_str());
        return;
    }
    if (kind == EPresetKind::kProgram) {
        currentPresetPath = path;
    }
    fillPresetsMenu();
}

bool CInstrumentEditor::onDropFiles(const char* const* paths, int32_t count) {
    EPresetKind kind = EPresetKind::kProgram;
    if (count < 1 || !paths || !paths[0] || !presetKindOfPath(paths[0], kind)) {
        return false;
    }
    loadPresetFile(paths[0]);
    return true;
}
