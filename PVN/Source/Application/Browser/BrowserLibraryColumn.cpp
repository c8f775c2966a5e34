// The main window's library column: the category tree, the filter list with its rows, the history and the keys
// they share.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryImages.h"
#include "Application/Browser/CategoryTreeRow.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/ListRowColors.h"
#include "Application/Browser/Logic/LibrarySplit.h"
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/ListBoxVisibleItems.h"
#include "Application/Services/CategoryTree.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/CommandTable.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Splitter.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

namespace
{

// The text of an empty list: its inset from the list's edges, its system colour, and its layout (one centred
// line, or the project's two lines wrapped and centred).
constexpr double EMPTY_TEXT_INSET = 3;
constexpr std::uint32_t EMPTY_TEXT_COLOUR = 1003;
constexpr std::uint32_t EMPTY_TEXT_LINE_FLAGS =
    Controls::TF_CENTER | Controls::TF_SINGLE_LINE | Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;
constexpr std::uint32_t EMPTY_TEXT_WRAPPED_FLAGS =
    Controls::TF_CENTER | Controls::TF_WORD_WRAP | Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;
// Importing, the Close button's row under the tree: its margin, its height and the gap above it.
constexpr double IMPORT_BUTTON_ROW = 11 + 25 + 8;

} // namespace

BrowserLibraryColumn::BrowserLibraryColumn(BrowserWindow& window, LibraryNavigation& navigation,
                                           LibraryTreeCommands& commands, PreviewTabs& tabs)
    : m_window(window), m_navigation(navigation), m_commands(commands), m_tabs(tabs)
{
}

BrowserLibraryColumn::~BrowserLibraryColumn() = default;

PVNLib::FilterSearch::FilterSearchIndexer* BrowserLibraryColumn::get_search() const
{
    return m_window.application().get_filter_search();
}

LibraryColumn::ScrollPositions BrowserLibraryColumn::get_scroll_positions() const
{
    return {.tree = category_tree->get_scroll_position(Controls::SCROLL_VERTICAL),
            .list = filter_list->get_scroll_position(Controls::SCROLL_VERTICAL)};
}

void BrowserLibraryColumn::set_scroll_positions(const ScrollPositions& positions)
{
    category_tree->set_scroll_position(Controls::SCROLL_VERTICAL, positions.tree);
    filter_list->set_scroll_position(Controls::SCROLL_VERTICAL, positions.list);
}

bool BrowserLibraryColumn::lists_category(const PVNLib::FilterCategory* category) const
{
    return find_category_entry(*category_tree, category) != nullptr;
}

