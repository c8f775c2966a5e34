// The owner-drawn grid: every item occupies one cell of a fixed size, the cells fill the visible
// width row by row, and the owner paints each cell. Items, selection and input rules live in a
// ListViewModel; the control paints through the owner, tracks the drop position of a drag of its
// own items, and scrolls by itself while a drag is held outside it.
#pragma once

#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/AutoScrollTask.h"
#include "Controls/Lists/ListViewModel.h"
#include "Controls/Lists/ScrollableList.h"
#include "Zelk_Core/Environment.h"

namespace Controls
{

class ListView : public ScrollableList<ListViewModel>
{
public:
    using Item = ListViewModel::Item;

    explicit ListView(Control* parent);
    ~ListView() override;

    void release() override;
    void dispose() override;
    // The drop place follows a drag entering and leaving only; the pointer leaving and the wheel
    // are handled as in any scrolling control.
    void drag_over(Control*, const Zelk::NativePoint&, const std::uint32_t*) override {}
    void on_mouse_leave(MouseEvent& event) override { ScrollableControl::on_mouse_leave(event); }
    void on_mouse_wheel(MouseWheelEvent& event) override { ScrollableControl::on_mouse_wheel(event); }
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    // Return goes to the list when it wants it.
    ControlStyle get_style() const override;
    // Ends a pending drag, then the drop position follows.
    void end_drag() override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void set_wants_return(bool wants) { m_wants_return = wants; }

    void update_drop_position() override;
    void set_auto_scroll(bool on);
    bool is_auto_scrolling() const;
    // One automatic scrolling step (mode 2): 12 units toward the side the pointer left.
    void auto_scroll_step(std::int64_t mode);

    ControlEvent m_draw_item_event;
    ControlEvent m_selection_changed_event;
    ControlEvent m_item_double_click_event;
    ControlEvent m_key_press_event;

private:
    // ListViewModel::Host
    void raise_selection_changing() override {}
    void raise_selection_changed() override;
    double get_scroller_width() const override;
    void take_focus() override;

    // The drop place and side follow the pointer.
    void track_pointer() override;
    void delete_handlers();

    bool m_wants_return = false;
    Zelk::NativePoint m_last_mouse;
};

// The automatic scrolling task of a list view (mode 2).
using ScrollTimerTask = AutoScrollTask<ListView, &ListView::auto_scroll_step, 2>;

} // namespace Controls
