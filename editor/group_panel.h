#pragma once

#include "toolkit/panel.h"

class COffscreenCanvas;

// A panel that shows its group on a rounded plate with a 2-pixel border and a title tab, over a
// backdrop colour. The plate is rendered once, at construction, and copied as the background
// at every draw. A corner radius below 4 gives a plain outlined rectangle without a title.
class CGroupPanel : public CPanel {
public:
    static constexpr int kTitleSize = 80;

    CGroupPanel(const CRectangle& size, CFrameWindow* frame, const CColour& backdrop,
                const CColour& inner, const CColour& border, int32_t radius, const char* title,
                const CColour& titleColour);
    ~CGroupPanel() override;

    void drawBackgroundArea(CCanvas* canvas, const CRectangle& area) override;

    const char* getTitle() const { return title; }
    const COffscreenCanvas* getPlate() const { return plate; }

private:
    void renderPlate();
    void renderTitleTab();

    CColour innerColour;
    CColour borderColour;
    CColour backdropColour;
    CColour titleColour;
    COffscreenCanvas* plate = nullptr;
    int32_t diameter;
    char title[kTitleSize] = {};
};