void FilterBrowserForm::build_library_column()
{
    m_library.library_panel = make_panel(m_library.library_column, {0, 0, COLUMN_WIDTH, PANEL_HEIGHT}, L | T | R | B);
    const std::wstring resources = m_services.get_resource_path(L"");
    m_library.back_button =
        make_image_button(m_library.library_panel, resources, L"BackButton", L"Back", {9, 7, 34, 32}, L | T, 3);
    m_library.back_button->set_enabled(false);
    m_library.back_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_back));
    m_library.forward_button =
        make_image_button(m_library.library_panel, resources, L"ForwardButton", L"Forward", {35, 7, 60, 32}, L | T, 4);
    m_library.forward_button->set_enabled(false);
    m_library.forward_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_forward));
    m_library.search_panel = make_panel(m_library.library_panel, {68, 9, 363, 30}, L | T | R);
    Controls::EditOptions options;
    m_library.search_edit = place(new Controls::Edit(m_library.search_panel, options), {0, 0, 295, 21}, L | T | R | B);
    m_library.search_edit->set_max_length(128);
    m_library.search_edit->set_text(SEARCH_PLACEHOLDER);
    m_library.search_edit->set_focus_order(8);
    m_library.search_edit->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_search_text_changed));
    m_library.search_edit->key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_search_key_down));
    m_library.search_edit->focus_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_search_focus_changed));

    const double filters_bottom = PANEL_HEIGHT - SIDE_TABS_HEIGHT - SPACING;
    // A taller window gives its height to the side tabs; a shorter one takes it from the filters area once the side
    // tabs are down to the height they are kept at, down to the area's least height, and a taller one again gives it
    // back to the area first (on_layout_changed).
    m_library.filters_area =
        make_panel(m_library.library_panel, {0, LibrarySplit::FILTERS_TOP, COLUMN_WIDTH, filters_bottom}, L | T | R);
    m_library.filters_area->set_size_limits(200, LibrarySplit::FILTERS_LEAST, 0, 0);
    m_side.side_tabs_splitter = place(new Controls::Splitter(m_library.library_panel, Controls::SPLITTER_HORIZONTAL, 0),
                                      {0, filters_bottom, COLUMN_WIDTH, filters_bottom + SPACING}, L | T | R);
    m_side.side_tabs_panel = make_panel(
        m_library.library_panel, {0, PANEL_HEIGHT - SIDE_TABS_HEIGHT, COLUMN_WIDTH, PANEL_HEIGHT}, L | T | R | B);
    m_side.side_tabs_panel->set_size_limits(0, LibrarySplit::SIDE_LEAST, 0, 0);
    m_side.given_top = PANEL_HEIGHT - SIDE_TABS_HEIGHT;
    m_side.side_tabs_splitter->bind_control(m_library.filters_area);
    m_side.side_tabs_splitter->bind_control(m_side.side_tabs_panel);
    build_category_tree_panel(false);
    const double area_height = filters_bottom - 39;
    const double list_left = 9 + TREE_WIDTH + SPACING;
    m_library.tree_splitter = place(new Controls::Splitter(m_library.filters_area, Controls::SPLITTER_VERTICAL, 1),
                                    {9 + TREE_WIDTH, 0, list_left, area_height}, L | T | B);
    m_library.filter_list_panel =
        make_panel(m_library.filters_area, {list_left, 0, COLUMN_WIDTH - 9, area_height}, L | T | R | B);
    m_library.tree_splitter->bind_control(m_library.tree_panel);
    m_library.tree_splitter->bind_control(m_library.filter_list_panel);
    m_library.filter_list_frame =
        make_panel(m_library.filter_list_panel, {0, 0, COLUMN_WIDTH - 9 - list_left, area_height}, L | T | R | B,
                   Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect list_client = m_library.filter_list_frame->get_client_rect();
    m_library.filter_list = place(new Controls::ListBox(m_library.filter_list_frame, 1, false),
                                  {0, 0, list_client.width(), list_client.height()}, L | T | R | B);
    m_library.filter_list->set_focus_order(10);
    m_library.filter_list->model().set_line_height(LIST_ROW_HEIGHT);
    m_library.filter_list->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_filter_list_selection_changed));
    m_library.filter_list->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_filter_list_draw_item));
    m_library.filter_list->m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_filter_list_key_down));
    m_library.filter_list->m_item_double_click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_filter_list_double_click));
    m_library.filter_list->m_scroll_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_filter_list_scrolled));
    m_library.filter_rename_edit = m_library.make_rename_edit(m_library.filter_list, false);

    build_side_tabs();
}

void FilterBrowserForm::build_category_tree_panel(bool import_layout)
{
    // The tree goes with its rename edit, then its frame, then its panel.
    const auto release = [](auto*& control) {
        if (control == nullptr)
            return;
        Controls::Control* parent = control->get_parent();
        control->release();
        if (parent != nullptr)
            parent->remove_child(control);
        delete control;
        control = nullptr;
    };
    m_library.tree_rename_edit = nullptr;
    release(m_library.category_tree);
    release(m_library.tree_frame);
    release(m_library.tree_panel);

    const double area_height = m_library.filters_area->get_bounds().bottom - 39;
    // Importing, the Close button takes the bottom row under the tree.
    const double frame_height = import_layout ? area_height - IMPORT_BUTTON_ROW : area_height;
    m_library.tree_panel = make_panel(m_library.filters_area, {9, 0, 9 + TREE_WIDTH, area_height}, L | T | B);
    m_library.tree_frame =
        make_panel(m_library.tree_panel, {0, 0, TREE_WIDTH, frame_height}, L | T | R | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect tree_client = m_library.tree_frame->get_client_rect();
    // Measured rows: each entry's height is asked of the measure handler as it is added.
    m_library.category_tree = place(new Controls::TreeView(m_library.tree_frame, Controls::TreeModel::STYLE_MEASURED),
                                    {0, 0, tree_client.width(), tree_client.height()}, L | T | R | B);
    m_library.category_tree->model().set_line_height(TREE_ROW_HEIGHT);
    m_library.category_tree->m_measure_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_measure_item));
    m_library.category_tree->set_tooltip_provider(
        [this](const Zelk::NativePoint& point) { return get_tree_tooltip(point); });
    m_library.category_tree->m_selection_changing_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_selection_changing));
    m_library.category_tree->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_selection_changed));
    m_library.category_tree->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_draw_item));
    m_library.category_tree->m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_key_down));
    m_library.category_tree->m_key_up_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_key_up));
    m_library.category_tree->m_expand_state_change_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_expand_changed));
    m_library.category_tree->m_scroll_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_tree_scrolled));
    m_library.tree_rename_edit = m_library.make_rename_edit(m_library.category_tree, true);

    release(m_side.side_tabs_label);
    m_side.side_tabs_label = make_label(
        m_side.side_tabs_panel, L"There are no filters to display.\nClick 'Download More Filters' or 'Filter Editor'.",
        {10, 15, COLUMN_WIDTH - 10, 60}, L | T | R, true);
    m_side.side_tabs_label->set_alignment(1);
    m_side.side_tabs_label->set_visible(m_visual->get_filter_storage().is_empty());
}

