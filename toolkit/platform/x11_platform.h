#pragma once
#include "toolkit/platform/platform.h"
#include <memory>
#include <vector>

class CX11Window;
class CX11DropSite;

// The platform on a Linux desktop: child windows on the X server named by DISPLAY, through a
// connection of the plug-in's own, opened with the first window and closed with the last.
// Events are processed only when pumpEvents is called (no thread of its own). Errors of this
// connection (for example a parent window that has gone) are recorded, not fatal.
class CX11Platform : public CPlatform {
public:
    static CX11Platform& instance();

    CPlatformWindow* createWindow(void* parent, int width, int height, const char* className,
                                  CWindowListener* listener) override;
    void destroyWindow(CPlatformWindow* window) override;
    void pumpEvents() override;
    CPosition getCursorPosition() override;
    int getButtonState() override;
    bool areButtonsSwapped() override;
    double getDesktopScale(void* parent) override;
    uint32_t getTickCount() override;
    void sleep(uint32_t milliseconds) override;
    void debugOutput(const char* text) override;

    CPlatformMenu* createPopupMenu() override;
    bool appendMenuItem(CPlatformMenu* menu, const char* text, int32_t command, int flags) override;
    bool appendSubMenu(CPlatformMenu* menu, const char* text, CPlatformMenu* subMenu,
                       int flags) override;
    int32_t trackPopupMenu(CPlatformMenu* menu, const CPosition& where, int trackingButton,
                           CPlatformWindow* owner) override;
    void destroyPopupMenu(CPlatformMenu* menu) override;
    // Through the desktop's message box program (zenity, else kdialog).
    void showMessageBox(const char* caption, const char* message) override;
    bool registerDropTarget(CPlatformWindow* window, CPlatformDropTarget* target) override;
    void revokeDropTarget(CPlatformWindow* window) override;
    // Symbolic links are the desktop's shortcuts: a link is replaced by its final target.
    bool resolveShortcut(char* path, size_t capacity) override;

    // True while the connection to the X server is open.
    bool isConnected() const { return display != nullptr; }
    // The connection's file descriptor, for a host loop that watches it; -1 when not open.
    int connectionNumber() const;
    // True when the connection broke (until a new one is opened).
    static bool isConnectionLost();
    // The number of X errors this connection has received (a diagnostic for tests).
    int errorCount() const;

    CX11Platform(const CX11Platform&) = delete;
    CX11Platform& operator=(const CX11Platform&) = delete;

private:
    CX11Platform() = default;
    ~CX11Platform() override;
    bool connect();
    void disconnectIfUnused();
    // The connection broke: every window is told it is gone.
    void loseConnection();
    CX11Window* findWindow(unsigned long id) const;
    CX11DropSite* findDropSite(unsigned long id) const;
    // Offers an event to the drop sites; true when one of them took it.
    bool handleDropEvent(const union _XEvent& event);

    struct _XDisplay* display = nullptr;
    std::vector<CX11Window*> windows;
    std::vector<std::unique_ptr<CX11DropSite>> dropSites;
    bool dispatchingButton = false;
    // The button of the press being dispatched and when its dispatch began. A quick click is
    // often released before the toolkit reads the buttons (the frame, its panels and then the
    // view each ask), so for kPressHoldMilliseconds of the dispatch the pressed button counts as
    // held; after that the pointer is read as it is, so a drag loop the click started ends.
    static constexpr uint32_t kPressHoldMilliseconds = 40;
    unsigned pressButtonMask = 0;
    uint32_t pressTick = 0;
    int stateFromMask(unsigned mask);
};
