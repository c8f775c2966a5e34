// The items, grid, selection and input rules of a list view, apart from the control that shows
// them: cells of a fixed size fill the visible width row by row; single selection shows the
// selected index, multiple selection the marked items with an anchor (the selected index) and a
// caret. Indexes are -1 for none; an index past the end of the list counts as none.
#pragma once

#include "Controls/Lists/ListHost.h"
#include "Controls/Lists/ListUpdates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

class ListViewModel : public ListUpdates
{
public:
    struct Item
    {
        void* data = nullptr;
        std::wstring text;
        bool marked = false;
    };

    class Host : public ListHost
    {
    public:
        virtual double get_scroller_width() const = 0;
        // The list view takes the keyboard focus while the mouse is over it.
        virtual void take_focus() = 0;
        virtual void update_drop_position() = 0;
    };

    struct KeyResult
    {
        bool handled = true;
        // Return stays with the list.
        bool keep_key = false;
        // The key ended at once: the control passes it nowhere.
        bool stop = false;
    };

    explicit ListViewModel(Host& host);

    // Geometry.
    double get_item_width() const { return m_item_width; }
    double get_item_height() const { return m_item_height; }
    void set_item_width(double width);
    void set_item_height(double height);
    void scale_changed(double old_factor, double new_factor);
    int get_column_count() const;
    // Left and top of the item's cell in content units; (0, 0) for -1.
    Zelk::NativePoint get_item_position(int index) const;
    double get_content_height() const;
    int get_row(int index) const;
    double get_row_top(int index) const;

    // Items.
    void add_item(void* data, const std::wstring& text);
    void insert_item(int index, void* data, const std::wstring& text);
    void set_item(int index, void* data, const std::wstring& text);
    void remove_item(int index);
    int get_item_count() const { return static_cast<int>(m_items.size()); }
    void* get_item_data(int index) const;
    const Item& get_item(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    int find_item_by_data(const void* data) const;
    void clear();
    // Empties the list only: no event, no relayout, no repaint (the control's release and dispose).
    void drop_items() { m_items.clear(); }
    void invalidate_item(int index);

    // Selection.
    int get_selected_index() const { return guarded(m_selected); }
    int get_caret_index() const { return guarded(m_caret); }
    void set_selected_index(int index);
    bool get_multiple_selection() const { return m_multiple; }
    void set_multiple_selection(bool multiple) { m_multiple = multiple; }
    // Painted as selected: marked in multiple selection, the selected index in single selection.
    bool is_selected(int index) const;
    void get_selected_indices(std::vector<int>& indices) const;
    std::vector<int> get_selected_indices() const;
    void set_selected_indices(const std::vector<int>& indices);
    void select_all();
    void clear_selection();
    void invert_selection();
    void unmark_all();
    int get_last_unmarked_index() const;
    void remove_marked_items();
    void delete_marked_items();
    bool get_type_ahead() const { return m_type_ahead; }
    void set_type_ahead(bool on) { m_type_ahead = on; }

    // Visibility (content units).
    int get_top_row_start(bool fully) const;
    int get_last_full_row_start() const;
    int get_first_visible_index() const;
    int get_last_visible_index() const;
    void scroll_item_to_top(int index);
    void scroll_item_to_bottom(int index);
    void center_item(int index, bool select);
    bool is_item_visible(int index) const;
    // The item at a point of control coordinates, or of content coordinates.
    int get_item_at(double x, double y) const;
    int get_item_at_content(double x, double y) const;
    // Scrolls the item's row into view; with partial_top a partly hidden top row is accepted.
    void ensure_visible(int index, bool partial_top);

    // Input. Modifiers are the control core's bits (1 Option, 2 Control or Command, 4 Shift).
    KeyResult key_down(std::int32_t key, std::uint32_t modifiers);
    bool find_by_first_letter(std::int32_t key);
    // False when only the control's base press behaviour follows (a button already pressed or a
    // deferred collapse).
    bool mouse_down(double content_x, double content_y, std::uint32_t button, std::uint32_t modifiers);
    // True when the released button was the pressed one.
    bool mouse_up(std::uint32_t button);
    bool is_button_pressed() const { return m_pressed_button != MOUSE_BUTTON_NONE; }
    std::uint32_t get_pressed_button() const { return m_pressed_button; }
    void clear_moved() { m_moved_while_dragging = false; }
    void note_moved_while_dragging() { m_moved_while_dragging = true; }
    void note_drag_started() { m_drag_started = true; }
    void focus_lost();

    // Drops: dragging tells whether a drag from the list is in progress, inside whether the
    // pointer lies in the client area; the point is in content units. True when the drop index
    // or position changed.
    bool update_drop(bool dragging, bool inside, double content_x, double content_y);
    int get_drop_index() const { return m_drop_index; }
    // 0 none, 1 before the drop item, 2 after it.
    int get_drop_position() const { return m_drop_position; }
    bool get_drop_highlight() const { return m_drop_highlight; }
    void set_drop_highlight(bool highlight);
    // The drop marker in content units: a bar 4 wide on the left or right edge of the drop cell.
    ControlRect get_drop_marker() const;
    // Empty without a valid drop index: nothing is reordered then.
    void get_drop_order(std::vector<int>& order) const;
    bool drop_changes_order() const;
    void reorder_items(const std::vector<int>& order);

private:
    int guarded(int index) const { return index >= 0 && index < get_item_count() ? index : -1; }
    bool valid(int index) const { return guarded(index) != -1; }
    void check_item_index(int index, const wchar_t* message) const;
    void mark(int index);
    void mark_range(int from, int to);
    void page(double delta);
    void align_to_row(int index);
    void raise_changed();
    // key_down's moves of the selection and the caret (the caret leads a multiple selection), by key.
    void move_up(bool shift);
    void move_down(bool shift);
    void move_left(bool shift);
    void move_right(bool shift);
    void go_home(bool shift, bool control);
    void go_end(bool shift, bool control);
    // False when no row is found to land on.
    bool page_up(bool shift);
    bool page_down(bool shift);
    // Where a page lands: the caret of a Shift range, else the selection.
    void land_after_page(int index, bool shift);
    // The start of a Shift range: the selection, or the caret when nothing is selected.
    int range_anchor();

    Host& m_host;
    double m_item_height = 30.0;
    double m_item_width = 39.0;
    std::vector<Item> m_items;
    int m_selected = -1;
    bool m_multiple = true;
    int m_caret = -1;
    bool m_type_ahead = true;
    int m_drop_index = -1;
    int m_drop_position = 0;
    bool m_drop_highlight = false;
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
    bool m_deferred_collapse = false;
    bool m_moved_while_dragging = false;
    bool m_drag_started = false;
};

} // namespace Controls
