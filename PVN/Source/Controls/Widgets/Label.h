// Static texts the library draws itself: a label with colour, alignment, word wrap, automatic
// sizing and an embossed disabled look, and a link label with a hand cursor, hover feedback and a
// click event.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/SystemColors.h"

#include <cstdint>

namespace Controls
{

// A colour given directly or as a system colour number.
struct LabelColor
{
    RGBColor color;
    std::int32_t index;
    bool use_index = true;

    void set(RGBColor value)
    {
        color = value;
        use_index = false;
    }
    void set_id(std::int32_t value)
    {
        index = value;
        use_index = true;
    }
    RGBColor get() const { return use_index ? Utils::get_system_color(static_cast<std::uint32_t>(index)) : color; }
};

// Horizontal alignments of a label.
enum LabelAlignment : std::int32_t
{
    LABEL_ALIGN_LEFT = 0,
    LABEL_ALIGN_CENTER = 1,
    LABEL_ALIGN_RIGHT = 2,
};

class Label : public CustomDrawControl
{
public:
    explicit Label(Control* parent);
    ~Label() override;

    void release() override;
    void dispose() override;
    void set_bounds(const ControlRect& rect) override;
    void set_text(const std::wstring& text) override;
    void on_mouse_down(MouseEvent& event) override;
    void refresh() override;
    void on_font_changed(SetFontEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Replaces the rectangle by the one that fits the text.
    void adjust_bounds(ControlRect& rect) override { rect = compute_fitted_bounds(rect); }
    virtual void set_text_color(RGBColor color);
    virtual void set_text_color_id(std::int32_t index);

    void set_auto_size(bool auto_size);
    bool get_auto_size() const { return m_auto_size; }
    void set_word_wrap(bool word_wrap);
    bool get_word_wrap() const { return m_word_wrap; }
    void set_alignment(std::int32_t alignment);
    std::int32_t get_alignment() const { return m_alignment; }
    void set_vertical_centering(bool centering);
    bool get_vertical_centering() const { return m_vertical_centering; }
    RGBColor get_text_color() const;
    // Stored for the label's users; a label never paints its background.
    void set_background_color(RGBColor color);
    void set_background_color_id(std::int32_t index);
    bool is_transparent() const { return m_transparent; }
    // The proposed rectangle made to fit the text (unchanged without a font or auto size).
    ControlRect compute_fitted_bounds(const ControlRect& proposed) const;

    ControlEvent mouse_down_event;
    ControlEvent refresh_event;

protected:
    void delete_label_handlers();

private:
    // Clears the flag and sets it again, which fits the bounds anew.
    void refit();

    bool m_fitting = false;
    bool m_word_wrap = false;
    std::int32_t m_alignment = LABEL_ALIGN_LEFT;
    bool m_auto_size = false;
    LabelColor m_text_color{{}, Utils::COLOR_TEXT};
    LabelColor m_background_color{{}, 1};
    bool m_vertical_centering = false;
    bool m_transparent = false;
};

// Styles of a link label.
enum LinkLabelStyle : std::int32_t
{
    LINK_UNDERLINE_ON_HOVER = 0,
    LINK_HOVER_COLOR = 1,
};

class LinkLabel : public Label
{
public:
    LinkLabel(Control* parent, std::int32_t style);
    ~LinkLabel() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void set_text_color(RGBColor color) override;
    void set_text_color_id(std::int32_t index) override;
    // Raises the click event.
    virtual void on_link_click();

    void set_hover_color(RGBColor color);
    void set_hover_color_id(std::int32_t index);
    RGBColor get_hover_color() const;
    std::int32_t get_link_style() const { return m_style; }

    ControlEvent click_event;

private:
    // The hover colours (true) or the normal ones (false) as the label's text colour.
    void apply_colors(bool hover);
    void set_underline(bool underline);

    std::int32_t m_style;
    LabelColor m_normal_color{{0, 0, 255}, Utils::COLOR_LINK};
    LabelColor m_hover_color{{0, 0, 255}, Utils::COLOR_LINK};
};

} // namespace Controls
