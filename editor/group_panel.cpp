#include "editor/group_panel.h"

#include "toolkit/offscreen_canvas.h"

#include <cstdio>
#include <new>

namespace {
// The plate starts this far below the panel's top, leaving room for the title tab.
constexpr int32_t kPlateTop = 7;
// Below this diameter the corners are too small to round: the plate is a plain outline.
constexpr int32_t kSmallestRoundDiameter = 8;
// The title tab, in panel coordinates: outer box, inner box, text box.
constexpr CRectangle kTabOuter{18, 0, 73, 14};
constexpr CRectangle kTabInner{20, 2, 71, 13};
constexpr CRectangle kTabOpening{18, 8, 73, 14};
constexpr CRectangle kTabText{23, 1, 68, 13};
constexpr int32_t kTitleFont = 4;
} // namespace

CGroupPanel::CGroupPanel(const CRectangle& size, CFrameWindow* frame, const CColour& backdrop,
                         const CColour& inner, const CColour& border, int32_t radius,
                         const char* text, const CColour& titleColour)
    : CPanel(size, frame, nullptr), innerColour(inner), borderColour(border),
      backdropColour(backdrop), titleColour(titleColour), diameter(radius * 2) {
    setBackgroundColour(backdrop);
    // A longer title is cut to the field.
    std::snprintf(title, sizeof title, "%s", text ? text : "");
    renderPlate();
}

CGroupPanel::~CGroupPanel() {
    delete plate;
}

void CGroupPanel::renderPlate() {
    const int32_t w = size.right - size.left;
    const int32_t h = size.bottom - size.top;
    plate = new (std::nothrow) COffscreenCanvas(frameWindow, w, h, backdropColour);
    if (!plate) {
        return;
    }
    plate->setFillColour(backdropColour);
    plate->fillRect(CRectangle{0, 0, w - 1, h - 1});
    if (diameter < kSmallestRoundDiameter) {
        plate->setFrameColour(borderColour);
        plate->drawRectOutline(CRectangle{0, 0, w - 1, h - 1});
        return;
    }
    // A disc with a 2-pixel border, whose four quarters become the plate's corners.
    const int32_t d = diameter;
    const int32_t half = d / 2;
    COffscreenCanvas corner(frameWindow, d + 1, d + 1, backdropColour);
    corner.setFrameColour(borderColour);
    corner.setFillColour(borderColour);
    corner.fillEllipse(CRectangle{0, 0, d, d});
    corner.setFillColour(innerColour);
    corner.fillEllipse(CRectangle{2, 2, d - 2, d - 2});

    plate->setFillColour(borderColour);
    plate->fillRect(CRectangle{0, kPlateTop, w - 1, h - 1});
    plate->setFillColour(innerColour);
    plate->fillRect(CRectangle{2, kPlateTop + 2, w - 3, h - 3});
    // The corner image's middle row and column are left out.
    corner.copyTo(plate, CRectangle{0, kPlateTop, half, kPlateTop + half}, CPosition{0, 0});
    corner.copyTo(plate, CRectangle{w - half, kPlateTop, w, kPlateTop + half},
                  CPosition{half + 1, 0});
    corner.copyTo(plate, CRectangle{0, h - half, half, h}, CPosition{0, half + 1});
    corner.copyTo(plate, CRectangle{w - half, h - half, w, h}, CPosition{half + 1, half + 1});
    renderTitleTab();
}

void CGroupPanel::renderTitleTab() {
    plate->setFont(kTitleFont, 0, 0);
    plate->setFontColour(titleColour);
    plate->setFillColour(borderColour);
    plate->fillRect(kTabOuter);
    plate->setFillColour(innerColour);
    plate->fillRect(kTabInner);
    // Opens the tab's lower edge into the plate.
    plate->fillRect(kTabOpening);
    plate->drawString(title, kTabText, false, kAlignCentre);
}

void CGroupPanel::drawBackgroundArea(CCanvas* canvas, const CRectangle& area) {
    if (!canvas) {
        return;
    }
    if (!plate) {
        CPanel::drawBackgroundArea(canvas, area);
        return;
    }
    const CPosition source = getBackgroundOffset() + area.topLeft();
    plate->copyTo(canvas, area, source);
}
