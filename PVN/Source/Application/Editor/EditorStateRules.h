// Rules of the editor's own state that need no window: the thumbnail rendering size, the place of the
// notification strip while a group is shown, and the walk that collects the components of a snapshot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib
{
class FilterCategory;
class FilterStorage;
struct CurveRenderingSettings;
struct RenderingSettings;
} // namespace PVNLib

namespace PVN
{

// The preview's progressive passes: none for a diagnostic output; one pass is none while anti-aliasing is off.
std::int32_t editor_progressive_passes(std::int32_t option, std::int32_t kernel, std::uint32_t output_type);

// The curve pictures of the editor: the preview's plot is 520 × 520; the workspace's thumbnails take their own
// size. Ten samples per pixel, the curve's area in light blue (183, 201, 239) over white.
inline constexpr std::int32_t EDITOR_CURVE_PREVIEW_SIZE = 520;
inline constexpr std::uint32_t EDITOR_CURVE_SAMPLES = 10;
PVNLib::CurveRenderingSettings editor_curve_settings(std::int32_t width, std::int32_t height);

// The category a save of the edited filter lands in, and whether it is a project's: a category of the project, or
// the project root, counts as the project's. The project root gives its default category; the user root, or no
// category, the user root's default category. The storage's roots fail with their own messages ("The default user
// category is not selected.", "The default project category is not selected.").
struct EditorTargetCategory
{
    PVNLib::FilterCategory* category = nullptr;
    bool project = false;
};
EditorTargetCategory editor_target_category(PVNLib::FilterStorage& storage, PVNLib::FilterCategory* category);

// The notification strip moves down by this much while the workspace shows the inside of a group.
inline constexpr double NOTICE_STRIP_GROUP_SHIFT = 33;

// The settings of the thumbnail rendering for a thumbnail of width by height points (each truncated): the size
// keeps its ratio to the shorter side of the output. ArgumentError "Invalid thumbnail size %gx%g." for a side
// below 1 or not finite; settings whose old size or sides cannot give a ratio take the ratio 1.
void fit_thumbnail_settings(PVNLib::RenderingSettings& settings, double width, double height);

// The strip's movement when the workspace goes from one group to another (empty: the top level).
double notice_strip_movement(const std::wstring& from_group, const std::wstring& to_group);

// The components to capture for the given ones: each given component in order, followed by everything inside
// it when it is a group, depth first. members(name) lists a group's inner components (none for a component that
// is no group). The bool tells the given ones. A group reached twice (a name table that refers back to one of
// its own groups) or nested deeper than MAX_GROUP_DEPTH levels raises StateError.
inline constexpr std::size_t MAX_GROUP_DEPTH = 64;
std::vector<std::pair<std::wstring, bool>> collect_snapshot_entries(
    const std::vector<std::wstring>& components,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& members);

// The record of a deletion: every component that goes, with whether the user selected it. The selected ones come
// as collect_snapshot_entries gives them; then the list is walked from its start while it grows, and each loop
// slave (slaves(name)) not yet in it is appended, unselected, with what it holds when it is a group: a slave
// cannot live without its master, but nobody chose it.
std::vector<std::pair<std::wstring, bool>> collect_deletion_record(
    const std::vector<std::wstring>& selected,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& members,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& slaves);

} // namespace PVN
