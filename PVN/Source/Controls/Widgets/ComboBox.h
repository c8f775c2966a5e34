// The drop-down list of the library over the native pop-up button: item titles, one of which may
// be selected by the user or by the owner.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <string>

namespace Controls
{

class ComboBox : public ChildControl
{
public:
    // Type 1 with style 0 or 1; Zelk::ArgumentError for the others (style checked first).
    ComboBox(Control* parent, std::int32_t type, std::uint32_t style);
    ~ComboBox() override;

    void release() override;
    void dispose() override;
    // The selected item's title; Zelk::ArgumentError "Invalid index %u for control %ls." without
    // a selection.
    std::wstring get_text() const override;
    // Selects the first item with the title, or nothing, and raises change_event.
    void set_text(const std::wstring& text) override;
    void dispatch_event(MessageEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    void on_scale_changed(double, double) override {}
    bool wheel_bubbles() const override { return s_mouse_wheel_in_scroll_box; }
    void on_focus_changed(FocusEvent& event) override;

    void add_item(const std::wstring& title);
    // Before the index; the count appends.
    void insert_item(const std::wstring& title, std::uint32_t index);
    void remove_item(std::uint32_t index);
    void clear();
    std::int32_t get_count() const;
    std::int32_t get_selected_index() const;
    // -1 removes the selection; change_event is raised also for the selected item.
    void set_selected_index(std::int32_t index);
    std::wstring get_item_text(std::uint32_t index) const;
    // Retitles the item in place: the selection stays and no change_event is raised.
    void set_item_text(std::uint32_t index, const std::wstring& title);
    // The first item with exactly that title; -1 for none.
    std::int32_t find_item(const std::wstring& title) const;
    // Shows the picture (red, green, blue, opaque fourth byte) before the item's title, scaled to a square
    // of the item height; Zelk::ArgumentError "Invalid index %u for control %ls." outside the items.
    void set_item_image(std::uint32_t index, const Zelk::Graphics::BitmapRGBA_U8& image);
    bool has_item_image(std::uint32_t index) const;
    double get_item_height() const { return m_item_height; }
    void set_item_height(double height) { m_item_height = height; }
    std::int32_t get_type() const { return m_type; }
    std::uint32_t get_combo_style() const { return m_combo_style; }

    // Whether a wheel event the combo boxes do not take goes on to the scroll box around them;
    // for all combo boxes.
    static void set_mouse_wheel_scrolling_in_scrollbox(bool flag) { s_mouse_wheel_in_scroll_box = flag; }

    // Owner-drawn lists' records (MeasureItemEventArgs, DrawItemEventArgs); the native pop-up button raises
    // neither.
    ControlEvent measure_item_event;
    ControlEvent draw_item_event;
    ControlEvent change_event;
    ControlEvent focus_event;

private:
    void delete_combo_handlers();
    [[noreturn]] void raise_index(std::uint32_t index) const;

    static inline bool s_mouse_wheel_in_scroll_box = false;

    std::int32_t m_type;
    std::uint32_t m_combo_style;
    double m_item_height = 14.0;
};

} // namespace Controls
