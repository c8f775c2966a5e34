// A simple placement of a filter's boxes for filters that keep no stored layout: the root in the first
// column, each component one column further than the furthest component it feeds, boxes of a column
// stacked downward. Workspace x grows away from the root; the view shows the root at the left, or at
// the right in left-to-right mode (which mirrors x), the sources toward the other side. A convenience
// of the tests and the demo program.
#pragma once

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ParvaneTest
{

inline void place_layered(Controls::FilterEditor& editor, const std::wstring& root_name = L"result")
{
    PVNLib::ComponentManager& manager = *editor.get_component_manager();
    std::map<std::wstring, int> depth;
    std::vector<std::pair<PVNLib::FilterComponent*, int>> pending;
    if (PVNLib::FilterComponent* root = manager.find_component(root_name))
        pending.push_back({root, 0});
    while (!pending.empty())
    {
        auto [component, level] = pending.back();
        pending.pop_back();
        auto found = depth.find(component->get_name());
        if ((found != depth.end() && found->second >= level) || level > 64)
            continue;
        depth[component->get_name()] = level;
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component))
            for (PVNLib::ConnectionPoint* point : renderable->get_interface())
                if (point->is_connected())
                    pending.push_back({point->get_connected_component(), level + 1});
    }
    std::map<int, double> column_top;
    std::map<int, double> column_width;
    for (const auto& [name, info] : editor.get_item_infos())
        if (info->get_component().get_group_name() == editor.get_current_group())
        {
            const int level = depth.count(name) != 0 ? depth[name] : 0;
            column_width[level] = std::max(column_width[level], info->get_width());
        }
    double x = 0;
    std::map<int, double> column_x;
    for (auto& [level, width] : column_width)
    {
        column_x[level] = x;
        x += width + 160;
    }
    for (const auto& [name, info] : editor.get_item_infos())
    {
        if (info->get_component().get_group_name() != editor.get_current_group())
            continue;
        const int level = depth.count(name) != 0 ? depth[name] : 0;
        double& top = column_top[level];
        const double left = double(int(column_x[level]) / 16 * 16);
        editor.set_item_rectangle(info->get_component(),
                                  {left, top, left + info->get_width(), top + info->get_height()});
        double bottom = top + info->get_height();
        for (uint32_t area = 1; area <= info->get_info_area_count(); ++area)
            bottom += 44;
        top = double((int(bottom) + 64 + 15) / 16 * 16);
    }
}

} // namespace ParvaneTest
