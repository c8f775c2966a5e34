// A search tree of non-overlapping rectangles in user coordinates, each with
// an opaque item, answering which item's rectangle holds a point.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

namespace Zelk::Graphics
{

// insert of a rectangle that overlaps a stored one.
ZELK_DECLARE_EXCEPTION(RectangleTreeCollision, RuntimeError);
// remove at a point that no rectangle holds.
ZELK_DECLARE_EXCEPTION(RectangleTreeItemNotFound, RuntimeError);

// Every node divides the plane around its rectangle into four regions: the
// rectangles entirely left of it, entirely right of it, and, of those that
// overlap it horizontally, entirely above and entirely below it. Rectangles
// that only touch at an edge do not overlap. The last hit of find is cached
// so that repeated queries inside one rectangle cost one test.
class RectangleTree : public virtual Zelk::Features::NonCopyable
{
public:
    class Node
    {
    public:
        // Covers left <= x < right and top <= y < bottom.
        UserInt get_left() const { return m_left; }
        UserInt get_top() const { return m_top; }
        UserInt get_right() const { return m_right; }
        UserInt get_bottom() const { return m_bottom; }
        void* get_item() const { return m_item; }

        bool contains(UserInt x, UserInt y) const { return m_left <= x && m_top <= y && x < m_right && y < m_bottom; }

    private:
        friend class RectangleTree;
        enum Side
        {
            left_side,
            right_side,
            above_side,
            below_side,
            side_count
        };

        Node(const Rect& rect, void* item);

        UserInt m_left, m_top, m_right, m_bottom;
        void* m_item;
        Node* m_children[side_count] = {};
    };

    RectangleTree() = default;
    ~RectangleTree();

    // Stores the rectangle with the item; raises RectangleTreeCollision when
    // it overlaps a stored rectangle, leaving the tree unchanged.
    Node* insert(const Rect& rect, void* item);
    // The node whose rectangle holds the point, or null.
    Node* find(UserInt x, UserInt y);
    // Takes out the rectangle holding the point and returns its item; raises
    // RectangleTreeItemNotFound when there is none.
    void* remove(UserInt x, UserInt y);
    void clear();

private:
    static bool insert_node(Node** slot, Node* node);
    static void reinsert_members(Node** slot, Node* subtree);
    static Node* find_node(UserInt x, UserInt y, Node* node);
    static Node* remove_node(UserInt x, UserInt y, Node** parent_slot, Node** slot);
    static void free_nodes(Node* node);

    Node* m_root = nullptr;
    Node* m_last_hit = nullptr;
};

} // namespace Zelk::Graphics