void FilterBrowserForm::rebuild_category_tree()
{
    m_library.cut_tree_entries.clear();
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    m_library.category_tree->model().begin_update();
    m_library.filter_list->begin_update();
    try
    {
        m_library.category_tree->model().clear();
        std::vector<PVNLib::FilterCategoryRoot*> roots;
        storage.get_roots(roots);
        // The roots of the storage's view mode ("Library Filters" only while it holds anything), each but the first
        // top-level one with the gap above it.
        for (std::size_t index = 0; index < roots.size(); ++index)
        {
            PVNLib::FilterCategory* root = roots[index];
            Controls::TreeView::Item* item = m_library.category_tree->model().add_item_with_data(
                root->get_name(), nullptr, root->is_expanded(0), root, false, index != 0 && root->is_top_level());
            fill_category_tree(*m_library.category_tree, item, *root);
        }
    }
    catch (...)
    {
        m_library.filter_list->end_update();
        m_library.category_tree->model().end_update();
        throw;
    }
    m_library.filter_list->end_update();
    m_library.category_tree->model().end_update();
}

bool FilterBrowserForm::select_category(const PVNLib::FilterCategory* category, bool by_user)
{
    Controls::TreeView::Item* item = find_category_entry(*m_library.category_tree, category);
    if (item == nullptr)
        return false;
    for (Controls::TreeView::Item* parent = item->parent; parent != nullptr; parent = parent->parent)
        m_library.category_tree->model().expand(parent);
    const bool changed = m_library.category_tree->model().get_selected_item() != item;
    // A choice the window makes is not the user's: the first show's return to the stored category tells them apart.
    const int choosing = by_user ? 0 : 1;
    m_library.choosing_category += choosing;
    try
    {
        m_library.category_tree->model().select_item(item);
    }
    catch (...)
    {
        m_library.choosing_category -= choosing;
        throw;
    }
    m_library.choosing_category -= choosing;
    m_library.category_tree->model().ensure_visible(item);
    // The selection handler fills the list; a category selected already is filled again the same way.
    if (!changed)
    {
        if (category->get_items_count(false) > 0)
            fill_filter_list(m_visual->get_filter_storage().get_position(category));
        else
            m_library.filter_list->model().clear();
    }
    return true;
}

bool FilterBrowserForm::select_category_showing(const PVNLib::FilterCategory* category,
                                                PVNLib::FilterCategoryItem* item)
{
    bool selected = false;
    m_library.quietly([&] {
        selected = select_category(category);
        if (!selected)
            return;
        Controls::ListBox& list = *m_library.filter_list;
        int row = -1;
        for (int index = 0; item != nullptr && index < list.get_item_count() && row < 0; ++index)
            if (list.model().get_item_data(index) == static_cast<void*>(item))
                row = index;
        list.set_selected_index(row);
    });
    update_selection_state();
    return selected;
}

PVNLib::FilterCategory* FilterBrowserForm::get_first_start_category() const
{
    // The first category of the library that holds filters, else the first root.
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    std::vector<PVNLib::FilterCategory*> pending;
    if (storage.get_library_root() != nullptr)
        pending.push_back(storage.get_library_root());
    while (!pending.empty())
    {
        PVNLib::FilterCategory* category = pending.front();
        pending.erase(pending.begin());
        if (!category->get_filters().empty())
            return category;
        const auto& children = category->get_subcategories();
        pending.insert(pending.begin(), children.begin(), children.end());
    }
    std::vector<PVNLib::FilterCategoryRoot*> roots;
    storage.get_roots(roots);
    return roots.empty() ? nullptr : static_cast<PVNLib::FilterCategory*>(roots.front());
}

