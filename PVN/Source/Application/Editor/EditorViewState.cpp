#include "Application/Editor/EditorViewState.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <array>

namespace PVN
{

namespace
{

namespace S = PVNLib::Serialization;

// The integer parameter, or none when it is missing or of another type.
std::optional<std::int32_t> integer_of(const S::DataItem& item, const wchar_t* name)
{
    if (!item.has_parameter(name) || item.get_parameter(name).get_type() != S::TYPE_INTEGER)
        return std::nullopt;
    return item.get_parameter(name).get_integer();
}

} // namespace

bool is_valid_preview_zoom(std::int32_t zoom_factor)
{
    static constexpr std::array<std::int32_t, 10> factors = {-16, -8, -4, -2, 1, 2, 4, 8, 16, 32};
    return std::find(factors.begin(), factors.end(), zoom_factor) != factors.end();
}

EditorViewState read_editor_view_state(const S::DataItem* filter_item)
{
    EditorViewState state;
    if (filter_item == nullptr || !filter_item->has_item(L"FilterEditor"))
        return state;
    const S::DataItem& editor = filter_item->get_item(L"FilterEditor");

    if (editor.has_item(L"ThumbnailSize"))
    {
        if (const auto size = integer_of(editor.get_item(L"ThumbnailSize"), L"value"))
            state.thumbnail_size = std::clamp(*size, 0, 2);
        else
            state.problems.push_back(L"The thumbnail size has no value; medium thumbnails are shown.");
    }

    if (editor.has_item(L"Viewport"))
    {
        const S::DataItem& item = editor.get_item(L"Viewport");
        const auto zoom = integer_of(item, L"zoom_factor");
        const auto left = integer_of(item, L"left");
        const auto top = integer_of(item, L"top");
        if (!zoom || !left || !top)
            state.problems.push_back(L"The preview's stored view is incomplete; the default view is shown.");
        else if (!is_valid_preview_zoom(*zoom))
            state.problems.push_back(Zelk::Strings::format(
                L"The preview's stored zoom factor %i is not valid; the default view is shown.", *zoom));
        else
            state.viewport = EditorViewport{*zoom, *left, *top};
    }

    if (editor.has_item(L"LockPreview"))
    {
        const S::DataItem& lock = editor.get_item(L"LockPreview");
        bool locked = false;
        if (lock.has_item(L"Locked"))
        {
            const S::DataItem& value = lock.get_item(L"Locked");
            if (value.has_parameter(L"value") && value.get_parameter(L"value").get_type() == S::TYPE_BOOLEAN)
                locked = value.get_parameter(L"value").get_boolean();
        }
        if (locked)
        {
            const bool named = lock.has_item(L"LockedComponent") &&
                               lock.get_item(L"LockedComponent").has_parameter(L"name") &&
                               lock.get_item(L"LockedComponent").get_parameter(L"name").get_type() == S::TYPE_ID;
            if (named)
                state.locked_component = lock.get_item(L"LockedComponent").get_parameter(L"name").get_id();
            if (state.locked_component.empty())
                state.problems.push_back(L"The preview's locked component has no name; the preview is not locked.");
        }
    }
    return state;
}

void write_editor_view_state(S::DataItem& editor_item, const EditorViewport& viewport,
                             const std::wstring& locked_component)
{
    for (const wchar_t* name : {L"Viewport", L"LockPreview"})
        if (editor_item.has_item(name))
            editor_item.remove_unique_item(name);
    S::DataItem& view = editor_item.add_unique_item(L"Viewport");
    view.add_parameter(S::TYPE_INTEGER, L"left").set_integer(viewport.left);
    view.add_parameter(S::TYPE_INTEGER, L"top").set_integer(viewport.top);
    view.add_parameter(S::TYPE_INTEGER, L"zoom_factor").set_integer(viewport.zoom_factor);
    S::DataItem& lock = editor_item.add_unique_item(L"LockPreview");
    lock.add_unique_item(L"Locked").add_parameter(S::TYPE_BOOLEAN, L"value").set_boolean(!locked_component.empty());
    lock.add_unique_item(L"LockedComponent").add_parameter(S::TYPE_ID, L"name").set_id(locked_component);
}

} // namespace PVN
