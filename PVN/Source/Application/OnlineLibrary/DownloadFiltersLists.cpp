// The download window's two lists: the categories, the filters of the selected one, the download list edited
// from them, searching, the commands the selection allows, and the library client's data events.
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <set>

namespace PVN
{

namespace
{

constexpr std::int32_t ENTER_KEY = 13;
constexpr std::uint32_t MODIFIER_MASK = 7;
constexpr std::uint32_t LEFT_BUTTON = 1;

} // namespace

std::uint32_t DownloadFiltersForm::get_selected_category() const
{
    const int index = m_controls.categories->get_selected_index();
    return index < 0 ? UINT32_MAX : static_cast<std::uint32_t>(index);
}

LibraryListKind DownloadFiltersForm::get_shown_kind() const
{
    return m_lists.get_kind(get_selected_category());
}

PVNLib::FilterUpdateInfo& DownloadFiltersForm::get_row_entry(int row) const
{
    return **m_rows.at(static_cast<std::size_t>(row));
}

std::vector<int> DownloadFiltersForm::get_selected_rows() const
{
    return m_controls.filters->model().get_selected_indices();
}

int DownloadFiltersForm::get_focus_row() const
{
    return m_controls.filters->model().get_caret_index();
}

void DownloadFiltersForm::select_row(int row)
{
    m_controls.filters->model().set_selected_index(row);
}

// ---- Categories ----

void DownloadFiltersForm::fill_categories()
{
    Controls::ListBox& list = *m_controls.categories;
    list.begin_update();
    try
    {
        list.model().clear();
        m_family_to_category = m_lists.map_families();
        m_category_rows = m_lists.get_category_rows(is_checked(HIDE_DOWNLOADED));
        for (const LibraryListModel::CategoryRow& row : m_category_rows)
            list.add_item(row.name, row.separator);
    }
    catch (...)
    {
        list.end_update();
        throw;
    }
    list.end_update();
    if (list.get_item_count() == 0)
        Zelk::StateError(L"Unexpected empty list of categories.").raise();
    list.set_selected_index(0);
}

void DownloadFiltersForm::on_category_changed(const Controls::ControlNotificationEventArgs&)
{
    fill_filter_list();
}

void DownloadFiltersForm::refresh_category_counts()
{
    if (m_category_rows.empty())
        return;
    m_category_rows = m_lists.get_category_rows(is_checked(HIDE_DOWNLOADED));
    m_controls.categories->invalidate();
}

// ---- The filter list ----

void DownloadFiltersForm::clear_filter_list()
{
    m_controls.filters->begin_update();
    m_controls.filters->model().clear();
    m_controls.filters->end_update();
    m_rows.clear();
    m_family_to_row.clear();
}

void DownloadFiltersForm::fill_filter_list()
{
    clear_filter_list();
    const std::uint32_t category = get_selected_category();
    if (category >= m_lists.get_category_count())
    {
        update_commands();
        return;
    }
    m_storage.clear_download_queue();
    m_rows = m_lists.get_rows(category, is_checked(HIDE_DOWNLOADED));
    Controls::ListView& list = *m_controls.filters;
    list.begin_update();
    for (const PVNLib::DownloadCategory::Position& row : m_rows)
        list.model().add_item(nullptr, LibraryListModel::get_title(**row));
    list.end_update();
    if (!m_rows.empty())
    {
        sort_filter_list();
        m_controls.empty_label->set_visible(false);
        select_row(0);
    }
    else
    {
        show_selected_filter();
        m_controls.empty_label->set_text(empty_library_list_message(get_shown_kind(), m_search_message));
        m_controls.empty_label->set_visible(true);
        m_controls.empty_label->invalidate();
    }
    update_commands();
    if (category < m_category_rows.size())
        say(L"library filters listed: " + m_category_rows[category].name + L": " + std::to_wstring(m_rows.size()));
}

void DownloadFiltersForm::set_sort_order(bool popular_first)
{
    set_checked(RECENT_FIRST, !popular_first);
    set_checked(POPULAR_FIRST, popular_first);
    m_services.get_preferences().set_low_rank_sorting(popular_first);
    fill_filter_list();
}

void DownloadFiltersForm::toggle_hide_downloaded()
{
    set_checked(HIDE_DOWNLOADED, !is_checked(HIDE_DOWNLOADED));
    fill_filter_list();
}

LibrarySelectionActions DownloadFiltersForm::get_selection_actions() const
{
    if (get_selected_category() >= m_lists.get_category_count())
        return {};
    std::vector<LibrarySelectionEntry> selected;
    for (const int row : get_selected_rows())
    {
        const PVNLib::FilterUpdateInfo& entry = get_row_entry(row);
        selected.push_back({entry.get_state(), m_storage.is_in_downloads(entry)});
    }
    return get_library_selection_actions(selected);
}

void DownloadFiltersForm::update_commands()
{
    const LibrarySelectionActions actions = get_selection_actions();
    const std::uint32_t category = get_selected_category();
    if (category < m_lists.get_category_count())
    {
        for (const int row : get_selected_rows())
            m_lists.mark_viewed(get_row_entry(row));
        refresh_category_counts();
    }
    const LibraryListKind kind = get_shown_kind();
    m_controls.add_button->set_enabled(actions.can_add);
    set_enabled(ADD_TO_DOWNLOADS, actions.can_add);
    m_controls.remove_button->set_enabled(actions.can_remove);
    set_enabled(REMOVE_FROM_DOWNLOADS, actions.can_remove);
    set_enabled(ADD_REMOVE, (actions.can_add || actions.can_remove) && kind != LibraryListKind::downloads);
    set_enabled(SELECT_ALL, get_selected_rows().size() != m_rows.size());
    set_enabled(RECENT_FIRST, kind != LibraryListKind::search);
    set_enabled(POPULAR_FIRST, kind != LibraryListKind::search);
    if (m_controls.show_original->is_checked())
        set_show_original(false);
    map_family_rows();
}

void DownloadFiltersForm::map_family_rows()
{
    m_family_to_row.clear();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        m_family_to_row[(*m_rows[row])->get_family_id()] = static_cast<std::uint32_t>(row);
}

// The rows sorted again in the category's order: a tile whose entry moved shows it in its new row, and the
// selection stays with its entries.
void DownloadFiltersForm::sort_filter_list()
{
    const std::uint32_t category = get_selected_category();
    if (category >= m_lists.get_category_count())
        return;
    std::vector<PVNLib::DownloadCategory::Position> sorted = m_rows;
    m_lists.sort_rows(category, sorted, is_checked(POPULAR_FIRST));
    if (sorted == m_rows)
        return;
    std::set<const PVNLib::FilterUpdateInfo*> selected;
    for (const int row : get_selected_rows())
        selected.insert(&get_row_entry(row));
    m_rows = std::move(sorted);
    auto& model = m_controls.filters->model();
    std::vector<int> rows;
    m_controls.filters->begin_update();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
    {
        const PVNLib::FilterUpdateInfo& entry = **m_rows[row];
        model.set_item(static_cast<int>(row), nullptr, LibraryListModel::get_title(entry));
        if (selected.count(&entry) != 0)
            rows.push_back(static_cast<int>(row));
    }
    model.set_selected_indices(rows);
    m_controls.filters->end_update();
    map_family_rows();
}

void DownloadFiltersForm::update_download_button()
{
    refresh_category_counts();
    const bool any = m_storage.get_downloads_count() > 0;
    m_controls.download_button->set_enabled(any);
    set_enabled(DOWNLOAD, any);
}

// ---- The download list ----

void DownloadFiltersForm::add_to_downloads()
{
    if (get_selected_category() >= m_lists.get_category_count())
        return;
    for (const int row : get_selected_rows())
    {
        m_storage.add_to_downloads(get_row_entry(row));
        update_download_button();
        m_controls.filters->set_focus();
    }
    m_controls.filters->invalidate();
    update_commands();
    sort_filter_list();
}

void DownloadFiltersForm::remove_from_downloads()
{
    const int focus = get_focus_row();
    for (const int row : get_selected_rows())
    {
        m_storage.remove_from_downloads(get_row_entry(row));
        update_download_button();
        m_controls.filters->set_focus();
    }
    if (get_shown_kind() == LibraryListKind::downloads)
    {
        fill_filter_list();
        if (const auto row = row_after_removal(focus, static_cast<std::uint32_t>(m_rows.size())))
            select_row(static_cast<int>(*row));
        return;
    }
    m_controls.filters->invalidate();
    update_commands();
}

void DownloadFiltersForm::toggle_download()
{
    if (get_shown_kind() == LibraryListKind::downloads)
        return;
    if (m_controls.add_button->is_enabled())
        add_to_downloads();
    else if (m_controls.remove_button->is_enabled())
        remove_from_downloads();
}

void DownloadFiltersForm::toggle_download_of_row(const Controls::MouseEventArgs& arguments)
{
    const std::vector<int> rows = get_selected_rows();
    if (arguments.event.button != LEFT_BUTTON || rows.size() != 1 || get_shown_kind() == LibraryListKind::downloads)
        return;
    PVNLib::FilterUpdateInfo& entry = get_row_entry(rows.front());
    if (m_storage.is_in_downloads(entry))
        m_storage.remove_from_downloads(entry);
    else
        m_storage.add_to_downloads(entry);
    update_download_button();
    m_controls.filters->invalidate();
    update_commands();
}

void DownloadFiltersForm::on_filter_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key == ENTER_KEY && (arguments.event.modifiers & MODIFIER_MASK) == 0)
    {
        arguments.event.propagate = false;
        toggle_download();
    }
}

