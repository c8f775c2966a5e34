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

    InputsValidatorBalloonControl(Controls::Control* parent, ServicesHost& services);
    ~InputsValidatorBalloonControl() override;

    // Lays the text out at most 500 wide; the size the balloon's client area takes.
    Zelk::NativeSize set_balloon_text(const std::wstring& text);
    // The outline over a client area of that size: the body below the beak, and the beak.
    static Zelk::NativePath make_outline(double width, double height, double inset = 0);

    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    // A change of the look (the window's appearance event refreshes it): the next paint reads the colours
    // again and draws the cross pictures anew when they were drawn in other colours.
    void refresh() override;

    Controls::ScriptBasedControl& get_text() { return *m_text; }
    Controls::ActiveImage& get_cross() { return *m_cross; }
    const std::wstring& get_balloon_text() const { return m_text_value; }

private:
    void load_cross_images();

    ServicesHost& m_services;
    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::ActiveImage* m_cross = nullptr;
    std::wstring m_text_value;
    bool m_colors_stale = true;
};

} // namespace PVN