PVNLib::FilterCategory* FilterBrowserForm::get_current_category() const
{
    Controls::TreeView::Item* item = m_library.category_tree->model().get_selected_item();
    return item != nullptr ? static_cast<PVNLib::FilterCategory*>(item->data) : nullptr;
}

std::wstring FilterBrowserForm::get_empty_list_text(const PVNLib::FilterCategory* category, bool no_project_filters)
{
    if (category == nullptr)
        return L"";
    switch (category->get_type())
    {
    case PVNLib::CATEGORY_LIBRARY:
    case PVNLib::CATEGORY_USER:
    case PVNLib::CATEGORY_USER_STORAGE:
    case PVNLib::CATEGORY_SHORTCUTS:
        return L"This folder is empty.";
    case PVNLib::CATEGORY_SEARCH_RESULT:
        return L"No results.";
    case PVNLib::CATEGORY_SEARCH_ROOT:
        return L"Enter your search term.";
    case PVNLib::CATEGORY_RECENT:
        return L"No entries.";
    case PVNLib::CATEGORY_PROJECT:
    case PVNLib::CATEGORY_PROJECT_ROOT:
        return no_project_filters ? L"This project has no filters yet.\r\nImport an existing filter, or create a new "
                                    L"filter in a project folder."
                                  : L"This folder is empty.";
    default:
        return L"";
    }
}

void FilterBrowserForm::fill_filter_list(PVNLib::FilterCategoryItem* select)
{
    PVNLib::FilterCategory* category = get_current_category();
    int selected = -1;
    m_library.filling_list = true;
    m_library.filter_list->begin_update();
    try
    {
        m_library.filter_list->model().clear();
        if (category != nullptr)
        {
            update_submit_command(*category);
            for (PVNLib::FilterCategory* subcategory : category->get_subcategories())
                m_library.filter_list->add_item_with_data(subcategory->get_name(), subcategory);
            for (PVNLib::FilterInfo* filter : category->get_filters())
                m_library.filter_list->add_item_with_data(filter->get_name(), filter);
            if (select != nullptr)
                for (int index = 0; index < m_library.filter_list->get_item_count(); ++index)
                    if (m_library.filter_list->model().get_item_data(index) == static_cast<void*>(select))
                    {
                        selected = index;
                        break;
                    }
        }
    }
    catch (...)
    {
        m_library.filter_list->end_update();
        m_library.filling_list = false;
        throw;
    }
    m_library.filter_list->end_update();
    m_library.filling_list = false;
    // The row is selected once the list is whole: its selection shows the filter (unless the caller keeps it quiet).
    if (selected >= 0)
        m_library.filter_list->set_selected_index(selected);
}

void FilterBrowserForm::select_filter_in_list(PVNLib::FilterInfo* filter)
{
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr || filter == nullptr)
        return;
    // The list holds the category's items in its order: the item's index is its row.
    const std::uint32_t count = category->get_items_count(false);
    for (std::uint32_t index = 0; index < count; ++index)
        if (category->get_item(index) == filter)
        {
            m_library.filter_list->set_selected_index(static_cast<int>(index));
            m_visual->get_filter_storage().set_position(category, filter);
            return;
        }
}

void FilterBrowserForm::update_submit_command(const PVNLib::FilterCategory& category)
{
    Controls::MenuItem* submit = Controls::CommandTable<FilterBrowserForm>::find_item(
        m_form->get_main_menu(), BrowserMenuIds::SUBMIT_TO_LIBRARY);
    if (submit == nullptr)
        return;
    // The user's own filters in "Custom Filters" are the ones offered; with the rows just removed the item goes off
    // until the selection's own update turns it on again.
    const PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    const PVNLib::FilterCategory* custom = storage.get_user_root();
    const bool in_custom = custom != nullptr && (&category == custom || custom->contains(&category, true));
    submit->set_enabled(!storage.is_empty() && in_custom && has_current_item() &&
                        dynamic_cast<PVNLib::FilterInfo*>(get_current_item()) != nullptr);
}

bool FilterBrowserForm::has_current_item() const
{
    const PVNLib::FilterCategory* category = get_current_category();
    const std::vector<int> marked = m_library.filter_list->model().get_marked_indices();
    return category != nullptr && marked.size() == 1 && marked.front() >= 0 &&
           static_cast<std::uint32_t>(marked.front()) < category->get_items_count(false);
}

