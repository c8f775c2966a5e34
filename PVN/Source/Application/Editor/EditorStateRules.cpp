/*
 * Works out editor settings from plain values and walks the component tree by name through
 * callbacks the caller supplies. Snapshot and deletion lists share one recursive walk, which
 * remembers the groups it has entered so that a cycle ends in an exception. The deletion list
 * begins as a snapshot list, then grows with the slaves of everything already on it.
 */
#include "Application/Editor/EditorStateRules.h"

#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace PVN
{

void fit_thumbnail_settings(PVNLib::RenderingSettings& settings, double width, double height)
{
    // NaN passes the comparisons, hence the isfinite tests; the 1e6 ceiling keeps both casts
    // within int32 range.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > 1e6 || height > 1e6)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid thumbnail size %gx%g.", width, height));
    const auto new_width = static_cast<std::int32_t>(width);
    const auto new_height = static_cast<std::int32_t>(height);
    // Read before the output sides are overwritten. A size of 200 on 100 x 150 gives the ratio 2,
    // so a new 80.9 x 60 becomes 80 x 60 with size 120.
    const std::int32_t old_side = std::min(settings.output_width, settings.output_height);
    double ratio = 1;
    if (old_side > 0 && std::isfinite(settings.size) && settings.size > 0)
        ratio = settings.size / old_side;
    settings.size = std::min(new_width, new_height) * ratio;
    settings.output_width = new_width;
    settings.output_height = new_height;
}

PVNLib::CurveRenderingSettings editor_curve_settings(std::int32_t width, std::int32_t height)
{
    PVNLib::CurveRenderingSettings curve;
    curve.output_width = width;
    curve.output_height = height;
    curve.samples = EDITOR_CURVE_SAMPLES;
    const float area[4] = {183.0f / 255, 201.0f / 255, 239.0f / 255, 1.0f};
    const float ground[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(std::begin(area), std::end(area), curve.first_color);
    std::copy(std::begin(ground), std::end(ground), curve.second_color);
    return curve;
}

std::int32_t editor_progressive_passes(std::int32_t option, std::int32_t kernel, std::uint32_t output_type)
{
    if (output_type != 0)
        return 0;
    // Just the value 1 is dropped here: option 3 with kernel 0 still gives 3.
    if (option == 1 && kernel == 0)
        return 0;
    return std::max(option, 0);
}

double notice_strip_movement(const std::wstring& from_group, const std::wstring& to_group)
{
    // Moving between two groups gives 0, as the strip is already shifted: top level to A to B and
    // back adds 33, 0 and -33.
    if (from_group.empty() && !to_group.empty())
        return NOTICE_STRIP_GROUP_SHIFT;
    if (!from_group.empty() && to_group.empty())
        return -NOTICE_STRIP_GROUP_SHIFT;
    return 0;
}

namespace
{

void collect_members(const std::wstring& group,
                     const std::function<std::vector<std::wstring>(const std::wstring&)>& members,
                     std::set<std::wstring>& visited, std::size_t depth,
                     std::vector<std::pair<std::wstring, bool>>& entries)
{
    const std::vector<std::wstring> inner = members(group);
    if (inner.empty())
        return;
    // Tested after the empty return, so a plain component at depth 64 is accepted while a group
    // with contents there raises.
    if (depth >= MAX_GROUP_DEPTH)
        throw Zelk::StateError(Zelk::Strings::format(L"Groups are nested deeper than %u levels at group %ls.",
                                                     static_cast<unsigned>(MAX_GROUP_DEPTH), group.c_str()));
    // Marks stay after the walk returns, so a group reached by two separate routes raises as well
    // as a true cycle.
    if (!visited.insert(group).second)
        throw Zelk::StateError(Zelk::Strings::format(L"Group %ls contains itself.", group.c_str()));
    for (const std::wstring& name : inner)
    {
        if (visited.count(name) != 0)
            throw Zelk::StateError(Zelk::Strings::format(L"Group %ls contains itself.", name.c_str()));
        entries.emplace_back(name, false);
        collect_members(name, members, visited, depth + 1, entries);
    }
}

} // namespace

std::vector<std::pair<std::wstring, bool>> collect_snapshot_entries(
    const std::vector<std::wstring>& components,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& members)
{
    std::vector<std::pair<std::wstring, bool>> entries;
    std::set<std::wstring> visited;
    // With G holding a and b, the input G, c gives G (true), a (false), b (false), c (true).
    for (const std::wstring& name : components)
    {
        entries.emplace_back(name, true);
        collect_members(name, members, visited, 0, entries);
    }
    return entries;
}

std::vector<std::pair<std::wstring, bool>> collect_deletion_record(
    const std::vector<std::wstring>& selected,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& members,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& slaves)
{
    std::vector<std::pair<std::wstring, bool>> entries = collect_snapshot_entries(selected, members);
    std::set<std::wstring> taken;
    for (const auto& entry : entries)
        taken.insert(entry.first);
    // Separate from the snapshot's set: a slave group may hold a group already walked for the
    // selection without raising, and taken drops the duplicate.
    std::set<std::wstring> visited;
    // Indexed because appending can invalidate iterators. Appended entries get their turn too: if
    // m has slave s and s has slave t, selecting m records all three.
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const std::wstring name = entries[index].first;
        for (const std::wstring& slave : slaves(name))
        {
            // A slave the user also selected is already taken, so it keeps its true flag.
            if (!taken.insert(slave).second)
                continue;
            entries.emplace_back(slave, false);
            std::vector<std::pair<std::wstring, bool>> inner;
            collect_members(slave, members, visited, 0, inner);
            for (const auto& entry : inner)
                if (taken.insert(entry.first).second)
                    entries.push_back(entry);
        }
    }
    return entries;
}

EditorTargetCategory editor_target_category(PVNLib::FilterStorage& storage, PVNLib::FilterCategory* category)
{
    EditorTargetCategory target;
    // The null test keeps a missing category from matching a project root that is itself null.
    target.project = dynamic_cast<PVNLib::FilterCategoryProject*>(category) != nullptr ||
                     (category != nullptr && category == storage.get_project_root());
    if (target.project && category == storage.get_project_root())
        target.category = Zelk::checked_cast<PVNLib::FilterCategoryProjectRoot>(category)->get_default_category();
    else if (category == nullptr || (!target.project && category == storage.get_user_root()))
        target.category =
            Zelk::checked_cast<PVNLib::FilterCategoryUserRoot>(storage.get_user_root())->get_default_category();
    else
        target.category = category;
    return target;
}

} // namespace PVN
