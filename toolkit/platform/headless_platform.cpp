/*
 * Provides an in-memory platform for tests. Windows are pixel buffers painted only when pumpEvents
 * runs, and pointer reads come from a queue of scripted states. Popup menus answer from a script
 * of choices, while message boxes and debug text are recorded into lists. Drag and drop is driven
 * by calling the registered targets directly. The platform owns the windows it creates and the
 * references it takes on drop targets, and frees both when destroyed.
 */
#include "toolkit/platform/headless_platform.h"
#include <algorithm>
#include <cstring>

namespace {

// How many pointer reads with a button held may follow an empty queue before the buttons are let
// go.
constexpr int kMaxReadsAfterScript = 1000;

// Maps button numbers 1, 2 and 3 to their state bits; any other number gives no bit.
int buttonBit(int button) {
    switch (button) {
    case 1:
        return kPlatformLeft;
    case 2:
        return kPlatformMiddle;
    case 3:
        return kPlatformRight;
    default:
        return 0;
    }
}

} // namespace

CHeadlessWindow::CHeadlessWindow(int width, int height, const CPosition& screenPosition,
                                 CWindowListener* listener)
    : pixelBuffer(width, height), screenPosition(screenPosition), listener(listener) {}

CSurface* CHeadlessWindow::borrowSurface() {
    return borrowed.lend(&pixelBuffer);
}

void CHeadlessWindow::giveBackSurface(CSurface* surface) {
    borrowed.giveBack(surface);
}

// Only records the area; pumpEvents paints it later, in order, once per recorded area, so repeated
// invalidations paint repeatedly.
void CHeadlessWindow::invalidate(const CRectangle& area) {
    paints.push_back(area);
}

CHeadlessPlatform::CHeadlessPlatform() = default;

CHeadlessDragData CHeadlessDragData::text(const std::string& text) {
    CHeadlessDragData data;
    data.hasText = true;
    data.textBlock = text;
    return data;
}

CHeadlessDragData CHeadlessDragData::files(const std::vector<std::string>& paths) {
    CHeadlessDragData data;
    data.hasFiles = true;
    data.paths = paths;
    return data;
}

bool CHeadlessDragData::getText(std::vector<char>& block) {
    if (!hasText) {
        return false;
    }
    // The block gets the text followed by a terminating zero.
    block.assign(textBlock.begin(), textBlock.end());
    block.push_back(0);
    return true;
}

bool CHeadlessDragData::getFileCount(int32_t& count) {
    // The count is written even when no file list was given; the return value tells whether there
    // is one.
    count = int32_t(paths.size());
    return hasFiles;
}

// An index out of range or a path that does not fit with its terminator is refused; a 5-character
// path needs a capacity of 6.
bool CHeadlessDragData::getFile(int32_t index, char* path, size_t capacity) {
    if (!hasFiles || index < 0 || size_t(index) >= paths.size() ||
        paths[size_t(index)].size() + 1 > capacity) {
        return false;
    }
    std::memcpy(path, paths[size_t(index)].c_str(), paths[size_t(index)].size() + 1);
    return true;
}

// Drop-target references are released first, then every window still in the list is deleted.
CHeadlessPlatform::~CHeadlessPlatform() {
    for (auto& registration : dropTargets) {
        registration.second->release();
    }
    for (CHeadlessWindow* window : openWindows) {
        delete window;
    }
}

CPlatformWindow* CHeadlessPlatform::createWindow(void* parent, int width, int height,
                                                 const char* /*className*/,
                                                 CWindowListener* listener) {
    // A parent and a positive size are required; the class name plays no part. Each window is
    // placed at nextWindowPosition.
    if (!parent || width <= 0 || height <= 0) {
        return nullptr;
    }
    CHeadlessWindow* window = new CHeadlessWindow(width, height, nextWindowPosition, listener);
    openWindows.push_back(window);
    return window;
}

// A pointer not in the list, including one already destroyed, is ignored. The drop target is
// revoked before the delete so no entry outlives its window.
void CHeadlessPlatform::destroyWindow(CPlatformWindow* window) {
    auto found = std::find(openWindows.begin(), openWindows.end(), window);
    if (found == openWindows.end()) {
        return;
    }
    revokeDropTarget(window);
    openWindows.erase(found);
    delete static_cast<CHeadlessWindow*>(window);
}

void CHeadlessPlatform::pumpEvents() {
    // Deliver the paints that invalidate asked for.
    const std::vector<CHeadlessWindow*> windows = openWindows;
    for (CHeadlessWindow* window : windows) {
        std::vector<CRectangle> paints;
        paints.swap(window->paints);
        for (const CRectangle& area : paints) {
            paint(window, area);
        }
    }
}

