// The rich-text control: a text in the message mark-up (ScriptMarkup) laid out into lines with word
// wrap inside margins, drawn over a blended background, scrolled vertically when taller than the
// control, with links underlined under the mouse and reported by identifier when clicked. The
// application's message panels build their texts with it and size themselves to it.
#pragma once

#include "Controls/Lists/ScrollableControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ScriptItem.h"
#include "Controls/Widgets/ScriptLayout.h"
#include "Controls/Widgets/ScriptMarkup.h"
#include "Zelk_Graphics/RectTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

// A link's identifier, reported by the control that shows it.
class MessageEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    MessageEventArgs(Control* sender_control, std::wstring text) : sender(sender_control), message(std::move(text)) {}
    Control* sender;
    std::wstring message;
};

class ScriptBasedControl : public ScrollableControl
{
public:
    explicit ScriptBasedControl(Control* parent);
    ~ScriptBasedControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    // Width 0 (never scrolls sideways); the height of the laid-out text with the bottom margin.
    Zelk::NativeSize get_content_size() const override;
    void update_scroll_bars() override;
    // Raises message_event with the hot link, or the first link when clicks anywhere count.
    virtual void on_link_click();

    // Parses and lays out the text; the number of items. Throws ScriptParseError.
    std::uint32_t set_script(const std::wstring& text);
    const std::wstring& get_first_link() const { return m_first_link; }
    void set_margins(double left, double top, double right, double bottom);
    // 0 is the background colour, 100 the window's; larger values are taken as 100.
    void set_background_blend(std::uint32_t percent);
    void set_background_color(std::int32_t index);
    void set_link_color(std::int32_t index);
    void set_click_anywhere(bool flag) { m_click_anywhere = flag; }
    // The first item under the mouse, or null.
    ScriptItem* get_hot_item();
    // Zelk::StateError "Underlining zero item" for null.
    void set_item_hot(ScriptItem* item, bool hot);
    // Sizes the control to its text as unwrapped lines; the width.
    double fit_width();
    // Sizes the control to its text as unwrapped lines; the size.
    Zelk::NativeSize fit_size();

    const std::vector<ScriptItem>& get_items() const { return m_items; }

    static const wchar_t* get_format(std::uint32_t index) { return ScriptMarkup::get_format(index); }
    static std::wstring replace_line_breaks(const std::wstring& text, const std::wstring& replacement)
    {
        return ScriptMarkup::replace_line_breaks(text, replacement);
    }
    static std::wstring text_to_script(const std::wstring& text) { return ScriptMarkup::text_to_script(text); }
    static std::wstring breaks_to_text(const std::wstring& text) { return ScriptMarkup::breaks_to_text(text); }

    // A link was clicked (MessageEventArgs).
    ControlEvent message_event;

private:
    void layout();
    void destroy_items();
    void create_item_fonts();
    ScriptMeasure measurer() const;
    RGBColor background_color() const;

    std::vector<ScriptItem> m_items;
    ScriptMargins m_margins;
    Zelk::Graphics::RectangleTree m_link_tree;
    std::int32_t m_background_blend = 50;
    std::int32_t m_background_color = 0;
    std::int32_t m_link_color = Utils::COLOR_LINK;
    bool m_click_anywhere = false;
    std::wstring m_first_link;
};

} // namespace Controls
