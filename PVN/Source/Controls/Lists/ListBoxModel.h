// The items, selection, geometry and input rules of a list box, apart from the control that shows
// them: texts with opaque data, separator bands, single or multiple selection, keyboard and mouse
// selection, type-ahead and the order of a drop; the update counter is its base. Indexes are -1 for none; an
// index the list no longer reaches (items are removed without shifting the others) counts as none.
#pragma once

#include "Controls/Lists/ListHost.h"
#include "Controls/Lists/ListUpdates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

class ListBoxModel : public ListUpdates
{
public:
    enum Style : int
    {
        // Painted by the list; the line height follows the control's font.
        STYLE_PLAIN = 0,
        // A line height set by the owner; items may be painted by the owner.
        STYLE_FIXED = 1,
        // Each item's height is asked of the owner when it is added.
        STYLE_MEASURED = 2,
        // No stored texts: the owner sets the count.
        STYLE_VIRTUAL = 3,
    };

    struct Item
    {
        std::wstring text;
        void* data = nullptr;
        double height = 0.0;
        bool separator_below = false;
        bool separator_above = false;
        bool marked = false;
    };

    class Host : public ListHost
    {
    public:
        // The measured height of an item: false when no measure handler is bound.
        virtual bool measure_item(int index, double& height) = 0;
        virtual void update_drop_position() = 0;
    };

    // Answer of the key handler: whether the key was used, whether it stays with the list
    // (Return) instead of travelling on, and whether the handling stopped at once (no item
    // visible), so that the control passes the key nowhere.
    struct KeyResult
    {
        bool handled = true;
        bool keep_key = false;
        bool stop = false;
    };

    ListBoxModel(Host& host, int style, bool multiple_selection, double line_height);

    int get_style() const { return m_style; }
    bool has_multiple_selection() const { return m_multiple; }

    // Geometry.
    double get_content_height() const;
    double get_line_height() const { return m_line_height; }
    void set_line_height(double height);
    double get_separator_height(bool above) const { return above ? m_separator_above : m_separator_below; }
    void set_separator_height(bool above, double height);
    // The control's font size changed; measure_bound tells whether the owner measures items.
    void font_changed(double size, bool measure_bound);
    void scale_changed(double old_factor, double new_factor);

