// The self-painted list of text items: one text and an opaque data pointer per item, separator
// bands above and below items, single or multiple selection, type-ahead, and reordering of its own
// items by drag and drop with automatic scrolling. The items and their rules live in a
// ListBoxModel; the control paints them (or lets its owner paint them) and turns events into it.
#pragma once

#include "Controls/Lists/AutoScrollTask.h"
#include "Controls/Lists/ListBoxModel.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollableList.h"
#include "Zelk_Core/Environment.h"

#include <memory>

namespace Controls
{

class ListBox : public ScrollableList<ListBoxModel>
{
public:
    using Style = ListBoxModel::Style;

    ListBox(Control* parent, int style, bool multiple_selection);
    ~ListBox() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    // The Option key went down.
    void on_sys_key_down(KeyboardEvent& event) override;
    void on_font_changed(SetFontEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    // Lays the list out again and finds the drop place under the pointer anew.
    void on_layout_notification(MessageEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void invalidate() override;

    // The items' operations, by their names.
    void add_item(const std::wstring& text, bool separator_below = false, bool separator_above = false)
    {
        m_model.add_item(text, nullptr, separator_below, separator_above);
    }
    void add_item_with_data(const std::wstring& text, void* data, bool separator_below = false,
                            bool separator_above = false)
    {
        m_model.add_item(text, data, separator_below, separator_above);
    }
    int get_item_count() const { return m_model.get_item_count(); }
    int get_selected_index() const { return m_model.get_selected_index(); }
    void set_selected_index(int index) { m_model.set_selected_index(index); }
    // The item under the mouse pointer (-1 when none); during a drag also the drop target.
    int get_hot_index() const { return m_model.get_drop_index(); }

    // Recomputes the drop index and position from the pointer.
    void update_drop_position() override;
    // Starts or stops the automatic scrolling of a drag outside the list.
    void set_auto_scroll(bool on);
    bool is_auto_scrolling() const;
    // One automatic scrolling step (timer 33): 12 units toward the side the pointer left.
    void on_auto_scroll_timer(std::int64_t timer);

    ControlEvent m_measure_item_event;
    ControlEvent m_draw_item_event;
    ControlEvent m_selection_changed_event;
    ControlEvent m_selection_changing_event;
    ControlEvent m_item_click_event;
    ControlEvent m_mouse_press_event;
    ControlEvent m_item_double_click_event;
    ControlEvent m_key_press_event;
    ControlEvent m_system_key_event;

private:
    // ListBoxModel::Host
    void raise_selection_changing() override;
    void raise_selection_changed() override;
    bool measure_item(int index, double& height) override;

    // The drop place follows the pointer.
    void track_pointer() override;
    void delete_handlers();
    void paint_item(Zelk::GraphicsContext& context, int index, const ControlRect& rect, bool selected);

    Zelk::NativePoint m_last_mouse;
    // The control's own font description made into a font, for a list that inherits none.
    Zelk::NativeFont* m_fallback_font = nullptr;
};

// The automatic scrolling task of a list box (code 33).
using ScrollListTimerTask = AutoScrollTask<ListBox, &ListBox::on_auto_scroll_timer, 33>;

} // namespace Controls
