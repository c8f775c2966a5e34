#include "Application/Panels/EditorMapImageMenu.h"

#include "Application/Documents/Model/XProject.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/MappableControl.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <list>
#include <map>

namespace PVN
{

namespace
{

using Zelk::Strings::format;

constexpr std::size_t RECENT_LIMIT = 9;

// The position of a built-in id in the list of its own variant, or the list's size.
std::size_t built_in_position(const std::wstring& id, const std::vector<StandardImageListEntry>& list)
{
    std::size_t position = 0;
    while (position < list.size() && list[position].id != id)
        ++position;
    return position;
}

} // namespace

std::vector<std::wstring> EditorMapImageMenu::recent_labels(
    const std::vector<std::wstring>& recent, const std::function<std::wstring(const std::wstring&)>& shorten)
{
    std::map<std::wstring, std::uint32_t> counts;
    for (const std::wstring& path : recent)
        ++counts[Zelk::Strings::to_lower(Zelk::IO::get_file_name(path))];
    std::vector<std::wstring> labels;
    for (const std::wstring& path : recent)
    {
        if (labels.size() == RECENT_LIMIT)
            break;
        const std::wstring name = Zelk::IO::get_file_name(path);
        const std::wstring shown = counts[Zelk::Strings::to_lower(name)] <= 1 ? name : shorten ? shorten(path) : path;
        labels.push_back(format(L"%u %ls", static_cast<unsigned>(labels.size() + 1), shown.c_str()));
    }
    return labels;
}

bool EditorMapImageMenu::transparent(const State& state)
{
    if (!state.image_id.empty() && is_standard_image(state.image_id))
        return !is_opaque_standard_image(state.image_id);
    return state.use_transparency;
}

EditorMapImageMenu::State EditorMapImageMenu::state_of(const Controls::MappableControl& map, bool project,
                                                       bool use_transparency, const std::list<std::wstring>& recent,
                                                       const XProject* open_project)
{
    State state;
    state.project = project;
    if (map.has_image())
        state.image_id = map.get_image_name();
    state.use_transparency = use_transparency;
    state.recent.assign(recent.begin(), recent.end());
    if (project)
        if (const XProject* open = open_project)
            for (const auto& image : open->get_images())
                state.project_images.push_back(
                    {image->get_display_name(), image->get_width(), image->get_height(), image->get_image_id()});
    return state;
}

std::vector<EditorMapImageMenu::Row> EditorMapImageMenu::rows(const State& state)
{
    const bool own = !state.project;
    const bool has_image = !state.image_id.empty();
    std::vector<Row> rows;
    rows.push_back({LOAD_IMAGE, L"Load Image", 0, true, false, false, false, true});
    rows.push_back({OPEN, L"Open...", LOAD_IMAGE, own});
    rows.push_back(
        {RECENT_IMAGES, L"Recent Images", LOAD_IMAGE, own && !state.recent.empty(), false, false, false, true});
    if (state.recent.empty())
        rows.push_back({RECENT_BASE + 10, L"Empty", RECENT_IMAGES, false});
    else
    {
        std::uint32_t number = 0;
        for (const std::wstring& label : recent_labels(state.recent, state.shorten_path))
            rows.push_back({RECENT_BASE + ++number, label, RECENT_IMAGES});
    }
    rows.push_back({PROJECT_IMAGES, L"Project Images", LOAD_IMAGE, state.project, false, false, false, true});
    if (state.project)
        for (std::size_t index = 0; index < state.project_images.size(); ++index)
        {
            const ProjectImage& image = state.project_images[index];
            rows.push_back({PROJECT_FIRST + static_cast<std::uint32_t>(index),
                            format(L"%ls - %u x %u px", image.name.c_str(), image.width, image.height),
                            PROJECT_IMAGES});
        }
    rows.push_back({BUILT_IN_PREVIEWS, L"Built-In Previews", LOAD_IMAGE, own, false, false, false, true});
    // The control's built-in image is checked in the list of its own variant.
    std::size_t checked = SIZE_MAX;
    if (has_image && is_standard_image(state.image_id))
        checked = built_in_position(state.image_id, is_opaque_standard_image(state.image_id)
                                                        ? get_opaque_standard_image_list()
                                                        : get_transparent_standard_image_list());
    const std::vector<StandardImageListEntry>& opaque = get_opaque_standard_image_list();
    for (std::size_t index = 0; index < opaque.size(); ++index)
        rows.push_back({BUILT_IN_FIRST + static_cast<std::uint32_t>(index), opaque[index].display_name,
                        BUILT_IN_PREVIEWS, true, index == checked, true});
    rows.push_back({USE_TRANSPARENCY, L"Use Transparency", BUILT_IN_PREVIEWS, true, transparent(state), false, true});
    rows.push_back({RELOAD, L"Reload Image", 0, own && has_image, false, false, true});
    rows.push_back({UNLOAD, L"Unload Image", 0, has_image});
    rows.push_back({PLACEMENT, L"Placement...", 0, has_image, false, false, true});
    return rows;
}

EditorMapImageMenu::Choice EditorMapImageMenu::resolve(std::uint32_t id, const State& state)
{
    Choice choice;
    switch (id)
    {
    case OPEN:
        choice.action = Action::OPEN_FILE;
        return choice;
    case RELOAD:
        choice.action = Action::RELOAD;
        choice.image = state.image_id;
        return choice;
    case UNLOAD:
        choice.action = Action::UNLOAD;
        choice.use_transparency = transparent(state);
        return choice;
    case PLACEMENT:
        choice.action = Action::PLACEMENT;
        return choice;
    case USE_TRANSPARENCY:
        if (!state.image_id.empty() && is_standard_image(state.image_id))
        {
            const auto& counterparts = get_standard_image_counterparts();
            const auto found = counterparts.find(state.image_id);
            if (found == counterparts.end())
                throw Zelk::LogicError(format(L"Invalid standard image id = %ls", state.image_id.c_str()));
            choice.action = Action::LOAD;
            choice.image = found->second;
        }
        else
            choice.action = Action::FLIP_TRANSPARENCY;
        return choice;
    default:
        break;
    }
    if (id > RECENT_BASE && id <= RECENT_BASE + 10)
    {
        const std::uint32_t index = id - RECENT_BASE - 1;
        if (index >= state.recent.size() || index >= RECENT_LIMIT)
            throw Zelk::StateError(format(L"Invalid recent image menu item index = %d", static_cast<int>(id)));
        choice.action = Action::LOAD;
        choice.image = state.recent[index];
        choice.from_recent = true;
        return choice;
    }
    if (id >= PROJECT_FIRST)
    {
        const std::uint32_t index = id - PROJECT_FIRST;
        if (index >= state.project_images.size())
            throw Zelk::ArgumentError(format(L"Invalid project image menu item index = %d", static_cast<int>(id)));
        choice.action = Action::LOAD;
        choice.image = format(L"%u", state.project_images[index].id);
        choice.project_changed = true;
        return choice;
    }
    if (id >= BUILT_IN_FIRST)
    {
        const std::uint32_t index = id - BUILT_IN_FIRST;
        const std::vector<StandardImageListEntry>& list =
            transparent(state) ? get_transparent_standard_image_list() : get_opaque_standard_image_list();
        if (index >= list.size())
            throw Zelk::LogicError(format(L"Invalid standard image menu item index = %d", static_cast<int>(id)));
        choice.action = Action::LOAD;
        choice.image = list[index].id;
        return choice;
    }
    // The submenu rows themselves choose nothing.
    return choice;
}

void EditorMapImageMenu::carry_out(const Choice& choice, Controls::MappableControl& map, bool& use_transparency,
                                   const Steps& steps)
{
    switch (choice.action)
    {
    case Action::NONE:
        return;
    case Action::OPEN_FILE:
        steps.open_file();
        return;
    case Action::RELOAD:
        steps.load(choice.image, true, false);
        return;
    case Action::UNLOAD:
        map.clear_image();
        use_transparency = choice.use_transparency;
        if (steps.unloaded)
            steps.unloaded();
        return;
    case Action::PLACEMENT:
        steps.placement();
        return;
    case Action::FLIP_TRANSPARENCY:
        use_transparency = !use_transparency;
        return;
    case Action::LOAD:
        steps.load(choice.image, false, choice.from_recent);
        if (choice.project_changed)
            steps.project_changed();
        return;
    }
}

void EditorMapImageMenu::fill_menu(Controls::Menu& menu, const std::vector<Row>& rows)
{
    std::map<std::uint32_t, Controls::Menu*> submenus{{0, &menu}};
    for (const Row& row : rows)
    {
        Controls::Menu& parent = *submenus.at(row.parent);
        if (row.separator_before)
            parent.add_separator();
        Controls::MenuItem* item = parent.add_item(row.caption, L"", row.id, row.radio, row.radio ? 1 : 0);
        item->set_enabled(row.enabled);
        if (row.checked)
            item->set_checked(true);
        if (row.submenu)
            submenus[row.id] = item;
    }
}

} // namespace PVN