    // Items.
    void add_item(const std::wstring& text, void* data, bool separator_below, bool separator_above);
    void insert_item(int index, const std::wstring& text, void* data, bool separator_below, bool separator_above);
    void set_item(int index, const std::wstring& text, bool separator_below, bool separator_above);
    void set_item_with_data(int index, const std::wstring& text, void* data, bool separator_below,
                            bool separator_above);
    int get_item_count() const { return static_cast<int>(m_items.size()); }
    std::wstring get_item_text(int index) const;
    void* get_item_data(int index) const;
    void set_item_data(int index, void* data);
    int find_item_by_data(const void* data) const;
    int find_item_by_text(const std::wstring& text) const;
    bool get_separator(int index, bool above) const;
    void set_separator(int index, bool value, bool above);
    double get_item_height(int index);
    double get_item_top(int index) const;
    const Item& get_item(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    void swap_items(int i, int j, bool keep_layout);
    void move_item(int from, int to);
    void move_item_to_top(int index) { move_item(index, 0); }
    void move_item_to_bottom(int index) { move_item(index, get_item_count() - 1); }
    void delete_item(int index);
    void delete_marked_items();
    void clear();
    void set_item_count(int count);

    // Selection.
    int get_selected_index() const { return valid(m_current) ? m_current : -1; }
    void set_selected_index(int index);
    void set_selection(int index);
    int get_anchor_index() const { return valid(m_anchor) ? m_anchor : -1; }
    bool is_marked(int index) const { return valid(index) && m_items[static_cast<std::size_t>(index)].marked; }
    // Marked and shown as selected.
    bool is_selected(int index) const { return m_show_selection && is_marked(index); }
    void get_marked_indices(std::vector<int>& indices) const;
    std::vector<int> get_marked_indices() const;
    void set_marked_indices(const std::vector<int>& indices);
    void clear_selection();
    int get_last_unmarked_index() const;
    bool get_show_selection() const { return m_show_selection; }
    void set_show_selection(bool show);
    bool get_type_ahead() const { return m_type_ahead; }
    void set_type_ahead(bool on) { m_type_ahead = on; }

    // Visibility (content units; y of control coordinates plus the scroll position).
    int get_top_index() const;
    int get_first_visible_index() const;
    int get_last_visible_index() const;
    void ensure_visible(int index);
    void scroll_item_to_top(int index);
    void scroll_item_to_bottom(int index);
    void center_item(int index, bool select);
    bool is_item_visible(int index);
    void invalidate_item(int index);
    // The item at a y of control coordinates.
    int get_item_at(double y) const;
    int get_item_at_content(double y) const;

    // Input. Modifiers are the control core's bits (1 Option, 2 Control or Command, 4 Shift).
    KeyResult key_down(std::int32_t key, std::uint32_t modifiers);
    // A press at a content y; false when the press ended early (a deferred collapse), so the
    // control raises no click.
    bool mouse_down(double content_y, std::uint32_t button, std::uint32_t modifiers);
    // The release of a button; true when it was the pressed one (the control gives back a capture
    // level).
    bool mouse_up(std::uint32_t button);
    bool is_button_pressed() const { return m_pressed_button != MOUSE_BUTTON_NONE; }
    // Set by a press on a marked item of a multiple selection: the selection collapses at the release
    // unless a drag was done.
    bool is_collapse_deferred() const { return m_deferred_collapse; }
    void set_pressed_button(std::uint32_t button) { m_pressed_button = button; }
    void note_moved_while_pressed() { m_moved_while_pressed = true; }
    void focus_lost();
    void set_drag_done() { m_drag_done = true; }

    // Drops.
    // From the pointer in control coordinates: inside tells whether it lies in the client area;
    // own_drag whether a drag of the list's own items is pending. True when the index or the
    // position changed.
    bool update_drop(bool inside, double content_y, bool own_drag);
    int get_drop_index() const { return m_drop_index; }
    // 0 none, 1 above the drop item, 2 below it.
    int get_drop_position() const { return m_drop_position; }
    bool get_drop_highlight() const { return m_drop_highlight; }
    void set_drop_highlight(bool highlight);
    // Empty without a valid drop index: nothing is reordered then.
    void get_drop_order(std::vector<int>& order) const;
    bool is_reorder_drop() const;
    void apply_order(const std::vector<int>& order);

private:
    bool valid(int index) const { return index >= 0 && index < get_item_count(); }
    void check_item_index(int index) const;
    void check_stored(const wchar_t* message) const;
    Item new_item(const std::wstring& text, void* data, bool separator_below, bool separator_above);
    void unmark_all();
    void mark_range(int from, int to, bool value);
    bool type_ahead(std::int32_t key, int& new_current);
    void select_item(int index);
    void select_range(int a, int b);
    void select_all();
    void raise_changes(const std::vector<int>& before, int new_current, int new_anchor);

    // The current index while its item is being removed: no item and not -1, so that moving the
    // selection to -1 still counts as a change.
    static constexpr int REMOVED_CURRENT = -2;

    // What one key of key_down does to the current item and the anchor; its steps below change it.
    struct KeyMove
    {
        int current = -1;
        int new_current = -1;
        int new_anchor = -1;
        bool shift = false;
        bool control = false;
        KeyResult result;
        // A Shift range without an anchor runs from the current item.
        int range_anchor();
    };
    // Up or Down to the target; false when no item is visible.
    bool move_by_one(KeyMove& move, int target);
    void go_home(KeyMove& move);
    void go_end(KeyMove& move);
    // False when no item is visible.
    bool page_up(KeyMove& move);
    bool page_down(KeyMove& move);
    // The item a page lands on becomes current, selected or added to the range as the modifiers ask.
    void land_after_page(KeyMove& move, int target);

    Host& m_host;
    int m_style;
    bool m_multiple;
    double m_line_height;
    std::vector<Item> m_items;
    int m_current = -1;
    bool m_show_selection = true;
    bool m_type_ahead = true;
    double m_separator_below = 5.0;
    double m_separator_above = 5.0;
    int m_anchor = -1;
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
    bool m_deferred_collapse = false;
    bool m_moved_while_pressed = false;
    bool m_drag_done = false;
    int m_drop_index = -1;
    int m_drop_position = 0;
    bool m_drop_highlight = false;
};

} // namespace Controls