void DownloadFiltersForm::select_all()
{
    m_controls.filters->model().select_all();
    if (m_form->get_focused_control(false) != m_controls.filters)
        m_controls.filters->set_focus();
}

void DownloadFiltersForm::on_filter_selection_changed(const Controls::ControlNotificationEventArgs&)
{
    // Show Original turned off by the commands and the newly selected filter reach the preview as one update.
    Controls::FilterPreview& preview = *m_preview.preview;
    preview.begin_update();
    try
    {
        update_commands();
        show_selected_filter();
    }
    catch (...)
    {
        preview.end_update();
        throw;
    }
    preview.end_update();
}

// ---- Searching ----

void DownloadFiltersForm::find_filters()
{
    const std::wstring text = m_controls.search_box->get_text();
    if (text.empty())
        return;
    m_search_message = library_search_message(text);
    if (get_shown_kind() == LibraryListKind::search)
        clear_filter_list();
    const int focus = get_focus_row();
    bool found = false;
    {
        ConnectServerForm connection(m_form.get(), m_environment, m_storage, &m_resources);
        Zelk::ReleaseGuard guard(connection);
        found = connection.search_filters(text);
        guard.release();
    }
    if (found)
    {
        const int search = static_cast<int>(m_lists.get_category_count() - 3 + 1);
        // Selecting "Search" fills the list; when it is selected already, the list is filled anew here.
        if (m_controls.categories->get_selected_index() == search)
            fill_filter_list();
        else
            m_controls.categories->set_selected_index(search);
        if (!m_rows.empty())
            m_controls.filters->set_focus();
        return;
    }
    fill_filter_list();
    if (focus >= 0 && static_cast<std::size_t>(focus) < m_rows.size() &&
        !m_controls.filters->model().is_selected(focus))
        select_row(focus);
    try_process_open_requests();
}