PVNLib::FilterCategoryItem* FilterBrowserForm::get_current_item() const
{
    const std::vector<int> marked = m_library.filter_list->model().get_marked_indices();
    if (marked.size() != 1)
        throw Zelk::StateError(L"Could not get current filter info. Selection must have only 1 item.");
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        throw Zelk::StateError(L"Could not get current filter info.");
    const std::uint32_t count = category->get_items_count(false);
    if (count == 0)
        return m_documents.active != nullptr ? m_documents.active->get_filter() : nullptr;
    if (marked.front() < 0 || static_cast<std::uint32_t>(marked.front()) >= count)
        throw Zelk::StateError(L"Could not get current filter info.");
    return category->get_item(static_cast<std::uint32_t>(marked.front()));
}

void BrowserLibraryColumn::on_tree_expand_changed(const Controls::TreeView::ExpandStateChangeEventArgs& arguments)
{
    m_window.count_handled_event();
    if (auto* category =
            static_cast<PVNLib::FilterCategory*>(arguments.item != nullptr ? arguments.item->data : nullptr))
        category->set_expanded(arguments.expanded, 0);
}

void BrowserLibraryColumn::on_tree_selection_changing(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        if (m_navigation.get_current_category() != nullptr)
            m_commands.drop_thumbnail_work();
    });
}

void BrowserLibraryColumn::on_tree_selection_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    if (choosing_category == 0)
        chosen_before_show = true;
    run_reporting_failure(m_window.get_form(), [&] {
        // Without a tab the library column is hidden: there is no document to show a filter in.
        if (m_documents->has_no_documents())
            return;
        PVNLib::FilterCategory* category = m_navigation.get_current_category();
        PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
        refresh_history_and_tab(category);
        // A selection taken away leaves the list and the history buttons to the selection that follows.
        if (category == nullptr)
            return;
        take_active_category(*category);
        // The category shows its remembered row (its first without one); an empty one shows no rows.
        if (category->get_items_count(false) > 0)
            m_navigation.fill_filter_list(storage.get_position(category));
        else
            filter_list->model().clear();
        update_navigation_buttons();
        say(L"category selected: " + category->get_name());
    });
}

void BrowserLibraryColumn::take_tree_selection()
{
    if (m_documents->has_no_documents())
        return;
    PVNLib::FilterCategory* category = m_navigation.get_current_category();
    refresh_history_and_tab(category);
    if (category != nullptr)
        take_active_category(*category);
    update_navigation_buttons();
}

void BrowserLibraryColumn::refresh_history_and_tab(PVNLib::FilterCategory* category)
{
    // The history's entries move to the period of their age now (and the locks of the group left go).
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    if (auto* history = dynamic_cast<PVNLib::FilterCategoryRecentRoot*>(storage.get_recent_root()))
        history->refresh_periods();
    if (m_documents->get_active_document() != nullptr)
        if (DocumentView* view = m_documents->find_active_view())
            view->filter_category = category;
}

void BrowserLibraryColumn::take_active_category(PVNLib::FilterCategory& category)
{
    // The library keeps no history period and no search as its active category either.
    const std::uint32_t kind = category.get_type();
    if (kind != PVNLib::CATEGORY_PROJECT && kind != PVNLib::CATEGORY_PROJECT_ROOT)
        m_window.get_visual().get_filter_storage().set_active_category(&category);
}

void BrowserLibraryColumn::refill_if_changed(PVNLib::FilterCategoryItem* select)
{
    const PVNLib::FilterCategory* category = m_navigation.get_current_category();
    if (category == nullptr)
        return;
    const std::uint32_t count = category->get_items_count(false);
    bool same = static_cast<std::uint32_t>(filter_list->get_item_count()) == count;
    for (std::uint32_t index = 0; same && index < count; ++index)
        same = filter_list->model().get_item_data(static_cast<int>(index)) ==
               static_cast<void*>(category->get_item(index));
    if (!same)
        quietly([&] { m_navigation.fill_filter_list(select); });
}

void BrowserLibraryColumn::quietly(const std::function<void()>& work)
{
    ++quiet_selection;
    try
    {
        work();
    }
    catch (...)
    {
        --quiet_selection;
        throw;
    }
    --quiet_selection;
}

