#include "editor/flat_slider.h"

#include "toolkit/frame_window.h"
#include "toolkit/offscreen_canvas.h"
#include "toolkit/value_listener.h"

#include <new>

namespace {
// The nudge (Shift + right click) and each pass of the fine drag move the value this far.
constexpr float kNudgeStep = 0.000025f;
constexpr float kFineStep = 0.00025f;
// The wheel moves a hundredth of its step while Shift is held.
constexpr float kFineWheelFactor = 0.01f;

float clamped(float value) {
    return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value);
}
} // namespace

CFlatSlider::CFlatSlider(const CRectangle& size, CValueListener* listener, int32_t tag,
                         const CColour& background, const CColour& bar, uint32_t style)
    : CValueControl(size, listener, tag, nullptr), barColour(bar), backgroundColour(background),
      style(style), width(size.right - size.left), height(size.bottom - size.top) {}

CFlatSlider* CFlatSlider::makeVertical(const CRectangle& size, CValueListener* listener,
                                       int32_t tag, const CColour& background, const CColour& bar,
                                       uint32_t style) {
    return new (std::nothrow)
        CFlatSlider(size, listener, tag, background, bar, style | kSliderVertical);
}

CFlatSlider::~CFlatSlider() {
    delete offscreen;
}

bool CFlatSlider::onAttached(CView*) {
    delete offscreen;
    offscreen = new (std::nothrow) COffscreenCanvas(frameWindow, width, height, backgroundColour);
    return true;
}

bool CFlatSlider::onRemoved(CView*) {
    delete offscreen;
    offscreen = nullptr;
    return true;
}

void CFlatSlider::barGeometry(CRectangle& bar, CPosition& seed) const {
    // A centred bar is drawn from the far end unless it is told to start at the left or top.
    float v = value;
    if ((style & kSliderCentred) && !(style & (kSliderLeft | kSliderTop))) {
        v = 1.0f - v;
    }
    if (style & kSliderHorizontal) {
        bar.top = 2;
        bar.bottom = height - 3;
        seed.y = (height - 1) / 2;
        const int32_t n = static_cast<int32_t>(v * static_cast<float>(width - 5));
        if (style & kSliderLeft) {
            bar.left = 2;
            bar.right = n + 2;
        } else if (style & kSliderCentred) {
            const int32_t middle = (width - 5) / 2 + 2;
            const int32_t end = n + 2;
            bar.left = v >= 0.5f ? middle : end;
            bar.right = v >= 0.5f ? end : middle;
        } else {
            bar.left = (width - 3) - n;
            bar.right = width - 3;
        }
        seed.x = (bar.left + bar.right) / 2;
        return;
    }
    bar.left = 2;
    bar.right = width - 3;
    seed.x = (width - 1) / 2;
    const int32_t n = static_cast<int32_t>(v * static_cast<float>(height - 5));
    if (style & kSliderBottom) {
        bar.top = (height - 3) - n;
        bar.bottom = height - 3;
    } else if (style & kSliderCentred) {
        // The two rows may come in either order: outline and fill do not care.
        const int32_t middle = (height - 5) / 2 + 2;
        const int32_t end = n + 2;
        bar.top = v >= 0.5f ? end : middle;
        bar.bottom = v >= 0.5f ? middle : end;
    } else {
        bar.top = 2;
        bar.bottom = n + 2;
    }
    seed.y = (bar.top + bar.bottom) / 2;
}

void CFlatSlider::draw(CCanvas* canvas) {
    if (offscreen) {
        offscreen->setFillColour(backgroundColour);
        offscreen->fillRect(CRectangle{0, 0, width, height});
        CRectangle bar;
        CPosition seed;
        barGeometry(bar, seed);
        offscreen->setFrameColour(barColour);
        offscreen->drawRectOutline(bar);
        // When the bar has no inside the seed lies on the outline and nothing more changes.
        offscreen->setFillColour(barColour);
        offscreen->floodFill(seed);
        if (canvas) {
            offscreen->copyTo(canvas, size, CPosition{0, 0});
        }
    }
    setDirty(false);
}

void CFlatSlider::report(CCanvas* canvas) {
    if (isDirty() && listener) {
        listener->onValueChanged(canvas, this);
    }
}

float CFlatSlider::verticalFraction(const CPosition& where) const {
    const float f = static_cast<float>(where.y - size.top - 2) / static_cast<float>(height - 4);
    return (style & (kSliderBottom | kSliderCentred)) ? 1.0f - f : f;
}

void CFlatSlider::onMouseDown(CCanvas* canvas, const CPosition& where) {
    if (!mouseEnabled || !canvas) {
        return;
    }
    const int buttons = canvas->getMouseButtons();
    if (buttons == (kLeftButton | kControl)) {
        value = getDefaultValue();
        report(canvas);
    } else if (buttons == (kRightButton | kShift)) {
        // The nudge is not clamped: it may leave the range on purpose.
        value = value + (verticalFraction(where) > value ? kNudgeStep : -kNudgeStep);
        report(canvas);
    } else if (buttons == (kLeftButton | kShift)) {
        fineDrag(canvas, where);
    } else if (buttons & kLeftButton) {
        plainDrag(canvas, where);
    }
}

void CFlatSlider::fineDrag(CCanvas* canvas, CPosition where) {
    if (frameWindow) {
        frameWindow->beginEdit(tag);
        frameWindow->setFocusView(this);
    }
    while (canvas->getMouseButtons() & kLeftButton) {
        value = value + (verticalFraction(where) > value ? kFineStep : -kFineStep);
        clampValue();
        report(canvas);
        canvas->getMousePosition(where);
        idleDuringDrag();
    }
    if (frameWindow) {
        frameWindow->endEdit(tag);
    }
}

void CFlatSlider::plainDrag(CCanvas* canvas, CPosition where) {
    if (frameWindow) {
        frameWindow->beginEdit(tag);
    }
    do {
        if (style & kSliderHorizontal) {
            const float f =
                static_cast<float>(where.x - size.left - 2) / static_cast<float>(width - 4);
            value = clamped((style & kSliderRight) ? 1.0f - f : f);
        } else if (style & kSliderVertical) {
            value = clamped(verticalFraction(where));
        }
        report(canvas);
        canvas->getMousePosition(where);
        idleDuringDrag();
    } while (canvas->getMouseButtons() & kLeftButton);
    if (frameWindow) {
        frameWindow->endEdit(tag);
    }
}

bool CFlatSlider::onWheel(CCanvas* canvas, const CPosition&, float distance) {
    if (!mouseEnabled) {
        return false;
    }
    float step = distance * wheelStep;
    if (canvas && (canvas->getMouseButtons() & kShift)) {
        step *= kFineWheelFactor;
    }
    value = value + step;
    clampValue();
    report(canvas);
    return true;
}
