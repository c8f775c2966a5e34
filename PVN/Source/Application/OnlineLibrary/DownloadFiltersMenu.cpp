// The filter list's context menu of the download window: add the selection to the download list or take it
// out, opened at the mouse or, from the keyboard, over the row the user works on.
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Menu.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ADD_ITEM = 1;
constexpr std::uint32_t REMOVE_ITEM = 2;
// The thumbnail's middle inside a tile: its margin and half its side.
constexpr double THUMBNAIL_MIDDLE = 12 + 64;

} // namespace

Zelk::NativePoint DownloadFiltersForm::get_context_menu_point() const
{
    const Controls::ListView& list = *m_controls.filters;
    const Controls::ListViewModel& model = list.model();
    const Controls::ControlRect client = list.get_client_rect();
    const auto middle_of = [&](int row) {
        const Zelk::NativePoint tile = model.get_item_position(row);
        return Zelk::NativePoint{tile.x + model.get_item_width() / 2, tile.y + model.get_item_height() / 2};
    };
    const std::vector<int> selected = get_selected_rows();
    if (selected.empty())
        return {client.width() / 2, client.height() / 2};
    const int focus = get_focus_row();
    if (focus >= 0 && model.is_item_visible(focus))
        return middle_of(focus);
    for (const int row : selected)
        if (model.is_item_visible(row))
            return middle_of(row);
    for (int row = 0; row < model.get_item_count(); ++row)
        if (model.is_item_visible(row))
        {
            const Zelk::NativePoint tile = model.get_item_position(row);
            return {tile.x + THUMBNAIL_MIDDLE, tile.y + THUMBNAIL_MIDDLE};
        }
    return {client.width() / 2, client.height() / 2};
}

void DownloadFiltersForm::show_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    if (get_focus_row() < 0)
        return;
    Zelk::NativePoint at = arguments.point;
    if (at.x == -1 && at.y == -1)
        at = m_controls.filters->client_to_screen(get_context_menu_point());
    const LibrarySelectionActions actions = get_selection_actions();
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        menu.add_item(L"Add to Downloads", ADD_ITEM)->set_enabled(actions.can_add);
        menu.add_item(L"Remove from Downloads", REMOVE_ITEM)->set_enabled(actions.can_remove);
        if (const Controls::MenuItem* picked = menu.popup(at.x, at.y))
            chosen = picked->get_identifier();
    }
    if (chosen == ADD_ITEM)
        add_to_downloads();
    else if (chosen == REMOVE_ITEM)
        remove_from_downloads();
}

} // namespace PVN