void FilterBrowserForm::restore_active_category(bool select_remembered)
{
    // A filter handed over at the start is the one shown.
    if (m_application.has_result_filter())
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    PVNLib::FilterCategory* active = storage.get_active_category();
    if (active == nullptr)
    {
        // Without a remembered category the tree's first entry is shown.
        if (m_library.category_tree->model().get_root_count() > 0)
            m_library.category_tree->model().select_item(m_library.category_tree->model().get_root(0));
        return;
    }
    if (find_category_entry(*m_library.category_tree, active) == nullptr)
        return;
    m_library.quietly([&] { select_category(active); });
    fill_filter_list(select_remembered && active->get_items_count(false) > 0 ? storage.get_position(active) : nullptr);
}

void BrowserLibraryColumn::update_navigation_buttons()
{
    back_button->set_enabled(category_tree->model().can_go_back());
    forward_button->set_enabled(category_tree->model().can_go_forward());
}

void FilterBrowserForm::navigate_back()
{
    if (m_library.category_tree->model().can_go_back())
        m_library.category_tree->model().go_back();
    m_library.update_navigation_buttons();
}

void FilterBrowserForm::navigate_forward()
{
    if (m_library.category_tree->model().can_go_forward())
        m_library.category_tree->model().go_forward();
    m_library.update_navigation_buttons();
}

void BrowserLibraryColumn::on_back(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_navigation.navigate_back();
}

void BrowserLibraryColumn::on_forward(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_navigation.navigate_forward();
}

void FilterBrowserForm::open_current_item()
{
    if (m_library.filter_list->model().get_marked_indices().size() != 1)
        return;
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr)
        return;
    if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
    {
        select_category(folder, true);
        return;
    }
    // Choosing a filter for an artboard: the row opened is the one taken.
    if (m_import.mode == 3 && m_import.import_button != nullptr && m_import.import_button->is_enabled())
    {
        import_chosen_filter();
        return;
    }
    if (!m_services.get_options().get_dblclick_open_editor())
        return;
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr)
        throw Zelk::TypeCastError(L"A filter list row holds neither a category nor a filter.");
    edit_filter(filter->is_user_filter() ? 1 : 2, filter);
}

bool BrowserLibraryColumn::on_navigation_key(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    const std::uint32_t modifiers = event.modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT);
    if (modifiers != CONTROL_BIT)
        return false;
    switch (event.key)
    {
    case '[':
        m_navigation.navigate_back();
        break;
    case ']':
        m_navigation.navigate_forward();
        break;
    case KEY_UP:
        if (Controls::TreeView::Item* item = category_tree->model().get_selected_item())
            if (item->parent != nullptr)
                m_navigation.select_category(static_cast<PVNLib::FilterCategory*>(item->parent->data), true);
        break;
    case KEY_DOWN:
        m_navigation.open_current_item();
        break;
    default:
        return false;
    }
    event.set_handled();
    return true;
}

void BrowserLibraryColumn::on_tree_key_up(const Controls::KeyboardEventArgs&)
{
}

void BrowserLibraryColumn::on_tree_key_down(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    if (on_navigation_key(arguments))
        return;
    // Forward Delete deletes the current category; the key stays unhandled.
    const std::uint32_t modifiers = arguments.event.modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT);
    if (modifiers == 0 && arguments.event.key == KEY_FORWARD_DELETE)
        run_reporting_failure(m_window.get_form(), [&] { m_commands.delete_current_category(); });
}

void BrowserLibraryColumn::on_filter_list_key_down(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    if (on_navigation_key(arguments))
        return;
    const std::uint32_t modifiers = arguments.event.modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT);
    if (modifiers == 0 && arguments.event.key == RETURN_KEY)
        m_navigation.open_current_item();
    // Forward Delete deletes the selected rows, several rows and folders too; the key stays unhandled.
    else if (modifiers == 0 && arguments.event.key == KEY_FORWARD_DELETE)
        run_reporting_failure(m_window.get_form(), [&] { m_commands.delete_selected_items(); });
}

void BrowserLibraryColumn::on_filter_list_double_click(const Controls::MouseEventArgs&)
{
    m_window.count_handled_event();
    m_navigation.open_current_item();
}

void BrowserLibraryColumn::fill_background(const Controls::DrawItemEventArgs& arguments, const wchar_t* failure)
{
    // The background is painted again with the next request: a failed fill is only logged.
    try
    {
        Controls::Utils::fill_region_syscolor(*arguments.context, arguments.region, 0);
    }
    catch (const Zelk::Exception&)
    {
        Zelk::Kernel::log_message(failure);
    }
}

