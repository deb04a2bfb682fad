#pragma once
#include "toolkit/platform/menu_tree.h"
#include "toolkit/platform/pixel_buffer.h"
#include <vector>

class CPlatformFont;

// One open level of a popup menu that the platform draws itself: where its items lie, which
// one is highlighted, and its picture. Items are laid out top to bottom, a column break
// starting a new column to the right. Coordinates are local to the level (0, 0 top-left) unless
// named screen.
class CPopupLevel {
public:
    CPopupLevel(const CMenuTree& menu, const CPlatformFont* font);

    int width() const { return size.x; }
    int height() const { return size.y; }
    const CMenuTree& menu() const { return tree; }
    // An item's rectangle, right/bottom exclusive.
    const CRectangle& itemRect(int index) const { return rects[size_t(index)]; }
    int itemCount() const { return int(rects.size()); }
    // The item under a local point (separators included); -1 when none.
    int itemAt(const CPosition& p) const;

    // Where the level shows on a screen of the given size: at the wanted corner, flipped to
    // the other side of it when it would cross the right or bottom edge, shifted when it fits
    // on neither side.
    static CPosition placeOnScreen(const CPosition& wanted, int width, int height,
                                   const CPosition& screenSize);
    // Where a sub-menu opens beside an item (screen rectangle of the item, and of its level):
    // to the right of the level, else to its left, level with the item, kept on screen.
    static CPosition placeBeside(const CRectangle& item, const CRectangle& level, int width,
                                 int height, const CPosition& screenSize);

    // Highlighting: -1 for none. Separators are never highlighted.
    int highlighted() const { return highlight; }
    void setHighlighted(int index);
    // Items the keyboard stops at: neither separators nor greyed or disabled.
    bool isNavigable(int index) const;
    // The next navigable item after (or before) the highlighted one, wrapping; -1 when none.
    int nextNavigable(int step) const;
    // The navigable item of the next (or previous) column nearest in height to the highlighted
    // one; -1 when there is no such column.
    int besideNavigable(int step) const;

    // Draws the whole level into a bitmap of its size.
    void draw(CPixelBuffer& target) const;

private:
    const CMenuTree& tree;
    const CPlatformFont* font;
    std::vector<CRectangle> rects;
    std::vector<int> columns; // column of each item
    CPosition size;
    int highlight = -1;
};