CPosition CHeadlessPlatform::getCursorPosition() {
    // Each read takes one queued state. Once the queue is empty, reads with a button held are
    // counted. On read 1001 the buttons are cleared and overrun is set, so a loop waiting for
    // release ends.
    if (!queue.empty()) {
        state = queue.front();
        queue.pop_front();
        emptyReads = 0;
    } else if (state.buttons & (kPlatformLeft | kPlatformMiddle | kPlatformRight)) {
        if (++emptyReads > kMaxReadsAfterScript) {
            state.buttons &= ~(kPlatformLeft | kPlatformMiddle | kPlatformRight);
            overrun = true;
        }
    }
    return state.position;
}

int CHeadlessPlatform::getButtonState() {
    return state.buttons;
}

void CHeadlessPlatform::debugOutput(const char* text) {
    debug.emplace_back(text ? text : "");
}

// Setting the state directly restarts the count of reads after the script.
void CHeadlessPlatform::setPointer(const CPosition& screen, int buttons) {
    state = {screen, buttons};
    emptyReads = 0;
}

void CHeadlessPlatform::queuePointer(const CPosition& screen, int buttons) {
    queue.push_back({screen, buttons});
}

void CHeadlessPlatform::queuePointerInWindow(CPlatformWindow* window, const CPosition& where,
                                             int buttons) {
    // A window-relative point is turned into a screen point by adding the window's screen
    // position; with no window it is taken as already on screen.
    queuePointer(window ? where + window->getScreenPosition() : where, buttons);
}

void CHeadlessPlatform::click(CPlatformWindow* window, const CPosition& where, int button,
                              int modifiers) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (!w || !w->open) {
        return;
    }
    // The button is held in the pointer state while onButtonDown runs, then released so later
    // reads see it up; modifier bits stay.
    setPointer(where + w->getScreenPosition(), buttonBit(button) | modifiers);
    if (w->listener) {
        w->listener->onButtonDown(w, where, button);
    }
    state.buttons &= ~(kPlatformLeft | kPlatformMiddle | kPlatformRight);
}

void CHeadlessPlatform::wheel(CPlatformWindow* window, const CPosition& where, float distance,
                              bool horizontal) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (w && w->open && w->listener) {
        w->listener->onWheel(w, where, distance, horizontal);
    }
}

void CHeadlessPlatform::keyDown(CPlatformWindow* window, const CPlatformKey& key) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (w && w->open && w->listener) {
        w->listener->onKeyDown(w, key);
    }
}

void CHeadlessPlatform::keyUp(CPlatformWindow* window, const CPlatformKey& key) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (w && w->open && w->listener) {
        w->listener->onKeyUp(w, key);
    }
}

// Closed windows and windows without a listener are not painted; the others get a surface over
// their own pixel buffer.
void CHeadlessPlatform::paint(CPlatformWindow* window, const CRectangle& area) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (!w || !w->open || !w->listener) {
        return;
    }
    CSurface surface(&w->pixelBuffer);
    w->listener->onPaint(w, &surface, area);
}

void CHeadlessPlatform::paint(CPlatformWindow* window) {
    if (window) {
        paint(window, CRectangle(0, 0, window->width(), window->height()));
    }
}

// The window is marked closed and its listener told once. It stays in the list until
// destroyWindow, and later events to it are ignored.
void CHeadlessPlatform::destroyFromOutside(CPlatformWindow* window) {
    auto* w = static_cast<CHeadlessWindow*>(window);
    if (!w || !w->open) {
        return;
    }
    w->open = false;
    if (w->listener) {
        w->listener->onDestroyed(w);
    }
}

CPlatformMenu* CHeadlessPlatform::createPopupMenu() {
    // menusAlive counts menus created and not yet destroyed; a menu stops counting once it is
    // attached as a submenu.
    ++menusAlive;
    return new CMenuTree;
}

bool CHeadlessPlatform::appendMenuItem(CPlatformMenu* menu, const char* text, int32_t command,
                                       int flags) {
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    return tree && tree->append(text, command, flags);
}

bool CHeadlessPlatform::appendSubMenu(CPlatformMenu* menu, const char* text, CPlatformMenu* subMenu,
                                      int flags) {
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    if (!tree || !tree->appendSubMenu(text, subMenu, flags)) {
        return false;
    }
    --menusAlive; // now part of its parent
    return true;
}

