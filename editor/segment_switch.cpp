#include "editor/segment_switch.h"

#include "toolkit/value_listener.h"

#include <cstdio>

namespace {
// Keeps a value exactly on a segment boundary in the lower segment.
constexpr float kSelectionBias = 0.0001f;

// A rectangle with the smaller coordinate of each pair first.
CRectangle ordered(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return CRectangle{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}
} // namespace

CSegmentSwitch::CSegmentSwitch(const CRectangle& size, CValueListener* listener, int32_t tag,
                               const char* selectedText, const char* unselectedText,
                               const CColour& selectedFill, const CColour& selectedTextColour,
                               const CColour& unselectedFill, const CColour& unselectedTextColour,
                               int32_t selectedExtra, int32_t orientation)
    : CValueDisplay(size, nullptr, 0), orientation(orientation), selectedFill(selectedFill),
      unselectedFill(unselectedFill), selectedTextColour(selectedTextColour),
      unselectedTextColour(unselectedTextColour), selectedExtra(selectedExtra) {
    this->listener = listener;
    this->tag = tag;
    value = 0.0f;
    addSegment(selectedText, unselectedText);
}

void CSegmentSwitch::addSegment(const char* selectedText, const char* unselectedText) {
    if (entryCount >= kMaxSegments) {
        return;
    }
    // Longer texts are cut to the field.
    SSegment& entry = entries[entryCount];
    std::snprintf(entry.selected, sizeof entry.selected, "%s", selectedText ? selectedText : "");
    std::snprintf(entry.unselected, sizeof entry.unselected, "%s",
                  unselectedText ? unselectedText : "");
    ++entryCount;
}

int32_t CSegmentSwitch::selectedSegment() const {
    return static_cast<int32_t>((value - kSelectionBias) * static_cast<float>(entryCount));
}

void CSegmentSwitch::segmentSpan(int32_t segment, int32_t& start, int32_t& length) const {
    const int32_t from = sideBySide() ? size.left : size.top;
    const int32_t extent = sideBySide() ? size.right - size.left : size.bottom - size.top;
    start = from + static_cast<int32_t>(static_cast<double>(extent) * segment / entryCount);
    length = extent / entryCount;
}

CRectangle CSegmentSwitch::fillRect(int32_t segment) const {
    int32_t start = 0;
    int32_t length = 0;
    segmentSpan(segment, start, length);
    if (sideBySide()) {
        const int32_t extra = segment == selectedSegment() ? selectedExtra : 0;
        return ordered(start + 1, size.top, start + length - 1, size.bottom + extra);
    }
    return ordered(size.left, start + 1, size.right, start + length - 1);
}

CRectangle CSegmentSwitch::textRect(int32_t segment) const {
    int32_t start = 0;
    int32_t length = 0;
    segmentSpan(segment, start, length);
    if (sideBySide()) {
        return ordered(start + 2, size.top, start + length - 1, size.bottom);
    }
    return ordered(size.left, start + 2, size.right, start + length - 1);
}

void CSegmentSwitch::draw(CCanvas* canvas) {
    // Drawn is clean: a switch left dirty would have its whole group redrawn at every idle.
    setDirty(false);
    if (!canvas) {
        return;
    }
    const int32_t selected = selectedSegment();
    for (int32_t i = 0; i < entryCount; ++i) {
        const bool isSelected = i == selected;
        canvas->setFillColour(isSelected ? selectedFill : unselectedFill);
        canvas->fillRect(fillRect(i));
        canvas->setFont(fontId, 0, 0);
        canvas->setFontColour(isSelected ? selectedTextColour : unselectedTextColour);
        canvas->drawString(isSelected ? entries[i].selected : entries[i].unselected, textRect(i),
                           false, kAlignCentre);
    }
}

void CSegmentSwitch::onMouseDown(CCanvas* canvas, const CPosition& where) {
    if (!mouseEnabled) {
        return;
    }
    float f =
        sideBySide()
            ? static_cast<float>(where.x - size.left) / static_cast<float>(size.right - size.left)
            : static_cast<float>(where.y - size.top) / static_cast<float>(size.bottom - size.top);
    f = f > 1.0f ? 1.0f : (f < 0.0f ? 0.0f : f);
    value = f;
    if (isDirty() && listener) {
        listener->onValueChanged(canvas, this);
    }
}
