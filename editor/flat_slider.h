#pragma once

#include "toolkit/value_control.h"

class COffscreenCanvas;

// Style flags of a flat slider. Whatever the orientation, the nudge and the fine drag follow y.
constexpr uint32_t kSliderHorizontal = 0x0001; // bar and plain drag along x
constexpr uint32_t kSliderVertical = 0x0002;   // plain drag along y
constexpr uint32_t kSliderLeft = 0x0008;       // horizontal bar grows from the left edge
constexpr uint32_t kSliderRight = 0x0010;      // horizontal drag reversed
constexpr uint32_t kSliderTop = 0x0020;        // a centred bar is not flipped
constexpr uint32_t kSliderBottom = 0x0040;     // vertical bar grows from the bottom; drag reversed
constexpr uint32_t kSliderCentred = 0x4000;    // bar from the middle to the value; drag reversed

// A fader drawn as a flat bar of plain rectangles in two colours: grows from an edge or, centred,
// from the middle both ways. Composed in an offscreen canvas of its own and copied in one block.
class CFlatSlider : public CValueControl {
public:
    CFlatSlider(const CRectangle& size, CValueListener* listener, int32_t tag,
                const CColour& background, const CColour& bar, uint32_t style);
    // The vertical fader: the same with kSliderVertical added to the style.
    static CFlatSlider* makeVertical(const CRectangle& size, CValueListener* listener, int32_t tag,
                                     const CColour& background, const CColour& bar, uint32_t style);
    ~CFlatSlider() override;

    void draw(CCanvas* canvas) override;
    // Left drags absolutely, Shift+left drags finely, Control+left resets, Shift+right nudges.
    void onMouseDown(CCanvas* canvas, const CPosition& where) override;
    bool onWheel(CCanvas* canvas, const CPosition& where, float distance) override;
    bool onRemoved(CView* parent) override;
    bool onAttached(CView* parent) override;

    uint32_t getStyle() const { return style; }

private:
    // The bar's outline and a point inside it, in the slider's own coordinates.
    void barGeometry(CRectangle& bar, CPosition& seed) const;
    // The fraction of the height at a y position, flipped where the bar grows upward.
    float verticalFraction(const CPosition& where) const;
    void report(CCanvas* canvas);
    void fineDrag(CCanvas* canvas, CPosition where);
    void plainDrag(CCanvas* canvas, CPosition where);

    CColour barColour;
    CColour backgroundColour;
    uint32_t style;
    int32_t width;
    int32_t height;
    COffscreenCanvas* offscreen = nullptr;
};
