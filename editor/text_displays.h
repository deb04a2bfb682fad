#pragma once

#include "toolkit/value_display.h"

// A value display that shows a text buffer instead of formatting its value: filled with the
// background colour, the text centred in the font colour. Frame, alignment and styles unused.
class CTextBox : public CValueDisplay {
public:
    explicit CTextBox(const CRectangle& size, const char* text);

    void draw(CCanvas* canvas) override;

    const char* getText() const { return text; }

protected:
    char text[kDisplayTextSize] = {};
};

// Shows a parameter's display text, which the editor writes into textBuffer(); "---" until then.
class CParamTextDisplay : public CTextBox {
public:
    explicit CParamTextDisplay(const CRectangle& size);
    virtual char* textBuffer() { return text; }
};

// A control's fixed label. Files dropped on it replace the text with a short summary of the
// drop: "count : first file at x", x measured from the label's left edge.
class CTextLabel : public CTextBox {
public:
    CTextLabel(const CRectangle& size, const char* text);

    // Every drop is taken as handled, whatever it holds.
    bool onDrop(const char* const* items, int32_t count, int32_t type,
                const CPosition& where) override;
};
