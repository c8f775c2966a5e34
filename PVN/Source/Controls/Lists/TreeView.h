// The owner-drawn tree: items nested to any depth, one row each, with the children of expanded
// items below them, one selected item and a history of selections. Items and their rules live in a
// TreeModel; the control hands the visible rows to its owner's drawing handler with their
// indentation, tracks the item under the mouse and its disclosure zone, and answers input.
#pragma once

#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollableList.h"
#include "Controls/Lists/TreeModel.h"

namespace Controls
{

class TreeView : public ScrollableList<TreeModel>
{
public:
    using Item = TreeModel::Item;

    class ExpandStateChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ExpandStateChangeEventArgs(TreeView* sender_view, Item* changed_item, bool is_expanded)
            : sender(sender_view), item(changed_item), expanded(is_expanded)
        {
        }
        TreeView* sender;
        Item* item;
        // True after an expansion, false after a collapse.
        bool expanded;
    };

    TreeView(Control* parent, int style);
    ~TreeView() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    // The released key goes to the owner's key-up handler.
    void on_key_up(KeyboardEvent& event) override;
    // The Option key went down: the arrows' history steps are the modifier keys' business here.
    void on_sys_key_down(KeyboardEvent& event) override;
    // The wheel steps follow the scaled line height.
    void on_scale_changed(double old_factor, double new_factor) override;
    void on_font_changed(SetFontEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    // Lays the tree out again and finds the item under the pointer anew.
    void on_layout_notification(MessageEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void invalidate() override;
    static double get_indent() { return TreeModel::INDENT; }
    // Read by owners before they draw disclosure triangles.
    bool has_disclosure_triangles() const { return true; }
    void update_hot_item() override;

    ControlEvent m_measure_item_event;
    ControlEvent m_draw_item_event;
    ControlEvent m_selection_changed_event;
    ControlEvent m_selection_changing_event;
    ControlEvent m_item_click_event;
    ControlEvent m_item_double_click_event;
    ControlEvent m_key_press_event;
    ControlEvent m_key_up_event;
    ControlEvent m_modifier_key_event;
    ControlEvent m_focus_event;
    ControlEvent m_expand_state_change_event;

private:
    // TreeModel::Host
    void raise_selection_changing() override;
    void raise_selection_changed() override;
    bool measure_item(Item* item, double& height) override;
    void raise_expand_state_change(Item* item, bool expanded) override;

    // The hot item and its zone follow the pointer.
    void track_pointer() override;
    void delete_handlers();
};

} // namespace Controls
