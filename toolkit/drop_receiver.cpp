#include "toolkit/drop_receiver.h"

#include "toolkit/frame_window.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

// Drag and drop is what makes frame windows drop targets.
CDropTargetRegistration gRegisterDropTarget = &CDropReceiver::registerFor;
CDropTargetRevocation gRevokeDropTarget = &CDropReceiver::revokeFor;

CDropReceiver::CDropReceiver(CFrameWindow* frame) : frame(frame) {}

bool CDropReceiver::registerFor(CFrameWindow* frame, CPlatformWindow* window) {
    CDropReceiver* receiver = new (std::nothrow) CDropReceiver(frame);
    if (!receiver) {
        return false;
    }
    if (!getPlatform().registerDropTarget(window, receiver)) {
        delete receiver;
        return false;
    }
    return true;
}

void CDropReceiver::revokeFor(CFrameWindow*, CPlatformWindow* window) {
    getPlatform().revokeDropTarget(window);
}

int32_t CDropReceiver::addReference() {
    return ++references;
}

int32_t CDropReceiver::release() {
    const int32_t left = --references;
    if (left <= 0) {
        delete this;
    }
    return left;
}

int32_t CDropReceiver::dragEnter(CDragData& data, int keys, const CPosition& where) {
    acceptable = data.offersText() || data.offersFiles();
    return dragOver(keys, where);
}

int32_t CDropReceiver::dragOver(int keys, const CPosition&) {
    if (!acceptable) {
        return kDropEffectNone;
    }
    return (keys & kPlatformControl) ? kDropEffectCopy : kDropEffectMove;
}

void CDropReceiver::dragLeave() {}

int32_t CDropReceiver::drop(CDragData& data, int, const CPosition&) {
    bool handedOver = false;
    if (frame) {
        handedOver = dropText(data) || dropFiles(data);
    }
    dragLeave();
    return handedOver ? kDropEffectCopy : kDropEffectNone;
}

bool CDropReceiver::dropText(CDragData& data) {
    std::vector<char> block;
    try {
        if (!data.getText(block) || block.empty()) {
            return false;
        }
        // The views read a zero-terminated string.
        if (block.back() != 0) {
            block.push_back(0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const char* items[] = {block.data()};
    CPosition mouse;
    frame->getMousePosition(mouse);
    frame->onDrop(items, int32_t(block.size()), kDropText, mouse);
    return true;
}

bool CDropReceiver::dropFiles(CDragData& data) {
    int32_t count = 0;
    if (!data.getFileCount(count)) {
        return false;
    }
    std::vector<std::string> paths;
    try {
        for (int32_t i = 0; i < count; ++i) {
            char path[kDropPathLength + 1] = {};
            if (data.getFile(i, path, sizeof path)) {
                getPlatform().resolveShortcut(path, sizeof path);
                paths.emplace_back(path);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A list with no usable path reaches no view: there would be no first path to show.
    if (paths.empty()) {
        return false;
    }
    std::vector<const char*> items;
    for (const std::string& path : paths) {
        items.push_back(path.c_str());
    }
    CPosition mouse;
    frame->getMousePosition(mouse);
    frame->onDrop(items.data(), int32_t(items.size()), kDropFiles, mouse);
    return true;
}
