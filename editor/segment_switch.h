#pragma once

#include "toolkit/value_display.h"

// Orientation of a segment switch: side by side; any other value stacks the segments.
constexpr int32_t kSegmentsSideBySide = 1;
constexpr int32_t kSegmentsStacked = 2;

// Up to ten labelled segments side by side or stacked. The value selects one segment
// (trunc((value - 0.0001) * count)); a press sets the value to the fraction of the position
// along the switch, unsnapped, without a tracking loop or an edit bracket.
class CSegmentSwitch : public CValueDisplay {
public:
    static constexpr int kMaxSegments = 10;
    static constexpr int kSegmentTextSize = 80;

    CSegmentSwitch(const CRectangle& size, CValueListener* listener, int32_t tag,
                   const char* selectedText, const char* unselectedText,
                   const CColour& selectedFill, const CColour& selectedTextColour,
                   const CColour& unselectedFill, const CColour& unselectedTextColour,
                   int32_t selectedExtra, int32_t orientation);

    void draw(CCanvas* canvas) override;
    void onMouseDown(CCanvas* canvas, const CPosition& where) override;
    // Ignored once there are ten segments.
    virtual void addSegment(const char* selectedText, const char* unselectedText);

    int32_t segmentCount() const { return entryCount; }
    int32_t selectedSegment() const;
    // The fill rectangle of a segment, as draw paints it.
    CRectangle fillRect(int32_t segment) const;
    CRectangle textRect(int32_t segment) const;

private:
    struct SSegment {
        char selected[kSegmentTextSize];
        char unselected[kSegmentTextSize];
    };
    bool sideBySide() const { return orientation == kSegmentsSideBySide; }
    // The segment's start along the switch and its length.
    void segmentSpan(int32_t segment, int32_t& start, int32_t& length) const;

    int32_t orientation;
    CColour selectedFill;
    CColour unselectedFill;
    CColour selectedTextColour;
    CColour unselectedTextColour;
    int32_t entryCount = 0;
    int32_t selectedExtra;
    SSegment entries[kMaxSegments] = {};
};
