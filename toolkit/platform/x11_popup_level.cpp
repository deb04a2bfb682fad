/*
 * Lays out one popup level and answers questions about it: the constructor fixes every item's
 * rectangle and the level's size, the static helpers choose a screen corner, the navigation
 * methods find items for the keyboard, and draw paints frame, items, highlight, ticks and arrows.
 * Items fill columns top to bottom, and columns records each item's column for both
 * besideNavigable and the dividers in draw. The highlight is the only state that changes after
 * construction. The level keeps a reference to the menu, so the menu must outlive it.
 */
#include "toolkit/platform/x11_popup_level.h"
#include "toolkit/platform/font.h"
#include "toolkit/platform/surface.h"
#include <algorithm>
#include <cstdlib>

namespace {

// Measures in pixels.
constexpr int kBorder = 2;      // frame around the items
constexpr int kMarkWidth = 22;  // room for the check mark left of the text
constexpr int kArrowWidth = 22; // room for the sub-menu arrow right of the text
constexpr int kMinItemHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kMinColumnWidth = 60;

// Colours as platform values (red + 256 * green + 65536 * blue).
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    // For example rgb(48, 96, 200) is 48 + 96 * 256 + 200 * 65536; red is the low byte, which is
    // how CX11Window::send reads it.
    return r | (g << 8) | (b << 16);
}
constexpr uint32_t kFaceColour = rgb(240, 240, 240);
constexpr uint32_t kFrameColour = rgb(110, 110, 110);
constexpr uint32_t kLightEdge = rgb(255, 255, 255);
constexpr uint32_t kTextColour = rgb(0, 0, 0);
constexpr uint32_t kGreyTextColour = rgb(150, 150, 150);
constexpr uint32_t kHighlightColour = rgb(48, 96, 200);
constexpr uint32_t kHighlightTextColour = rgb(255, 255, 255);
constexpr uint32_t kSeparatorColour = rgb(190, 190, 190);

int clampInto(int position, int extent, int screen) {
    // Position 1900 with extent 200 on a 1920 screen becomes 1720; a span wider than the screen
    // starts at 0.
    return std::max(0, std::min(position, screen - extent));
}

} // namespace

CPopupLevel::CPopupLevel(const CMenuTree& menu, const CPlatformFont* font)
    : tree(menu), font(font) {
    const bool hasFont = font && font->isValid();
    // Rows are lineHeight + 6 tall but never under 20, e.g. 22 for a 16-pixel line; without a
    // usable font every row is 20 and columns keep their minimum width.
    const int itemHeight = std::max(kMinItemHeight, hasFont ? font->lineHeight() + 6 : 0);
    // Column by column: the items' heights, then the column's width from its widest text.
    std::vector<int> columnWidths;
    int column = -1;
    int y = kBorder;
    int tallest = 0;
    for (size_t i = 0; i < tree.items.size(); ++i) {
        const CMenuTreeItem& item = tree.items[i];
        // The first item always opens column 0; a column-break flag puts its item at the top of a
        // new column.
        if (column < 0 || (item.flags & kMenuItemColumnBreak)) {
            ++column;
            columnWidths.push_back(kMinColumnWidth);
            y = kBorder;
        }
        const int h = item.isSeparator() ? kSeparatorHeight : itemHeight;
        rects.emplace_back(0, y, 0, y + h);
        columns.push_back(column);
        y += h;
        // tallest ends as the bottom of the longest column.
        tallest = std::max(tallest, y);
        if (!item.isSeparator() && hasFont) {
            // Text of 80 pixels needs 22 + 80 + 22 = 124; a column is never narrower than 60.
            const int w = kMarkWidth + font->textWidth(item.text.c_str()) + kArrowWidth;
            columnWidths.back() = std::max(columnWidths.back(), w);
        }
    }
    std::vector<int> columnLeft;
    int x = kBorder;
    // Columns sit side by side from the left border: widths 124 and 60 give lefts 2 and 126, and x
    // ends at 186.
    for (int w : columnWidths) {
        columnLeft.push_back(x);
        x += w;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        const size_t c = size_t(columns[i]);
        rects[i].left = columnLeft[c];
        rects[i].right = columnLeft[c] + columnWidths[c];
    }
    // Two 22-pixel rows give a height of 2 + 44 + 2 = 48; an empty menu is still 2 + 10 + 2 = 14
    // high and 4 wide.
    size = {x + kBorder, std::max(tallest, kBorder + itemHeight / 2) + kBorder};
}

int CPopupLevel::itemAt(const CPosition& p) const {
    // Rectangles do not overlap, so the first hit is the only one.
    for (size_t i = 0; i < rects.size(); ++i) {
        const CRectangle& r = rects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            return int(i);
        }
    }
    return -1;
}

CPosition CPopupLevel::placeOnScreen(const CPosition& wanted, int width, int height,
                                     const CPosition& screenSize) {
    // On a 300-wide screen a 200-wide level wanted at x 150 would overflow, and flipping gives
    // -50, so it goes to 100; wanted at 250 on a 1920 screen it stays. The same runs for y, and
    // the final clamp covers what is left.
    CPosition p = wanted;
    if (p.x + width > screenSize.x) {
        p.x = wanted.x - width >= 0 ? wanted.x - width : screenSize.x - width;
    }
    if (p.y + height > screenSize.y) {
        p.y = wanted.y - height >= 0 ? wanted.y - height : screenSize.y - height;
    }
    return {clampInto(p.x, width, screenSize.x), clampInto(p.y, height, screenSize.y)};
}

