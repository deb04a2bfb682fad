#include "toolkit/platform/win32_platform.h"

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

int keysOf(DWORD state) {
    return ((state & MK_LBUTTON) ? kPlatformLeft : 0) |
           ((state & MK_MBUTTON) ? kPlatformMiddle : 0) |
           ((state & MK_RBUTTON) ? kPlatformRight : 0) | ((state & MK_SHIFT) ? kPlatformShift : 0) |
           ((state & MK_CONTROL) ? kPlatformControl : 0) | ((state & MK_ALT) ? kPlatformAlt : 0);
}

DWORD effectOf(int32_t effect) {
    return effect == kDropEffectCopy   ? DROPEFFECT_COPY
           : effect == kDropEffectMove ? DROPEFFECT_MOVE
                                       : DROPEFFECT_NONE;
}

FORMATETC formatOf(CLIPFORMAT format) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The global memory block of one format of a data object, locked while this object lives.
class CLockedData {
public:
    CLockedData(IDataObject* data, CLIPFORMAT format) {
        FORMATETC wanted = formatOf(format);
        if (!data || data->GetData(&wanted, &medium) != S_OK) {
            return;
        }
        owned = true;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            bytes = GlobalLock(medium.hGlobal);
            size = bytes ? GlobalSize(medium.hGlobal) : 0;
        }
    }
    ~CLockedData() {
        if (bytes) {
            GlobalUnlock(medium.hGlobal);
        }
        if (owned) {
            ReleaseStgMedium(&medium);
        }
    }
    CLockedData(const CLockedData&) = delete;
    CLockedData& operator=(const CLockedData&) = delete;

    void* bytes = nullptr;
    SIZE_T size = 0;

private:
    STGMEDIUM medium{};
    bool owned = false;
};

// What a drag offers, read from its OLE data object.
class COleDragData : public CDragData {
public:
    explicit COleDragData(IDataObject* data) : data(data) {}

    bool offersText() override { return offers(CF_TEXT); }
    bool offersFiles() override { return offers(CF_HDROP); }

    bool getText(std::vector<char>& block) override {
        CLockedData text(data, CF_TEXT);
        if (!text.bytes || text.size == 0) {
            return false;
        }
        const char* from = static_cast<const char*>(text.bytes);
        block.assign(from, from + text.size);
        // The block is handed on zero-terminated whatever its source wrote.
        block.back() = '\0';
        return true;
    }

    bool getFileCount(int32_t& count) override {
        CLockedData files(data, CF_HDROP);
        if (!files.bytes) {
            return false;
        }
        count = int32_t(DragQueryFileA(static_cast<HDROP>(files.bytes), 0xffffffff, nullptr, 0));
        return true;
    }

    bool getFile(int32_t index, char* path, size_t capacity) override {
        CLockedData files(data, CF_HDROP);
        if (!files.bytes || index < 0 || !path || capacity == 0) {
            return false;
        }
        const HDROP drop = static_cast<HDROP>(files.bytes);
        if (UINT(index) >= DragQueryFileA(drop, 0xffffffff, nullptr, 0)) {
            return false;
        }
        const UINT length = DragQueryFileA(drop, UINT(index), nullptr, 0);
        if (length == 0 || length + 1 > capacity) {
            return false; // a path is never cut
        }
        return DragQueryFileA(drop, UINT(index), path, UINT(capacity)) == length;
    }

private:
    bool offers(CLIPFORMAT format) {
        FORMATETC wanted = formatOf(format);
        return data && data->QueryGetData(&wanted) == S_OK;
    }

    IDataObject* data;
};

// The OLE drop target of one window, handing every call to the toolkit's target.
class COleDropTarget : public IDropTarget {
public:
    explicit COleDropTarget(CPlatformDropTarget* target) : target(target) {
        target->addReference();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&count)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&count);
        if (left == 0) {
            delete this;
        }
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL where,
                                        DWORD* effect) override {
        COleDragData drag(data);
        return answer(target->dragEnter(drag, keysOf(keys), {where.x, where.y}), effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL where, DWORD* effect) override {
        return answer(target->dragOver(keysOf(keys), {where.x, where.y}), effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        target->dragLeave();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL where,
                                   DWORD* effect) override {
        COleDragData drag(data);
        return answer(target->drop(drag, keysOf(keys), {where.x, where.y}), effect);
    }

private:
    virtual ~COleDropTarget() { target->release(); }

    static HRESULT answer(int32_t result, DWORD* effect) {
        if (effect) {
            *effect = effectOf(result);
        }
        return S_OK;
    }

    LONG count = 1;
    CPlatformDropTarget* target;
};

// The windows registered as drop targets, each holding one OLE initialisation of this thread.
std::vector<HWND> gRegisteredWindows;

HWND handleOf(CPlatformWindow* window) {
    return window ? reinterpret_cast<HWND>(window->nativeHandle()) : nullptr;
}

bool endsWithShortcutExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, dot, -1, ".lnk", -1) == CSTR_EQUAL;
}

} // namespace

bool CWin32Platform::registerDropTarget(CPlatformWindow* window, CPlatformDropTarget* target) {
    const HWND hwnd = handleOf(window);
    if (!hwnd || !target || !IsWindow(hwnd)) {
        return false;
    }
    // OLE on this thread for as long as the registration lasts.
    if (FAILED(OleInitialize(nullptr))) {
        return false;
    }
    COleDropTarget* adapter = new (std::nothrow) COleDropTarget(target);
    if (!adapter) {
        OleUninitialize();
        return false;
    }
    const HRESULT result = RegisterDragDrop(hwnd, adapter);
    adapter->Release(); // the registration holds its own reference
    if (FAILED(result)) {
        OleUninitialize();
        return false;
    }
    gRegisteredWindows.push_back(hwnd);
    return true;
}

void CWin32Platform::revokeDropTarget(CPlatformWindow* window) {
    const HWND hwnd = handleOf(window);
    const auto found = std::find(gRegisteredWindows.begin(), gRegisteredWindows.end(), hwnd);
    if (!hwnd || found == gRegisteredWindows.end()) {
        return;
    }
    gRegisteredWindows.erase(found);
    // The registration may already have gone with the window; OLE is released either way.
    RevokeDragDrop(hwnd);
    OleUninitialize();
}

bool CWin32Platform::resolveShortcut(char* path, size_t capacity) {
    if (!path || !endsWithShortcutExtension(path)) {
        return false;
    }
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool resolved = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            std::vector<wchar_t> wide(MAX_PATH * 4);
            char target[MAX_PATH * 4] = {};
            if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), int(wide.size())) > 0 &&
                SUCCEEDED(file->Load(wide.data(), STGM_READ)) &&
                link->GetPath(target, int(sizeof target), nullptr, 0) == S_OK) {
                const size_t length = std::strlen(target);
                if (length > 0 && length + 1 <= capacity) {
                    std::memcpy(path, target, length + 1);
                    resolved = true;
                }
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(started)) {
        CoUninitialize();
    }
    return resolved;
}
