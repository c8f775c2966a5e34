// The hint line of an empty document area: why nothing is shown and, where the user can change that, a link
// ("Open a new tab.", "Create an artboard.") right after the description, the whole line centred. The texts
// are asked of the owner's state at every paint; a press of the left or middle button on the link raises
// click_event.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Widgets/OwnedFont.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Controls
{

class LinkWithDescriptionControl : public CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    struct Texts
    {
        std::wstring description;
        std::wstring link;
    };

    // The texts for the application's state: no project open, or a project with that many artboards.
    static Texts texts_for(bool has_project, std::size_t artboards);

    explicit LinkWithDescriptionControl(Control* parent);
    ~LinkWithDescriptionControl() override;

    // Both drop the click handler first.
    void release() override;
    void dispose() override;
    // What the line shows, asked at every paint; without one the line is empty.
    void set_texts_provider(std::function<Texts()> provider) { m_provider = std::move(provider); }

    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    // The texts are measured in the window's scale: a new scale measures the link again.
    void on_scale_changed(double scale_x, double scale_y) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Where the link was drawn last (left, top, right, bottom); empty before the first paint.
    const ControlRect& get_link_rect() const { return m_link; }
    bool is_hovered() const { return m_hover; }
    bool is_on_link(const Zelk::NativePoint& point) const;

    ControlEvent click_event;

private:
    void set_hover(bool hover);

    std::function<Texts()> m_provider;
    ControlRect m_link{0, 0, -1, -1};
    bool m_hover = false;
    OwnedFont m_font;
    OwnedFont m_underlined;
};

} // namespace Controls
