// Insertion, lookup and removal of the rectangle tree.
#include "Zelk_Graphics/RectTree.h"

#include "Zelk_Core/Strings.h"

namespace Zelk::Graphics
{

RectangleTree::Node::Node(const Rect& rect, void* item)
    : m_left(rect.left), m_top(rect.top), m_right(rect.right), m_bottom(rect.bottom), m_item(item)
{
}

RectangleTree::~RectangleTree()
{
    clear();
}

bool RectangleTree::insert_node(Node** slot, Node* node)
{
    while (Node* n = *slot)
    {
        if (node->m_right <= n->m_left)
            slot = &n->m_children[Node::left_side];
        else if (node->m_left >= n->m_right)
            slot = &n->m_children[Node::right_side];
        else if (node->m_bottom <= n->m_top)
            slot = &n->m_children[Node::above_side];
        else if (node->m_top >= n->m_bottom)
            slot = &n->m_children[Node::below_side];
        else
            return false;
    }
    *slot = node;
    return true;
}

// Inserts every node of a subtree on its own, parents before children.
void RectangleTree::reinsert_members(Node** slot, Node* subtree)
{
    if (!subtree)
        return;
    Node* children[Node::side_count];
    for (int side = 0; side < Node::side_count; ++side)
    {
        children[side] = subtree->m_children[side];
        subtree->m_children[side] = nullptr;
    }
    const bool inserted = insert_node(slot, subtree);
    ZELK_ASSERT(inserted); // stored rectangles never overlap
    for (Node* child : children)
        reinsert_members(slot, child);
}

RectangleTree::Node* RectangleTree::insert(const Rect& rect, void* item)
{
    Node* node = new Node(rect, item);
    if (!insert_node(&m_root, node))
    {
        delete node;
        throw RectangleTreeCollision(
            Strings::format(L"Rectangle tree item (%1.f;%1.f %1.f;%1.f)/%p collides with existing rectangles.",
                            static_cast<double>(rect.left), static_cast<double>(rect.top),
                            static_cast<double>(rect.right), static_cast<double>(rect.bottom), item));
    }
    return node;
}

RectangleTree::Node* RectangleTree::find_node(UserInt x, UserInt y, Node* node)
{
    while (Node* n = node)
    {
        if (x < n->m_left)
        {
            if (Node* hit = find_node(x, y, n->m_children[Node::left_side]))
                return hit;
        }
        else if (x >= n->m_right)
        {
            if (Node* hit = find_node(x, y, n->m_children[Node::right_side]))
                return hit;
        }
        if (y < n->m_top)
            node = n->m_children[Node::above_side];
        else if (y >= n->m_bottom)
            node = n->m_children[Node::below_side];
        else
            return n->m_left <= x && x < n->m_right ? n : nullptr;
    }
    return nullptr;
}

RectangleTree::Node* RectangleTree::find(UserInt x, UserInt y)
{
    if (m_last_hit && m_last_hit->contains(x, y))
        return m_last_hit;
    m_last_hit = find_node(x, y, m_root);
    return m_last_hit;
}

RectangleTree::Node* RectangleTree::remove_node(UserInt x, UserInt y, Node** parent_slot, Node** slot)
{
    while (Node* n = *slot)
    {
        if (x < n->m_left)
        {
            if (Node* hit = remove_node(x, y, slot, &n->m_children[Node::left_side]))
                return hit;
        }
        else if (x >= n->m_right)
        {
            if (Node* hit = remove_node(x, y, slot, &n->m_children[Node::right_side]))
                return hit;
        }
        if (y < n->m_top)
        {
            parent_slot = slot;
            slot = &n->m_children[Node::above_side];
        }
        else if (y >= n->m_bottom)
        {
            parent_slot = slot;
            slot = &n->m_children[Node::below_side];
        }
        else
        {
            if (!(n->m_left <= x && x < n->m_right))
                return nullptr;
            *slot = nullptr;
            // The left subtree lands whole in the emptied slot, and the right
            // subtree, lying right of all of it, whole beside it. Members of the
            // above and below subtrees may fall on different sides of nodes
            // placed before them, so they go in one by one unless the slot is
            // still empty; a whole insertion could hide them from find.
            Node** const left = &n->m_children[Node::left_side];
            Node** const right = &n->m_children[Node::right_side];
            for (Node** child : {left, right})
                if (*child)
                    insert_node(parent_slot, *child);
            for (int side : {Node::above_side, Node::below_side})
            {
                Node* child = n->m_children[side];
                if (!child)
                    continue;
                if (!*slot)
                    insert_node(parent_slot, child);
                else
                    reinsert_members(parent_slot, child);
            }
            for (Node*& child : n->m_children)
                child = nullptr;
            return n;
        }
    }
    return nullptr;
}

void* RectangleTree::remove(UserInt x, UserInt y)
{
    Node* node = remove_node(x, y, &m_root, &m_root);
    if (!node)
        throw RectangleTreeItemNotFound(Strings::format(L"Rectangle tree item at (%1.f;%1.f) not found in tree %p.",
                                                        static_cast<double>(x), static_cast<double>(y),
                                                        static_cast<const void*>(this)));
    if (m_last_hit == node)
        m_last_hit = nullptr;
    void* item = node->m_item;
    delete node;
    return item;
}

void RectangleTree::free_nodes(Node* node)
{
    if (!node)
        return;
    for (Node* child : node->m_children)
        free_nodes(child);
    delete node;
}

void RectangleTree::clear()
{
    free_nodes(m_root);
    m_root = nullptr;
    m_last_hit = nullptr;
}

} // namespace Zelk::Graphics
