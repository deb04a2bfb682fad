#include "tests/toolkit/toolkit_fixture.h"
#include "tests/windows/win32_input.h"

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Drag and drop through OLE onto a frame window under Wine: text and a file list, dragged with
// synthetic input by the system's own drag loop (DoDragDrop), reach the view under the mouse.
namespace {

// A view that keeps what is dropped on it.
class CDropView : public CView {
public:
    using CView::CView;
    bool onDrop(const char* const* items, int32_t count, int32_t type,
                const CPosition& where) override {
        this->type = type;
        position = where;
        received.clear();
        const int32_t texts = type == kDropText ? 1 : count;
        for (int32_t i = 0; i < texts; ++i) {
            received.emplace_back(items[i]);
        }
        return true;
    }
    int32_t type = -1;
    CPosition position;
    std::vector<std::string> received;
};

// A data object with one block of global memory in one format.
class CTestData : public IDataObject {
public:
    CTestData(CLIPFORMAT format, std::vector<char> bytes)
        : format(format), bytes(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override { return --count; } // lives on the stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* wanted, STGMEDIUM* medium) override {
        if (QueryGetData(wanted) != S_OK) {
            return DV_E_FORMATETC;
        }
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        void* at = memory ? GlobalLock(memory) : nullptr;
        if (!at) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(at, bytes.data(), bytes.size());
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* wanted) override {
        return wanted && wanted->cfFormat == format && (wanted->tymed & TYMED_HGLOBAL)
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) {
            out->ptd = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    ULONG count = 1;
    CLIPFORMAT format;
    std::vector<char> bytes;
};

// Drops when the left button is released; counts the drag loop's passes (each gives feedback).
class CTestSource : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override {
        ++feedbacks;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::atomic<int> feedbacks{0};
};

// A file list as the shell hands it over: the header, then the paths, each terminated, and
// one more terminator.
std::vector<char> fileList(const std::vector<std::string>& paths) {
    std::vector<char> bytes(sizeof(DROPFILES), 0);
    reinterpret_cast<DROPFILES*>(bytes.data())->pFiles = sizeof(DROPFILES);
    for (const std::string& path : paths) {
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

// Drags the data from the window's (20, 20) to (x, y) and drops it there; the system's drag
// loop runs on this thread while another one moves the mouse.
DWORD dragAndDrop(IDataObject* data, int x, int y) {
    SetCursorPos(40 + 20, 30 + 20);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    // The drag loop reads the buttons as this thread's messages left them.
    Sleep(50);
    pumpMessages();
    CTestSource source;
    // Each step waits for a pass of the drag loop after it (ten seconds at most), so that the
    // loop sees every position however late it runs.
    std::thread user([x, y, &source] {
        auto nextPass = [&source] {
            const int seen = source.feedbacks;
            for (int i = 0; i < 1000 && source.feedbacks <= seen; ++i) {
                Sleep(10);
            }
        };
        nextPass();
        SetCursorPos(40 + x - 5, 30 + y - 5);
        nextPass();
        SetCursorPos(40 + x, 30 + y);
        nextPass();
        sendMouse(MOUSEEVENTF_LEFTUP);
    });
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    user.join();
    pumpMessages();
    return effect;
}

TEST(Win32DragAndDrop, TextAndFilesReachTheViewUnderTheMouse) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSA description{};
    description.lpfnWndProc = DefWindowProcA;
    description.hInstance = GetModuleHandleA(nullptr);
    description.lpszClassName = "TalvirDropHost";
    RegisterClassA(&description);
    HWND host = CreateWindowExA(0, "TalvirDropHost", "drop host", WS_POPUP | WS_VISIBLE, 40, 30,
                                320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    CRecordingEditor editor;
    CFrameWindow* frame = new CFrameWindow(CRectangle{0, 0, 320, 200}, host, &editor);
    ASSERT_NE(frame->getWindow(), nullptr);
    CDropView* view = new CDropView(CRectangle{0, 0, 320, 200});
    frame->addView(view);
    pumpMessages();

    const char text[] = "Talvir drop";
    CTestData words(CF_TEXT, std::vector<char>(text, text + sizeof text));
    EXPECT_EQ(dragAndDrop(&words, 150, 100), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(view->type, kDropText);
    ASSERT_EQ(view->received.size(), 1u);
    EXPECT_EQ(view->received[0], "Talvir drop");
    EXPECT_EQ(view->position, CPosition(150, 100));

    CTestData files(CF_HDROP, fileList({"C:\\windows\\win.ini", "C:\\talvir\\a.tun"}));
    EXPECT_EQ(dragAndDrop(&files, 200, 60), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(view->type, kDropFiles);
    ASSERT_EQ(view->received.size(), 2u);
    EXPECT_STRCASEEQ(view->received[0].c_str(), "C:\\windows\\win.ini");
    EXPECT_STRCASEEQ(view->received[1].c_str(), "C:\\talvir\\a.tun");

    delete frame;
    DestroyWindow(host);
    OleUninitialize();
}

} // namespace