int32_t CHeadlessPlatform::trackPopupMenu(CPlatformMenu* menu, const CPosition& where,
                                          int trackingButton, CPlatformWindow* owner) {
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    if (!tree) {
        return -1;
    }
    // A copy of each tracked menu is recorded. With an empty script the answer is -1, the same as
    // a cancel.
    shown.push_back({tree->clone(), where, trackingButton, owner});
    if (menuScript.empty()) {
        return -1;
    }
    const CMenuAnswer answer = menuScript.front();
    menuScript.pop_front();
    // A scripted path is looked up in this menu's tree; otherwise the scripted command is returned
    // as given.
    return answer.byPath ? tree->commandAt(answer.path) : answer.command;
}

void CHeadlessPlatform::destroyPopupMenu(CPlatformMenu* menu) {
    if (menu) {
        --menusAlive;
        delete menu;
    }
}

void CHeadlessPlatform::queueMenuChoice(const std::string& path) {
    menuScript.push_back({true, path, -1});
}

void CHeadlessPlatform::queueMenuCommand(int32_t command) {
    menuScript.push_back({false, "", command});
}

void CHeadlessPlatform::queueMenuCancel() {
    menuScript.push_back({false, "", -1});
}

void CHeadlessPlatform::showMessageBox(const char* caption, const char* message) {
    boxes.push_back(std::string(caption ? caption : "") + ": " + (message ? message : ""));
}

bool CHeadlessPlatform::registerDropTarget(CPlatformWindow* window, CPlatformDropTarget* target) {
    // Each window takes at most one target, and a reference is taken that revokeDropTarget or the
    // destructor releases.
    if (!window || !target || dropTargets.count(window)) {
        return false;
    }
    target->addReference();
    dropTargets[window] = target;
    return true;
}

void CHeadlessPlatform::revokeDropTarget(CPlatformWindow* window) {
    auto found = dropTargets.find(window);
    if (found == dropTargets.end()) {
        return;
    }
    // The entry is removed before release, so the map never holds a target that was just given up.
    CPlatformDropTarget* target = found->second;
    dropTargets.erase(found);
    target->release();
}

CPlatformDropTarget* CHeadlessPlatform::dropTargetOf(CPlatformWindow* window) const {
    auto found = dropTargets.find(window);
    return found == dropTargets.end() ? nullptr : found->second;
}

bool CHeadlessPlatform::resolveShortcut(char* path, size_t capacity) {
    if (!path) {
        return false;
    }
    // The path is resolved in place: it is replaced by the recorded target when one exists and
    // fits with its terminator.
    auto found = shortcuts.find(path);
    if (found == shortcuts.end() || found->second.size() + 1 > capacity) {
        return false;
    }
    std::memcpy(path, found->second.c_str(), found->second.size() + 1);
    return true;
}

void CHeadlessPlatform::addShortcut(const std::string& path, const std::string& target) {
    shortcuts[path] = target;
}

int32_t CHeadlessPlatform::dragEnter(CPlatformWindow* window, CDragData& data,
                                     const CPosition& where, int keys) {
    CPlatformDropTarget* target = dropTargetOf(window);
    if (!target) {
        return kDropEffectNone;
    }
    // The pointer state moves to the drop's screen position first, and the target receives that
    // same screen position.
    setPointer(where + window->getScreenPosition(), keys);
    return target->dragEnter(data, keys, state.position);
}

int32_t CHeadlessPlatform::dragOver(CPlatformWindow* window, const CPosition& where, int keys) {
    CPlatformDropTarget* target = dropTargetOf(window);
    if (!target) {
        return kDropEffectNone;
    }
    setPointer(where + window->getScreenPosition(), keys);
    return target->dragOver(keys, state.position);
}

// Leaving changes no pointer state and does nothing when the window has no target.
void CHeadlessPlatform::dragLeave(CPlatformWindow* window) {
    if (CPlatformDropTarget* target = dropTargetOf(window)) {
        target->dragLeave();
    }
}

int32_t CHeadlessPlatform::drop(CPlatformWindow* window, CDragData& data, const CPosition& where,
                                int keys) {
    CPlatformDropTarget* target = dropTargetOf(window);
    if (!target) {
        return kDropEffectNone;
    }
    setPointer(where + window->getScreenPosition(), keys);
    return target->drop(data, keys, state.position);
}

int32_t CHeadlessPlatform::dragAndDrop(CPlatformWindow* window, CDragData& data,
                                       const CPosition& where, int keys) {
    // The effects returned by enter and over are discarded; only the drop's effect is returned.
    dragEnter(window, data, where, keys);
    dragOver(window, where, keys);
    return drop(window, data, where, keys);
}