CPosition CPopupLevel::placeBeside(const CRectangle& item, const CRectangle& level, int width,
                                   int height, const CPosition& screenSize) {
    // Starting at right - 1 overlaps the parent's last column by one pixel; the left side keeps
    // the same overlap with left - width + 1.
    int x = level.right - 1;
    if (x + width > screenSize.x) {
        x = level.left - width + 1 >= 0 ? level.left - width + 1 : screenSize.x - width;
    }
    // Subtracting the border lines the sub-menu's first row, which starts kBorder below its top,
    // up with the parent item.
    const int y = item.top - kBorder;
    return {clampInto(x, width, screenSize.x), clampInto(y, height, screenSize.y)};
}

void CPopupLevel::setHighlighted(int index) {
    // Greyed and disabled items may be highlighted, e.g. under the pointer; only separators and
    // indices past the end become -1.
    if (index >= 0 && (index >= itemCount() || tree.items[size_t(index)].isSeparator())) {
        index = -1;
    }
    highlight = index;
}

bool CPopupLevel::isNavigable(int index) const {
    if (index < 0 || index >= itemCount()) {
        return false;
    }
    const CMenuTreeItem& item = tree.items[size_t(index)];
    return !item.isSeparator() && !(item.flags & (kMenuItemGreyed | kMenuItemDisabled));
}

int CPopupLevel::nextNavigable(int step) const {
    const int n = itemCount();
    if (n == 0) {
        return -1;
    }
    int index = highlight;
    // With no highlight the search starts just before the first item (forward) or just after the
    // last (backward).
    if (index < 0) {
        index = step > 0 ? -1 : n;
    }
    // After n tries the highlighted item itself comes round again, so a lone navigable item
    // returns itself.
    for (int tries = 0; tries < n; ++tries) {
        // The double modulo keeps negative steps in range: from 0 with step -1 among 5 items it
        // gives 4.
        index = ((index + step) % n + n) % n;
        if (isNavigable(index)) {
            return index;
        }
    }
    return -1;
}

int CPopupLevel::besideNavigable(int step) const {
    if (highlight < 0) {
        return -1;
    }
    // A target of -1 or past the last column matches no item, so the result is -1.
    const int target = columns[size_t(highlight)] + step;
    const int middle = (rects[size_t(highlight)].top + rects[size_t(highlight)].bottom) / 2;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < itemCount(); ++i) {
        if (columns[size_t(i)] != target || !isNavigable(i)) {
            continue;
        }
        const int distance =
            std::abs((rects[size_t(i)].top + rects[size_t(i)].bottom) / 2 - middle);
        // Strict less keeps the earliest item on a tie.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void CPopupLevel::draw(CPixelBuffer& target) const {
    CSurface surface(&target);
    surface.selectBrush(kFaceColour);
    surface.fillRect(0, 0, size.x, size.y);
    // A raised frame: light inner edge, dark outline.
    surface.selectPen({kFrameColour, kPenSolid});
    // The dark outline uses the outermost pixels; the light edge runs one pixel inside, along the
    // left and top only.
    surface.moveTo(0, 0);
    surface.lineTo(size.x - 1, 0);
    surface.lineTo(size.x - 1, size.y - 1);
    surface.lineTo(0, size.y - 1);
    surface.lineTo(0, 0);
    surface.selectPen({kLightEdge, kPenSolid});
    surface.moveTo(1, size.y - 2);
    surface.lineTo(1, 1);
    surface.lineTo(size.x - 2, 1);
    surface.selectFont(font);
    surface.setBackOpaque(false);
    for (int i = 0; i < itemCount(); ++i) {
        const CMenuTreeItem& item = tree.items[size_t(i)];
        const CRectangle& r = rects[size_t(i)];
        // A divider goes where a new column begins, one pixel left of its first item, through the
        // height inside the border.
        if (i > 0 && columns[size_t(i)] != columns[size_t(i - 1)]) {
            surface.selectPen({kSeparatorColour, kPenSolid});
            surface.moveTo(r.left - 1, kBorder);
            surface.lineTo(r.left - 1, size.y - kBorder);
        }
        if (item.isSeparator()) {
            const int y = (r.top + r.bottom) / 2;
            surface.selectPen({kSeparatorColour, kPenSolid});
            surface.moveTo(r.left + 4, y);
            surface.lineTo(r.right - 4, y);
            continue;
        }
        const bool lit = i == highlight;
        const bool grey = (item.flags & kMenuItemGreyed) != 0;
        // A greyed highlighted item still gets the fill, with grey text over it.
        if (lit) {
            surface.selectBrush(kHighlightColour);
            surface.fillRect(r.left, r.top, r.right, r.bottom);
        }
        const uint32_t ink = grey ? kGreyTextColour : lit ? kHighlightTextColour : kTextColour;
        surface.setTextColour(ink);
        surface.drawText(item.text.c_str(),
                         CRectangle(r.left + kMarkWidth, r.top, r.right - kArrowWidth, r.bottom),
                         kTextAlignLeft);
        surface.selectPen({ink, kPenSolid});
        const int middle = (r.top + r.bottom) / 2;
        if (item.flags & kMenuItemChecked) {
            // A tick: down to the right, then up.
            const int x = r.left + 6;
            // Drawn twice, one pixel lower the second time, to make the tick two pixels thick.
            for (int thick = 0; thick < 2; ++thick) {
                surface.moveTo(x, middle - 1 + thick);
                surface.lineTo(x + 3, middle + 2 + thick);
                surface.lineTo(x + 10, middle - 5 + thick);
            }
        }
        if (item.subMenu) {
            // A small triangle pointing to the side the sub-menu opens on.
            const int x = r.right - 14;
            // Row r runs from x to x + 6 - |r|, so the middle row is longest and the tip points
            // right.
            for (int row = -4; row <= 4; ++row) {
                surface.moveTo(x, middle + row);
                surface.lineTo(x + 5 - std::abs(row) + 1, middle + row);
            }
        }
    }
}
