/*
 * Supplies font faces on Windows through GDI. openFontFace looks up a process-wide map under a
 * lock, keyed by face name, requested pixel size, weight, italic and family. On a miss it builds a
 * CGdiFace whose open creates the font, a memory DC and a top-down DIB cell sized from the font's
 * metrics. Each later render draws one character into that cell, scans for the inked bounding box
 * and copies its coverage out. Faces that fail to open are not stored, so the same request is
 * tried again next time.
 */
#include "toolkit/platform/font_face.h"
#include "toolkit/platform/win32_dib.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// A GDI font. Each glyph is drawn white on black into a DIB section of the face's own and read
// back as coverage, so that the text is blended by the same code as on every other platform.
class CGdiFace : public CFontFaceCache {
public:
    // The originally selected font and bitmap are put back before the DC is deleted; only then are
    // the bitmap and font deleted.
    ~CGdiFace() override {
        if (dc) {
            SelectObject(dc, oldFont);
            SelectObject(dc, oldBitmap);
            DeleteDC(dc);
        }
        if (bitmap) {
            DeleteObject(bitmap);
        }
        if (font) {
            DeleteObject(font);
        }
    }

    bool open(const CFontRequest& request) {
        LOGFONTA description{};
        // A negative height asks for the character height in pixels rather than the cell height;
        // the size is held to 1 through 1000.
        description.lfHeight = -std::clamp(request.pixelSize, 1, 1000);
        description.lfWeight = request.weight;
        description.lfItalic = request.italic ? TRUE : FALSE;
        // The underline is drawn with the text, as on every platform.
        description.lfUnderline = FALSE;
        description.lfCharSet = ANSI_CHARSET;
        description.lfOutPrecision = OUT_STRING_PRECIS;
        description.lfClipPrecision = CLIP_STROKE_PRECIS;
        // Grey coverage: sub-pixel (coloured) smoothing would not survive the blend.
        description.lfQuality = ANTIALIASED_QUALITY;
        description.lfPitchAndFamily = request.family == kFamilyDecorative
                                           ? DEFAULT_PITCH | FF_DECORATIVE
                                           : VARIABLE_PITCH | FF_SWISS;
        // At most LF_FACESIZE - 1 bytes are copied, so the zeroed last byte keeps the name
        // terminated.
        std::strncpy(description.lfFaceName, request.face.c_str(), LF_FACESIZE - 1);
        font = CreateFontIndirectA(&description);
        // The DC is made only when the font exists. An early return leaves whatever handles were
        // made to the destructor.
        dc = font ? CreateCompatibleDC(nullptr) : nullptr;
        if (!dc) {
            return false;
        }
        oldFont = SelectObject(dc, font);
        TEXTMETRICA metrics{};
        if (!GetTextMetricsA(dc, &metrics)) {
            return false;
        }
        ascent = metrics.tmAscent;
        descent = metrics.tmDescent;
        char name[LF_FACESIZE] = {};
        GetTextFaceA(dc, LF_FACESIZE, name);
        family = name;
        // Half the descent, but at least 1, is used when outline metrics are not available; a
        // descent of 5 gives 2.
        underlinePosition = std::max(1, descent / 2);
        // Called with no buffer, it returns the size needed, which is zero for fonts without
        // outline metrics.
        const UINT outlineSize = GetOutlineTextMetricsA(dc, 0, nullptr);
        if (outlineSize >= sizeof(OUTLINETEXTMETRICA)) {
            std::vector<char> buffer(outlineSize);
            auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
            if (GetOutlineTextMetricsA(dc, outlineSize, outline)) {
                // The underscore position counts upward from the baseline, so its negation is the
                // distance below it.
                underlinePosition = std::max(1, -outline->otmsUnderscorePosition);
                underlineThickness = std::max(1, int(outline->otmsUnderscoreSize));
            }
        }
        // Room around the pen position for overhangs (italics, accents).
        margin = ascent + descent;
        // Example: ascent 12 and descent 4 give margin 16. A widest character of 10 then gives a
        // 42 by 48 cell with the baseline at row 28.
        cellWidth = int(metrics.tmMaxCharWidth) + 2 * margin;
        cellHeight = 3 * margin;
        bitmap = createTopDownDib(dc, cellWidth, cellHeight, bits);
        if (!bitmap) {
            return false;
        }
        oldBitmap = SelectObject(dc, bitmap);
        // White ink on a transparent background turns each channel into the pixel's coverage.
        // TA_BASELINE makes the y given to TextOutA the baseline.
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        return true;
    }

protected:
    CGlyph render(unsigned char c) override {
        CGlyph g;
        if (!bits) {
            return g;
        }
        // A single character with its length passed explicitly, so no terminator is needed.
        const char text[1] = {char(c)};
        SIZE size{};
        if (GetTextExtentPoint32A(dc, text, 1, &size)) {
            g.advance = size.cx;
        }
        const std::size_t count = std::size_t(cellWidth) * std::size_t(cellHeight);
        // The cell is shared by every render, so it is cleared to black before each character.
        std::fill(bits, bits + count, 0u);
        const int baseline = margin + ascent;
        TextOutA(dc, margin, baseline, text, 1);
        // GDI may batch drawing; flushing makes the pixels visible in the DIB memory before it is
        // read directly.
        GdiFlush();
        // The sentinels survive a blank character such as a space, which then keeps its advance
        // but gets no bitmap.
        int left = cellWidth, top = cellHeight, right = -1, bottom = -1;
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                if (coverageAt(x, y) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            return g;
        }
        // Offsets are relative to the pen at (margin, baseline); ink starting at row 18 with the
        // baseline at 28 gives top 10.
        g.left = left - margin;
        g.top = baseline - top;
        g.width = right - left + 1;
        g.rows = bottom - top + 1;
        g.coverage.resize(std::size_t(g.width) * std::size_t(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                g.coverage[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] =
                    coverageAt(left + x, top + y);
            }
        }
        return g;
    }

private:
    uint8_t coverageAt(int x, int y) const {
        const uint32_t pixel = bits[std::size_t(y) * std::size_t(cellWidth) + std::size_t(x)];
        // Coverage is the largest of the three colour channels of the 32-bit pixel.
        return uint8_t(std::max({pixel & 0xff, (pixel >> 8) & 0xff, (pixel >> 16) & 0xff}));
    }

    HFONT font = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    uint32_t* bits = nullptr;
    int margin = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};

// Faces stay open until the library is unloaded (a handful of sizes of one or two faces).
std::mutex gFacesLock;
// The key uses the unclamped pixel size, so sizes that clamp to the same value still get separate
// faces.
std::map<std::tuple<std::string, int, int, bool, int>, std::shared_ptr<CGdiFace>> gFaces;

} // namespace

std::shared_ptr<CFontFaceCache> openFontFace(const CFontRequest& request) {
    std::lock_guard<std::mutex> lock(gFacesLock);
    const auto key = std::make_tuple(request.face, request.pixelSize, request.weight,
                                     request.italic, int(request.family));
    auto found = gFaces.find(key);
    if (found != gFaces.end()) {
        return found->second;
    }
    auto face = std::make_shared<CGdiFace>();
    // A face that fails to open is dropped here, and its destructor frees whatever handles it
    // made.
    if (!face->open(request)) {
        return nullptr;
    }
    gFaces.emplace(key, face);
    return face;
}
