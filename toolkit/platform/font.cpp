/*
 * Wraps a shared platform face from openFontFace to measure and draw 8-bit text into a pixel
 * buffer. Each face renders a character on first use and keeps it in its own map. textWidth sums
 * glyph advances; drawText blends each glyph's coverage onto the target and then draws the
 * underline. A font whose face did not open stays usable: every query returns zero or an empty
 * string, and drawing does nothing.
 */
#include "toolkit/platform/font.h"
#include "toolkit/platform/font_face.h"
#include "toolkit/platform/pixel_buffer.h"
#include <algorithm>
#include <new>

// Renders a character only on its first request. Later calls return the stored glyph, whose
// reference stays valid because unordered_map never moves elements on insert.
const CFontFaceCache::CGlyph& CFontFaceCache::glyph(unsigned char c) {
    auto found = glyphs.find(c);
    if (found != glyphs.end()) {
        return found->second;
    }
    return glyphs.emplace(c, render(c)).first->second;
}

CPlatformFont::CPlatformFont(const CFontRequest& request) : request(request) {
    face = openFontFace(request);
}

// Null only when allocation fails; a font whose face could not be opened is still returned, so
// callers check isValid.
CPlatformFont* CPlatformFont::create(const CFontRequest& request) {
    try {
        return new CPlatformFont(request);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CPlatformFont::~CPlatformFont() = default;

bool CPlatformFont::isValid() const {
    return face != nullptr;
}

const std::string& CPlatformFont::getFile() const {
    // A static empty string lets a reference be returned when there is no face.
    static const std::string kNone;
    return face ? face->file : kNone;
}

const std::string& CPlatformFont::getFamilyName() const {
    static const std::string kNone;
    return face ? face->family : kNone;
}

int CPlatformFont::ascent() const {
    return face ? face->ascent : 0;
}

int CPlatformFont::descent() const {
    return face ? face->descent : 0;
}

int CPlatformFont::textWidth(const char* text) const {
    if (!face || !text) {
        return 0;
    }
    int width = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        width += face->glyph(*c).advance;
    }
    return width;
}

namespace {

// Mixes the low three bytes channel by channel in proportion to coverage, rounding to nearest. For
// example, under 0, over 255 and coverage 128 give (0 + 32640 + 127) / 255 = 128.
uint32_t blend(uint32_t under, uint32_t over, unsigned coverage) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xff;
        const unsigned b = (over >> shift) & 0xff;
        result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

} // namespace

void CPlatformFont::drawText(CPixelBuffer& target, int x, int y, const char* text, uint32_t colour,
                             int clipLeft, int clipTop, int clipRight, int clipBottom) const {
    if (!face || !text) {
        return;
    }
    // Clamping the clip rectangle to the buffer (right and bottom exclusive) keeps every px and py
    // passed to get and set inside it.
    clipLeft = std::max(clipLeft, 0);
    clipTop = std::max(clipTop, 0);
    clipRight = std::min(clipRight, target.width());
    clipBottom = std::min(clipBottom, target.height());
    const int startX = x;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const CFontFaceCache::CGlyph& g = face->glyph(*c);
        for (int row = 0; row < g.rows; ++row) {
            // The glyph's top counts rows above the baseline, so row 0 lands at y - top; with y 20
            // and top 12 it is row 8.
            const int py = y - g.top + row;
            if (py < clipTop || py >= clipBottom) {
                continue;
            }
            for (int col = 0; col < g.width; ++col) {
                const int px = x + g.left + col;
                if (px < clipLeft || px >= clipRight) {
                    continue;
                }
                const unsigned coverage =
                    g.coverage[std::size_t(row) * std::size_t(g.width) + std::size_t(col)];
                // Empty pixels are skipped and full ones are written without reading the target;
                // only partial coverage is blended.
                if (coverage == 0) {
                    continue;
                }
                target.set(px, py,
                           coverage == 255 ? colour : blend(target.get(px, py), colour, coverage));
            }
        }
        x += g.advance;
    }
    // The underline runs from the starting pen position to the final one after all advances, for
    // thickness rows that begin underlinePosition below the baseline.
    if (request.underline) {
        for (int t = 0; t < face->underlineThickness; ++t) {
            const int py = y + face->underlinePosition + t;
            if (py < clipTop || py >= clipBottom) {
                continue;
            }
            for (int px = std::max(startX, clipLeft); px < std::min(x, clipRight); ++px) {
                target.set(px, py, colour);
            }
        }
    }
}
