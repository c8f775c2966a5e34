#include "Application/Editor/EditorViewState.h"

#include "PVNLib/Core/Serialization.h"

#include <algorithm>

namespace PVN
{

namespace S = PVNLib::Serialization;

EditorViewState read_editor_view_state(const S::DataItem* filter_item)
{
    EditorViewState state;
    if (filter_item == nullptr || !filter_item->has_item(L"FilterEditor"))
        return state;
    const S::DataItem& editor = filter_item->get_item(L"FilterEditor");

    // A child that is there must hold the parameters the editor reads: the item's own failure names the one
    // that is missing.
    if (editor.has_item(L"ThumbnailSize"))
        state.thumbnail_size =
            std::clamp(editor.get_item(L"ThumbnailSize").get_parameter(L"value").get_integer(), 0, 2);

    if (editor.has_item(L"Viewport"))
    {
        const S::DataItem& item = editor.get_item(L"Viewport");
        EditorViewport viewport;
        viewport.zoom_factor = item.get_parameter(L"zoom_factor").get_integer();
        viewport.left = item.get_parameter(L"left").get_integer();
        viewport.top = item.get_parameter(L"top").get_integer();
        state.viewport = viewport;
    }

    if (editor.has_item(L"LockPreview"))
    {
        const S::DataItem& lock = editor.get_item(L"LockPreview");
        if (lock.has_item(L"Locked") && lock.get_item(L"Locked").get_parameter(L"value").get_boolean() &&
            lock.has_item(L"LockedComponent"))
            state.locked_component = lock.get_item(L"LockedComponent").get_parameter(L"name").get_id();
    }
    return state;
}

void write_editor_view_state(S::DataItem& editor_item, const EditorViewport& viewport, bool locked,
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
    lock.add_unique_item(L"Locked").add_parameter(S::TYPE_BOOLEAN, L"value").set_boolean(locked);
    lock.add_unique_item(L"LockedComponent").add_parameter(S::TYPE_ID, L"name").set_id(locked_component);
}

} // namespace PVN
