// The base of the scrolling controls that show a list model: it owns the model, answers the
// model's questions about the control's name, its vertical scrolling, its size and its repaints,
// lays the list out from the model's content height, and hands the pointer's comings and goings
// to the control's track_pointer. Model is the list model, whose Host the control implements (the
// events it raises); the model's further arguments follow the parent in the constructor.
#pragma once

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollableControl.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"

#include <string>
#include <utility>

namespace Controls
{

template <class Model>
class ScrollableList : public ScrollableControl, protected Model::Host
{
public:
    template <class... ModelArguments>
    explicit ScrollableList(Control* parent, ModelArguments&&... arguments)
        : ScrollableControl(parent, 1), m_model(*this, std::forward<ModelArguments>(arguments)...)
    {
    }

    Model& model() { return m_model; }
    const Model& model() const { return m_model; }
    void begin_update() { m_model.begin_update(); }
    void end_update() { m_model.end_update(); }
    void apply_update() { m_model.apply_update(); }

    Zelk::NativeSize get_content_size() const override { return {0, m_model.get_content_height()}; }
    void update_scroll_bars() override { m_model.update_scroll_bars(); }
    void on_bounds_changed(ResizeMoveEvent& event) override
    {
        update_scroll_bars();
        ScrollableControl::on_bounds_changed(event);
    }
    void on_scale_changed(double old_factor, double new_factor) override
    {
        if (old_factor > 0 && new_factor > 0)
            m_model.scale_changed(old_factor, new_factor);
        ScrollableControl::on_scale_changed(old_factor, new_factor);
    }
    ControlStyle get_style() const override
    {
        ControlStyle style = ScrollableControl::get_style();
        style.tab_stop = 1;
        return style;
    }

    // A drag over the list, the pointer leaving it and the wheel move what lies under the pointer.
    void drag_enter(Control*) override { track_pointer(); }
    void drag_leave(Control*) override { track_pointer(); }
    void drag_over(Control*, const Zelk::NativePoint&, const std::uint32_t*) override { track_pointer(); }
    void on_mouse_leave(MouseEvent& event) override
    {
        track_pointer();
        ScrollableControl::on_mouse_leave(event);
    }
    void on_mouse_wheel(MouseWheelEvent& event) override
    {
        event.set_handled();
        ScrollableControl::on_mouse_wheel(event);
        track_pointer();
    }

protected:
    // The control's own view under a vertical scroller; once, in the control's constructor.
    void create_list_view()
    {
        create_view(false, false);
        init_scroll_bars(true, false, false);
    }
    // Lines of the font's size, the wheel stepping by two and a half of them (lists with lines).
    void use_font_lines()
    {
        m_model.set_line_height(get_font_info().size);
        set_scroll_step({0, Zelk::Math::round(m_model.get_line_height() * 2.5)});
    }
    // Recomputes what lies under the pointer (the drop place, the hot item) and repaints when it
    // changed.
    virtual void track_pointer() = 0;
    // A layout notification: the control's handling and what lies under the pointer found again in
    // the new layout, inside one update, so that the list is laid out once at its end.
    void relayout_under_pointer(MessageEvent& event)
    {
        m_model.begin_update();
        try
        {
            ScrollableControl::on_layout_notification(event);
            track_pointer();
        }
        catch (...)
        {
            m_model.end_update();
            throw;
        }
        m_model.end_update();
    }
    bool is_drag_pending() const { return is_drag_armed() || is_dragging(); }
    // The model's answer to a key: whether it used the key, and whether the key stays with the list
    // instead of travelling on.
    static void take_key_result(KeyboardEvent& event, bool handled, bool keep_key)
    {
        if (handled)
            event.set_handled();
        else
            event.handled = false;
        if (keep_key)
            event.propagate = false;
    }
    // The scrolling control's key behaviour, which leaves the key's handled flag as it was.
    void pass_key_on(KeyboardEvent& event)
    {
        const bool handled = event.handled;
        ScrollableControl::on_key_down(event);
        event.handled = handled;
    }
    // The part of the update region that no item covers: handed to the owner's drawing handler as
    // item -1, or filled with the background colour.
    void paint_uncovered(Zelk::GraphicsContext& context, const Region& region, bool owner_draws,
                         ControlEvent& draw_event)
    {
        if (owner_draws)
        {
            DrawItemEventArgs arguments(this, -1, {}, region, false, &context, nullptr);
            draw_event.raise(arguments);
        }
        else
        {
            Utils::fill_region_syscolor(context, region, 0);
        }
    }

    // Model::Host
    std::wstring describe() const override { return Zelk::describe_object(this); }
    double get_scroll_y() const override { return get_scroll_position(SCROLL_VERTICAL); }
    void set_scroll_y(double y) override { set_scroll_position(SCROLL_VERTICAL, y); }
    double get_scroll_range_y() const override { return get_scroll_range().height; }
    double get_page_step_y() const override { return get_page_steps().height; }
    double get_view_height() const override { return get_bounds().height(); }
    double get_view_width() const override { return get_bounds().width(); }
    double get_client_width() const override { return get_client_rect().width(); }
    double get_client_height() const override { return get_client_rect().height(); }
    bool is_vertical_scroller_shown() const override { return is_scroll_bar_shown(SCROLL_VERTICAL); }
    // The scrollers only: the control's own update_scroll_bars goes through its model.
    void relayout() override { ScrollableControl::update_scroll_bars(); }
    // The plain invalidation: the control's own invalidate goes through its model.
    void repaint() override { Control::invalidate(); }
    void repaint_rect(const ControlRect& rect) override { invalidate_rect(rect); }

    Model m_model;
};

} // namespace Controls
