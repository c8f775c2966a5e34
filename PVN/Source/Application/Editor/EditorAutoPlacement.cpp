#include "Application/Editor/EditorAutoPlacement.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace PVN::EditorAutoPlacement
{

std::map<std::wstring, Place> place(const std::vector<Box>& boxes)
{
    std::map<std::wstring, std::size_t> index;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        index.emplace(boxes[i].name, i);
    const auto source_indices = [&](const Box& box) {
        std::vector<std::size_t> found;
        for (const std::wstring& source : box.sources)
            if (auto it = index.find(source); it != index.end() && source != box.name)
                found.push_back(it->second);
        return found;
    };

    // The trees start at the boxes that feed no other box: the root first, then by name.
    std::vector<bool> feeds(boxes.size(), false);
    for (const Box& box : boxes)
        for (std::size_t source : source_indices(box))
            feeds[source] = true;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!feeds[i] || boxes[i].root)
            starts.push_back(i);
    std::stable_sort(starts.begin(), starts.end(), [&](std::size_t a, std::size_t b) {
        if (boxes[a].root != boxes[b].root)
            return boxes[a].root;
        return boxes[a].name < boxes[b].name;
    });

    // A box's column: one past the farthest of its consumers, so that every wire runs towards the root. The
    // longest path is capped by the number of boxes, which also ends a loop of wires.
    const std::size_t cap = boxes.size();
    std::vector<std::size_t> column(boxes.size(), 0);
    std::vector<bool> reached(boxes.size(), false);
    std::vector<std::size_t> order;
    std::vector<std::size_t> tree(boxes.size(), 0);
    for (std::size_t t = 0; t < starts.size(); ++t)
    {
        if (reached[starts[t]])
            continue;
        // Depth-first from the tree's root, the inputs in order: the order in which boxes are met.
        std::vector<std::size_t> stack{starts[t]};
        reached[starts[t]] = true;
        while (!stack.empty())
        {
            const std::size_t current = stack.back();
            stack.pop_back();
            order.push_back(current);
            tree[current] = t;
            const std::vector<std::size_t> sources = source_indices(boxes[current]);
            for (auto it = sources.rbegin(); it != sources.rend(); ++it)
                if (!reached[*it])
                {
                    reached[*it] = true;
                    stack.push_back(*it);
                }
        }
    }
    for (std::size_t pass = 0; pass < cap; ++pass)
    {
        bool changed = false;
        for (std::size_t current : order)
            for (std::size_t source : source_indices(boxes[current]))
                if (tree[source] == tree[current] && column[current] + 1 > column[source] && column[current] + 1 < cap)
                {
                    column[source] = column[current] + 1;
                    changed = true;
                }
        if (!changed)
            break;
    }

    // Columns as wide as their widest box; each tree's boxes below the trees before it.
    std::vector<double> widths;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        if (column[i] >= widths.size())
            widths.resize(column[i] + 1, 0);
        widths[column[i]] = std::max(widths[column[i]], boxes[i].width);
    }
    std::vector<double> lefts(widths.size(), 0);
    for (std::size_t c = 1; c < widths.size(); ++c)
        lefts[c] = lefts[c - 1] + widths[c - 1] + COLUMN_GAP;

    std::map<std::wstring, Place> places;
    double tree_top = 0;
    std::size_t current_tree = order.empty() ? 0 : tree[order.front()];
    std::vector<double> tops(widths.size(), tree_top);
    for (std::size_t current : order)
    {
        if (tree[current] != current_tree)
        {
            tree_top = *std::max_element(tops.begin(), tops.end());
            std::fill(tops.begin(), tops.end(), tree_top);
            current_tree = tree[current];
        }
        const std::size_t c = column[current];
        places[boxes[current].name] = Place{lefts[c], tops[c]};
        tops[c] += boxes[current].height + ROW_GAP;
    }
    return places;
}

namespace
{

// The component that a group's wires end in: the root map at the top level, the group's own root inside it.
const PVNLib::FilterComponent* group_root(const PVNLib::ComponentManager& manager, const std::wstring& group)
{
    if (group.empty())
        return &manager.get_root_map();
    const PVNLib::FilterComponent* owner = manager.find_component(group);
    if (owner == nullptr || !owner->is_a_group())
        return nullptr;
    PVNLib::GroupInfo& info = const_cast<PVNLib::FilterComponent*>(owner)->get_group_info();
    return info.has_root_component() ? info.get_root_component() : nullptr;
}

} // namespace

void place_workspace(Controls::FilterEditor& workspace)
{
    PVNLib::ComponentManager* manager = workspace.get_component_manager();
    if (manager == nullptr)
        return;
    const std::map<std::wstring, Controls::FilterEditor::Rect> rectangles = workspace.get_item_rectangles();
    std::map<std::wstring, std::vector<Box>> groups;
    std::map<std::wstring, PVNLib::FilterComponent*> components;
    for (const auto& [name, component] : manager->get_components())
    {
        const auto found = rectangles.find(name);
        if (component == nullptr || found == rectangles.end())
            continue;
        const Controls::FilterEditor::Rect& bounds = found->second;
        Box box{name, double(bounds.right - bounds.left), double(bounds.bottom - bounds.top), {}, false};
        if (const auto* renderable = dynamic_cast<const PVNLib::RenderableComponent*>(component))
            for (const PVNLib::ConnectionPoint* point : renderable->get_interface())
                if (point->is_connected())
                    if (const PVNLib::RenderableComponent* source = point->get_connected_component();
                        source->get_group_name() == component->get_group_name())
                        box.sources.push_back(source->get_name());
        box.root = component == group_root(*manager, component->get_group_name());
        groups[component->get_group_name()].push_back(std::move(box));
        components[name] = component;
    }
    for (const auto& [group, boxes] : groups)
        for (const auto& [name, at] : place(boxes))
        {
            const Controls::FilterEditor::Rect& old = rectangles.at(name);
            const double width = double(old.right - old.left);
            const double height = double(old.bottom - old.top);
            workspace.set_item_rectangle(*components.at(name), {at.left, at.top, at.left + width, at.top + height});
        }
}

} // namespace PVN::EditorAutoPlacement