void BrowserLibraryColumn::on_tree_measure_item(Controls::MeasureItemEventArgs& arguments)
{
    arguments.height = TREE_ROW_HEIGHT;
}

void BrowserLibraryColumn::on_tree_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    if (arguments.index == -1 || arguments.item == nullptr || redraw_pending)
    {
        fill_background(arguments, L"TreeView fill_region_syscolor\n");
        return;
    }
    auto* item = static_cast<Controls::TreeView::Item*>(arguments.item);
    auto* category = static_cast<PVNLib::FilterCategory*>(item->data);
    const double scale = m_window.get_form().get_scale_factor();
    const bool root = category != nullptr && category->is_top_level();
    std::uint32_t new_filters = 0;
    if (category != nullptr && !root && category->get_type() != PVNLib::CATEGORY_LIBRARY_GROUP)
        new_filters = m_window.get_visual().get_filter_storage().count_new_filters(category);
    FilterStorageVisual& visual = m_window.get_visual();
    CategoryRowCaption caption;
    caption.name = item->text;
    caption.font = root || new_filters > 0 ? &visual.get_tree_bold_font(scale) : &visual.get_tree_font(scale);
    if (new_filters > 0)
    {
        caption.count = format(L" (%u)", new_filters);
        caption.count_font = &visual.get_tree_font(scale);
    }
    const double text_left = draw_category_tree_row(arguments, *category_tree, m_window.get_bitmaps(), visual, scale,
                                                    caption, CategoryRowLayout::browser);
    const Controls::ControlRect& rect = arguments.item_rect;
    // An entry drawn cut short shows its whole name on hover.
    double width = Controls::Utils::get_text_width(caption.name, arguments.context, *caption.font).get_value();
    if (caption.count_font != nullptr)
        width += Controls::Utils::get_text_width(caption.count, arguments.context, *caption.count_font).get_value();
    if (width > rect.right - 2 - text_left)
        cut_tree_entries.insert(item);
    else
        cut_tree_entries.erase(item);
}

std::wstring FilterBrowserForm::get_tree_tooltip(const Zelk::NativePoint& point) const
{
    const double y = point.y + m_library.category_tree->get_scroll_position(Controls::SCROLL_VERTICAL);
    Controls::TreeView::Item* item = m_library.category_tree->model().get_item_at(y);
    if (item == nullptr || m_library.cut_tree_entries.count(item) == 0)
        return std::wstring();
    return item->text;
}

void BrowserLibraryColumn::draw_empty_list_text(Zelk::GraphicsContext& context)
{
    const PVNLib::FilterCategory* category = m_navigation.get_current_category();
    if (category == nullptr || category->get_items_count(false) != 0)
        return;
    FilterStorageVisual& visual = m_window.get_visual();
    const std::wstring text =
        FilterBrowserForm::get_empty_list_text(category, visual.get_filter_storage().has_no_project_filters());
    if (text.empty())
        return;
    // The project's two-line text wraps; the others are one centred line.
    const bool two_lines = text.find(L"\r\n") != std::wstring::npos;
    const Controls::ControlRect client = filter_list->get_client_rect();
    Controls::Utils::draw_text(context, text,
                               {client.left + EMPTY_TEXT_INSET, client.top + EMPTY_TEXT_INSET,
                                client.right - EMPTY_TEXT_INSET, client.bottom - EMPTY_TEXT_INSET},
                               visual.get_font(false, m_window.get_form().get_scale_factor()),
                               Controls::Utils::get_system_color(EMPTY_TEXT_COLOUR),
                               two_lines ? EMPTY_TEXT_WRAPPED_FLAGS : EMPTY_TEXT_LINE_FLAGS);
}

