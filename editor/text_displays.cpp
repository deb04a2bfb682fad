#include "editor/text_displays.h"

#include <cstdio>

CTextBox::CTextBox(const CRectangle& size, const char* initial) : CValueDisplay(size, nullptr, 0) {
    // Longer texts are cut to the buffer.
    std::snprintf(text, sizeof text, "%s", initial ? initial : "");
}

void CTextBox::draw(CCanvas* canvas) {
    // Drawn is clean: a label left dirty would have its whole group redrawn at every idle.
    setDirty(false);
    if (!canvas) {
        return;
    }
    canvas->setFillColour(backColour);
    canvas->fillRect(size);
    canvas->setFont(fontId, 0, 0);
    canvas->setFontColour(fontColour);
    canvas->drawString(text, CRectangle{size.left + 1, size.top, size.right, size.bottom}, false,
                       kAlignCentre);
}

CParamTextDisplay::CParamTextDisplay(const CRectangle& size) : CTextBox(size, "---") {}

CTextLabel::CTextLabel(const CRectangle& size, const char* initial) : CTextBox(size, initial) {
    setDirty(true);
}

bool CTextLabel::onDrop(const char* const* items, int32_t count, int32_t type,
                        const CPosition& where) {
    if (count >= 1 && type == kDropFiles && items && items[0]) {
        // A long first path is cut to the buffer; the count and offset come first, so they stay.
        std::snprintf(text, sizeof text, "%d : %s at %d", static_cast<int>(count), items[0],
                      static_cast<int>(where.x - size.left));
        setDirty(true);
    }
    return true;
}