// ---- The library client's data events ----

void DownloadFiltersForm::on_filter_data_ready(const PVNLib::FilterDataReadyEventArgs& arguments)
{
    if (!m_running)
        return;
    const std::int32_t status = arguments.m_result.m_status;
    if (status == PVNLib::DownloadResult::STATUS_TCP_ERROR || status == PVNLib::DownloadResult::STATUS_ERROR)
    {
        // The window's downloads end with the failure: a request started after it would fail the same way and
        // tell its failure again, or close the window's next run with it.
        m_storage.clear_download_queue();
        show_message(status == PVNLib::DownloadResult::STATUS_TCP_ERROR
                         ? PVNLib::DownloadStorage::get_connection_error_text()
                         : arguments.m_result.m_message,
                     MESSAGE_ICON_CAUTION);
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
        return;
    }
    if (status != PVNLib::DownloadResult::STATUS_OK)
        return;
    if (arguments.m_data_kind == PVNLib::FilterDataReadyEventArgs::DATA_PREVIEW)
        m_controls.filters->invalidate();
    else if (arguments.m_data_kind == PVNLib::FilterDataReadyEventArgs::DATA_XML)
    {
        const int focus = get_focus_row();
        if (focus >= 0 && static_cast<std::size_t>(focus) < m_rows.size() &&
            *m_rows[static_cast<std::size_t>(focus)] == *arguments.m_filter)
            show_selected_filter();
    }
}

} // namespace PVN
