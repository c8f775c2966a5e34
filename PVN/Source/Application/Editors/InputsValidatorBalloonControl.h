// What fills the validator balloon: the rule messages as mark-up text, the close cross at the top right, and
// the balloon's outline, a rounded body with the beak on its top edge whose tip is the balloon's anchor.
#pragma once

#include "Controls/CustomControl.h"

#include "Zelk_UI/Path.h"

#include <string>

namespace Controls
{
class ActiveImage;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class ServicesHost;

class InputsValidatorBalloonControl : public Controls::CustomPanel, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr double BEAK_HEIGHT = 30;
    static constexpr double BEAK_X = 70;
    static constexpr double BEAK_BASE = 30;
    static constexpr double RADIUS = 5;
    static constexpr double LAYOUT_SIZE = 500;
    static constexpr double TEXT_LEFT = 16;
    static constexpr double TEXT_TOP = 40;
    static constexpr double EXTRA_WIDTH = 38;
    static constexpr double EXTRA_HEIGHT = 50;
    static constexpr double CROSS_SIZE = 20;
    static constexpr double CROSS_RADIUS = 6;
    // The cross's distance from the client area's right edge, and its top.
    static constexpr double CROSS_RIGHT = 21;
    static constexpr double CROSS_TOP = 31;

    InputsValidatorBalloonControl(Controls::Control* parent, ServicesHost& services);
    ~InputsValidatorBalloonControl() override;
    void dispose() override {}

    // Stores the text and lays it out at most 500 wide; sizes the balloon's window around it (keeping its
    // place) and gives the window and this control the balloon's outline as their shape.
    void set_text(const std::wstring& text) override;
    // The outline over a client area of that size: the rounded body below the beak, and the beak whose tip
    // is the top edge's point at x 70.
    static Zelk::NativePath make_outline(double width, double height);

    // Reads the theme's colours again when they went stale, then the panel paints its shape.
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    // The cross pictures of the new scale factor, and the text laid out again.
    void on_scale_changed(double scale_x, double scale_y) override;
    // A change of the look (the window's appearance event refreshes it): the next paint reads the colours
    // again and draws the cross pictures anew when they were drawn in other colours.
    void refresh() override;

    Controls::ScriptBasedControl& get_text_view() { return *m_text; }
    Controls::ActiveImage& get_cross() { return *m_cross; }
    const std::wstring& get_balloon_text() const { return m_text_value; }

private:
    void load_cross_images();
    // The cross pictures' scale for the window's scale factor.
    double cross_scale() const;
    void apply_colors();

    ServicesHost& m_services;
    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::ActiveImage* m_cross = nullptr;
    std::wstring m_text_value;
    bool m_colors_stale = true;
};

} // namespace PVN
