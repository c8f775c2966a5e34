// The items, hierarchy, selection, history and input rules of a tree view, apart from the control
// that shows it: items nested to any depth, one row each in row order (roots in order, each
// followed by the rows of its children while it is expanded), one selected item with a
// back-and-forward history of selections, and the hot item under the mouse.
#pragma once

#include "Controls/Lists/ListHost.h"
#include "Controls/Lists/ListUpdates.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Controls
{

class TreeModel : public ListUpdates
{
public:
    struct Item
    {
        std::wstring text;
        void* data = nullptr;
        double height = 0.0;
        bool separator_below = false;
        bool separator_above = false;
        bool expanded = false;
        std::vector<std::unique_ptr<Item>> children;
        Item* parent = nullptr;

        Item() = default;
        // A deep copy: the children are copied, the parent is not.
        Item(const Item& other);
        Item& operator=(const Item&) = delete;
    };

    class Host : public ListHost
    {
    public:
        // The measured height of an item: false when no measure handler is bound.
        virtual bool measure_item(Item* item, double& height) = 0;
        virtual void raise_expand_state_change(Item* item, bool expanded) = 0;
        // Recomputes the hot item from the pointer.
        virtual void update_hot_item() = 0;
    };

    struct KeyResult
    {
        bool handled = true;
        // Return stays with the tree.
        bool keep_key = false;
    };

    enum Style : int
    {
        // No items are painted; a font change relayouts.
        STYLE_UNPAINTED = 0,
        STYLE_FIXED = 1,
        // Each item's height is asked of the owner when it is added.
        STYLE_MEASURED = 2,
    };

    static constexpr double INDENT = 10.0;
    static constexpr std::size_t HISTORY_LIMIT = 101;

    TreeModel(Host& host, int style, double line_height);
    ~TreeModel();

    int get_style() const { return m_style; }

    // Geometry.
    double get_content_height() const;
    double get_line_height() const { return m_line_height; }
    void set_line_height(double height);
    double get_separator_height(bool above) const;
    void set_separator_height(bool above, double height);
    void font_changed();
    void scale_changed(double old_factor, double new_factor);
    // The two halves of a scale change: the line height (relayout in the fixed style), then every item's height.
    void scale_line_height(double old_factor, double new_factor);
    void scale_item_heights(double old_factor, double new_factor);

    // Items.
    Item* add_item_with_data(const std::wstring& text, Item* parent, bool expanded, void* data, bool separator_below,
                             bool separator_above);
    Item* insert_item(const Item& record, Item* parent, const Item* anchor);
    void remove_item(Item* item);
    void clear();
    std::size_t get_root_count() const { return m_roots.size(); }
    Item* get_root(std::size_t index) const { return m_roots[index].get(); }
    std::wstring get_item_text(const Item* item) const;
    Item* find_item_by_data(const void* data) const;
    int get_depth(const Item* item) const;
    double get_item_height(Item* item);
    double get_item_top(const Item* item) const;
    // The same item: the same record, or equal text, data and parent.
    static bool is_same_item(const Item* a, const Item* b);

    // Traversal in row order.
    Item* get_first_item() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    Item* get_next_item(const Item* item, bool descend) const;
    Item* get_previous_item(const Item* item) const;
    Item* get_last_descendant(Item* item) const;

    // Selection, history and expansion.
    Item* get_selected_item() const { return m_selected; }
    void select_item(Item* item);
    void set_selected_item(Item* item);
    void select_first_item();
    void set_selection(Item* item, bool record);
    void expand(Item* item);
    void collapse(Item* item);
    bool can_go_back() const;
    bool can_go_forward() const;
    void go_back();
    void go_forward();
    const std::vector<Item*>& get_history() const { return m_history; }
    // The index of the current history entry; the history's size at its end.
    std::size_t get_history_position() const { return m_history_position; }
    bool get_show_selection() const { return m_show_selection; }
    void set_show_selection(bool show);
    bool get_type_ahead() const { return m_type_ahead; }
    void set_type_ahead(bool on) { m_type_ahead = on; }

    // Visibility (content units).
    std::pair<Item*, double> get_item_at_y(double y) const;
    Item* get_item_at(double y) const;
    Item* get_top_item() const;
    Item* get_first_visible_item() const;
    Item* get_last_visible_item() const;
    Item* get_bottom_item() const;
    void ensure_visible(const Item* item);
    void scroll_item_to_top(const Item* item);
    void scroll_item_to_bottom(Item* item);
    void center_item(Item* item, bool select);
    bool is_item_visible(Item* item);
    void invalidate_item(const Item* item);

    // Hot item: from the pointer in control coordinates (inside: within the client area). True
    // when the hot item or its zone changed.
    bool update_hot(bool inside, double x, double y, bool dragging);
    Item* get_hot_item() const { return m_hot_item; }
    // 1 while the pointer is over the hot item's disclosure zone.
    int get_hot_zone() const { return m_hot_zone; }

    // Input. Modifiers are the control core's bits (1 Option, 2 Control or Command, 4 Shift).
    KeyResult key_down(std::int32_t key, std::uint32_t modifiers);
    // Option with an arrow outside the key table (a modifier-key notification): false when the
    // code is not an arrow.
    bool modifier_key_down(std::int32_t key);
    // A press: true when the control raises the item click (left and right presses off the
    // disclosure zone).
    bool mouse_down(double y, std::uint32_t button);
    void double_click(double y);
    Item* find_by_first_letter(std::int32_t key, bool& handled);

private:
    std::vector<std::unique_ptr<Item>>& siblings_of(Item* parent);
    const std::vector<std::unique_ptr<Item>>& siblings_of(const Item* parent) const;
    Item* create_item(const std::wstring& text, Item* parent, bool expanded, void* data, bool separator_below,
                      bool separator_above);
    void forget_subtree(const Item* item);
    void toggle(Item* item);
    void raise_changing();
    void raise_changed();

    Host& m_host;
    int m_style;
    double m_line_height;
    std::vector<std::unique_ptr<Item>> m_roots;
    std::vector<Item*> m_history;
    std::size_t m_history_position = 0;
    Item* m_selected = nullptr;
    bool m_show_selection = true;
    bool m_type_ahead = true;
    double m_separator_below = 7.0;
    double m_separator_above = 7.0;
    int m_hot_zone = 0;
    Item* m_hot_item = nullptr;
};

} // namespace Controls
