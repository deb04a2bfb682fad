#pragma once
#include "toolkit/platform/font.h"
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One face opened at one pixel size by the platform's font system, with the glyphs rendered so
// far. The drawing of text (coverage blended onto the pixels) is the same on every platform;
// only the rendering of a glyph comes from the platform.
struct CFontFaceCache {
    struct CGlyph {
        int left = 0;    // bitmap offset from the pen position
        int top = 0;     // rows above the baseline
        int advance = 0; // pixels
        int width = 0;
        int rows = 0;
        std::vector<uint8_t> coverage; // 0 (none) to 255 (full), rows x width
    };

    virtual ~CFontFaceCache() = default;
    const CGlyph& glyph(unsigned char c);

    std::string file;
    std::string family;
    int ascent = 0;
    int descent = 0;
    int underlinePosition = 0;  // pixels below the baseline
    int underlineThickness = 1; // pixels

protected:
    // Renders one 8-bit character (Latin-1, or the symbol encoding for decorative faces).
    virtual CGlyph render(unsigned char c) = 0;

private:
    std::unordered_map<uint32_t, CGlyph> glyphs;
};

// The platform's font system: the face that stands in for the request at its pixel size,
// shared between fonts; null when no face can be opened.
std::shared_ptr<CFontFaceCache> openFontFace(const CFontRequest& request);
