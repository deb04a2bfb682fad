#pragma once

#include "toolkit/platform/platform.h"

class CFrameWindow;

// Longest path handed to a view for a dropped file.
constexpr int32_t kDropPathLength = 1023;

// The drop target of a frame window's platform window: takes dragged text and dragged files,
// replaces shortcuts by the paths they point to, and hands the result to the frame window's
// onDrop (kDropText with one text and its block size, kDropFiles with the paths and their
// number) at the current mouse position. The strings live only during onDrop.
//
// Born with no reference; the platform's registration takes the first, and the receiver
// destroys itself when the last one is given back.
class CDropReceiver : public CPlatformDropTarget {
public:
    explicit CDropReceiver(CFrameWindow* frame);

    int32_t addReference() override;
    int32_t release() override;
    // Acceptable when the drag offers text or files: copy with Control held, else move.
    int32_t dragEnter(CDragData& data, int keys, const CPosition& where) override;
    int32_t dragOver(int keys, const CPosition& where) override;
    void dragLeave() override;
    // Hands the data to the frame window; whatever the views answer, the effect is copy when
    // something was handed over (the data was read, never taken away from its source) and none
    // otherwise.
    int32_t drop(CDragData& data, int keys, const CPosition& where) override;

    bool isAcceptable() const { return acceptable; }
    int32_t referenceCount() const { return references; }

    // The hooks the frame window calls to make its window a drop target and to withdraw it.
    static bool registerFor(CFrameWindow* frame, CPlatformWindow* window);
    static void revokeFor(CFrameWindow* frame, CPlatformWindow* window);

private:
    ~CDropReceiver() override = default;
    bool dropText(CDragData& data);
    bool dropFiles(CDragData& data);

    int32_t references = 0;
    bool acceptable = false;
    CFrameWindow* frame;
};