void BrowserLibraryColumn::on_filter_list_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    if (arguments.index < 0 || redraw_pending)
    {
        fill_background(arguments, L"ListBox fill_region_syscolor\n");
        // A long library operation leaves the list blank until it ends.
        if (arguments.index < 0 && !redraw_pending)
            draw_empty_list_text(*arguments.context);
        return;
    }
    PVNLib::FilterCategory* category = m_navigation.get_current_category();
    if (category == nullptr || static_cast<std::uint32_t>(arguments.index) >= category->get_items_count(false))
        return;
    const double scale = m_window.get_form().get_scale_factor();
    const Controls::ControlRect& row = arguments.item_rect;
    if (row.width() <= 0 || row.height() <= 0)
        return;
    // The row is painted into a bitmap of its size at the window's scale and then copied onto the list: the
    // coordinates below are the bitmap's.
    const unsigned bitmap_scale = row_bitmap_scale(scale);
    Controls::BitmapWrapper canvas({row.width(), row.height()}, bitmap_scale);
    Zelk::ReleaseGuard canvas_guard(canvas);
    Zelk::GraphicsContext& context = canvas.get_context();
    const Controls::ControlRect rect{0, 0, row.width(), row.height()};
    const auto copy_row = [&] {
        canvas.copy_opaque(*arguments.context, {row.left, row.top, row.right, row.bottom}, {0, 0});
    };
    const bool focused = filter_list->is_focused();
    const auto [background, text, secondary] =
        ListRowColors::of(arguments.selected, focused, arguments.index == filter_list->get_hot_index());
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    PVNLib::FilterCategoryItem* item = category->get_item(static_cast<std::uint32_t>(arguments.index));
    const double text_left = rect.left + 58;
    if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
    {
        const std::int32_t type = CategoryImages::row_type(*folder);
        const double top = std::floor((rect.top + rect.bottom) / 2) - 24;
        if (type != 0)
            Controls::Utils::draw_masked_bitmap(context, {rect.left + 4, top, rect.left + 52, top + 48},
                                                m_window.get_visual().get_thumbnail(type, bitmap_scale));
        // A sub-folder holding new filters is named in bold.
        const bool holds_new =
            !folder->is_top_level() && m_window.get_visual().get_filter_storage().count_new_filters(folder) > 0;
        Controls::Utils::draw_text(context, folder->get_name(), {text_left, rect.top, rect.right - 4, rect.bottom},
                                   m_window.get_visual().get_font(holds_new, scale), text, 0x154);
        copy_row();
        return;
    }
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr)
        throw Zelk::TypeCastError(L"A filter list row holds neither a category nor a filter.");
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    const bool is_new = storage.is_new_filter(filter);
    const PVNLib::FilterBinaryCache::Picture* thumbnail = nullptr;
    try
    {
        thumbnail = storage.get_filter_thumbnail(*filter);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(
            format(L"No thumbnail of %ls: %ls\n", filter->get_name().c_str(), error.get_message().c_str()));
    }
    if (thumbnail == nullptr && thumbnails_storage)
    {
        try
        {
            PVNLib::ensure_filter_loaded(*filter);
            // The renderer goes on with whatever waits, this filter or one queued before it.
            thumbnails_storage->add_filter(filter);
            if (!thumbnails_storage->is_queue_empty())
                thumbnails_renderer->update_rendering();
        }
        catch (const Zelk::Exception& error)
        {
            // A filter that cannot be read keeps its placeholder; the row is painted all the same.
            Zelk::Kernel::log_message(
                format(L"No thumbnail of %ls: %ls\n", filter->get_name().c_str(), error.get_message().c_str()));
        }
    }
    // The category's kind picks the badge: a favourite, a search result and a history entry each have theirs.
    const auto badge = static_cast<std::int32_t>(category->get_type());
    m_window.get_visual().draw_filter_thumbnail(badge, thumbnail, context, rect.left + 2, rect.top + 2);
    const double middle = rect.top + (rect.bottom - rect.top) / 2;
    Controls::Utils::draw_text(context, filter->get_name(), {text_left, rect.top + 6, rect.right - 4, middle + 2},
                               m_window.get_visual().get_font(is_new, scale), text, 0x154);
    Controls::Utils::draw_text(context, L"by " + filter->get_author(),
                               {text_left, middle + 2, rect.right - 4, rect.bottom - 6},
                               m_window.get_visual().get_small_font(scale), secondary, 0x154);
    copy_row();
}

void BrowserLibraryColumn::on_filter_list_selection_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        if (filling_list || quiet_selection > 0)
            return;
        // One row chosen: a filter row loads its filter; either kind of row is the one the category comes back
        // to. Any other selection only changes what the side pages and commands offer.
        PVNLib::FilterCategoryItem* item = m_navigation.find_current_item();
        if (item == nullptr)
            return m_navigation.update_selection_state();
        // The row a category the window selects shows is not the user's choice.
        if (choosing_category == 0)
            chosen_before_show = true;
        PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
        if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item))
        {
            m_tabs.select_filter(filter);
            if (storage.is_new_filter(filter))
                storage.set_new_filter(filter, false);
        }
        storage.set_position(m_navigation.get_current_category(), item);
        category_tree->invalidate();
        m_navigation.update_selection_state();
    });
}

} // namespace PVN
