// The browser's side of an edit: the filter editor runs for the chosen filter, then the library column lists
// and selects what was saved.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserDocumentServices.h"
#include "Application/Browser/HeldThumbnails.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterEditRequestForm.h"
#include "Application/Panels/RandomizePanel.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/SuppressedEvent.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"

#include <optional>
#include <utility>

namespace PVN
{

namespace
{

// The exchange's image cache, none while it holds no image.
Zelk::SharedObjectRef<PVNLib::ImageBitmapCache> image_cache_of(PVNLib::DataExchange* exchange)
{
    if (exchange == nullptr)
        return {};
    try
    {
        return exchange->get_image_cache();
    }
    catch (const Zelk::StateError&)
    {
        return {};
    }
}

bool is_user_category(const PVNLib::FilterCategory* category)
{
    return dynamic_cast<const PVNLib::FilterCategoryUser*>(category) != nullptr ||
           dynamic_cast<const PVNLib::FilterCategoryProject*>(category) != nullptr ||
           dynamic_cast<const PVNLib::FilterCategoryUserRoot*>(category) != nullptr ||
           dynamic_cast<const PVNLib::FilterCategoryProjectRoot*>(category) != nullptr;
}

} // namespace

void FilterBrowserForm::edit_filter(std::int32_t mode, PVNLib::FilterInfo* filter)
{
    using Editor = FilterEditorLauncher;
    if (mode == Editor::MODE_NO_EDIT_SESSION)
        throw Zelk::ArgumentError(L"Unexpected mode: MODE_NO_EDIT_SESSION.");
    if (mode != Editor::MODE_CREATE_FILTER)
    {
        if (m_library.filter_list->get_item_count() == 0)
            return;
        if (filter == nullptr)
            throw Zelk::ArgumentError(L"Current filter could not be empty.");
    }
    PVNLib::FilterInfo* starting = filter;
    PVNLib::FilterInfo* edited = mode == Editor::MODE_CREATE_FILTER ? nullptr : filter;
    leave_filter();

    // The category a save lands in: the user's (or the project's) category the tree shows, or the sub-folder
    // chosen in the list. A new filter started elsewhere goes to the project's default category when the tab shows
    // an artboard (the project root names it to the editor), else to the user's default category (none given).
    PVNLib::FilterCategory* category = get_current_category();
    if (is_user_category(category))
    {
        if (auto* sub = dynamic_cast<PVNLib::FilterCategory*>(find_current_item());
            sub != nullptr && is_user_category(sub))
            category = sub;
    }
    else if (category != nullptr && mode == Editor::MODE_CREATE_FILTER && !m_documents.no_documents &&
             m_documents.active != nullptr && m_documents.active->get_artboard() != nullptr)
        category = m_visual->get_filter_storage().get_project_root();
    else
        category = nullptr;

    // The list's thumbnails wait while the editor renders: their queue is dropped and the renderer lets its filter
    // go; the rows ask again when they are painted. The active tab stops copying its picture in.
    PVNLib::RenderingManager* thumbnails = m_library.thumbnails_renderer.get();
    suspend_thumbnails();
    HeldThumbnails held(thumbnails);
    if (thumbnails != nullptr && thumbnails->has_filter())
        thumbnails->unload_filter();
    if (DocumentView* view = active_view();
        view != nullptr && view->get_fetching_manager() != nullptr && !view->get_fetching_manager()->is_idle())
        view->get_fetching_manager()->abort();

    // What the editor may change of the source image: its size and its picture.
    PVNLib::DataExchange* exchange = m_documents.active != nullptr ? m_documents.active->get_data_exchange() : nullptr;
    std::int32_t width_before = 0;
    std::int32_t height_before = 0;
    if (exchange != nullptr)
        exchange->get_working_image_size(width_before, height_before);
    const std::wstring image_before =
        m_documents.active != nullptr ? m_documents.active->get_standard_image_id() : std::wstring();
    const Zelk::SharedObjectRef<PVNLib::ImageBitmapCache> cache_before = image_cache_of(exchange);
    const std::int32_t revision_before = exchange != nullptr ? exchange->get_image_revision() : 0;

    bool saved = false;
    {
        m_external.edit_session_open = true;
        struct SessionOpen
        {
            bool& open;
            ~SessionOpen() { open = false; }
        } session_open{m_external.edit_session_open};
        saved = FilterEditorLauncher::edit_filter(m_form.get(), m_services, *m_documents.services, edited, mode,
                                                  category, m_control_dialogs.map_image_transparent);
    }
    // Requests from outside wait until the window is up to date again, then the last step opens them.
    struct Refreshing
    {
        std::int32_t* depth;
        void end()
        {
            if (depth != nullptr)
                --*depth;
            depth = nullptr;
        }
        ~Refreshing() { end(); }
    } refreshing{&++m_external.edit_refresh_depth};

    // A search that ended while the editor ran is shown now, before the filter the session leaves is selected.
    if (std::optional<BrowserExternalRequests::HeldSearch> held = std::exchange(m_external.held_search, std::nullopt))
        take_search_results(held->query, held->results, held->flag != 0);

    // A source image the editor changed is the one the preview shows now.
    if (exchange != nullptr && m_documents.active != nullptr && exchange == m_documents.active->get_data_exchange())
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange->get_working_image_size(width, height);
        if (width != width_before || height != height_before ||
            m_documents.active->get_standard_image_id() != image_before)
        {
            update_preview_size();
            m_documents.documents_view->refresh_current_preview();
        }
        // Another picture (a new cache, or a new image in the same one) is rendered and shown anew.
        if (image_cache_of(exchange) != cache_before || exchange->get_image_revision() != revision_before)
            refresh_preview();
        if (m_standalone)
            m_images.update_built_in_preview_marks();
    }

    if (saved)
    {
        PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
        {
            // The tree and the list show the saved filter without their own handlers: it is loaded below, once its
            // old session is gone. The flags come back as they were, also on failure.
            Controls::TreeView& tree = *m_library.category_tree;
            Controls::ListBox& list = *m_library.filter_list;
            const Controls::SuppressedEvent tree_changing(tree.m_selection_changing_event);
            const Controls::SuppressedEvent tree_changed(tree.m_selection_changed_event);
            const Controls::SuppressedEvent list_changing(list.m_selection_changing_event);
            const Controls::SuppressedEvent list_changed(list.m_selection_changed_event);
            if (m_library.thumbnails_storage)
                m_library.thumbnails_storage->clear();
            if (PVNLib::FilterCategory* holder = edited != nullptr ? storage.find_filter_category(edited) : nullptr)
                select_category(holder);
            if (edited == nullptr)
                throw Zelk::StateError(L"Empty filter info was returned from filter editor.");
            fill_filter_list(edited);
        }
        // What the tree's handler would have changed with that selection: the History periods, the tab's and the
        // library's category, the back and forward buttons.
        m_library.take_tree_selection();
        // The saved filter starts from its own presets: the settings it was left with before the edit go.
        Document* document = m_documents.active;
        if (document != nullptr && document->get_artboard() != nullptr && storage.is_project_filter(edited))
        {
            if (XProject* project = m_application.get_project())
                project->forget_filter(edited->get_offline_id(), true);
        }
        else
            m_documents.filter_sessions.erase(edited->get_offline_id());
        select_filter(edited);
        m_documents.note_filter_use();
    }
    else if (starting != nullptr)
        select_filter(starting);
    // The list's thumbnails render again before the requests that waited are taken.
    held.release();
    if (edited != nullptr && m_side.filter_controls)
        m_side.filter_controls->get_randomize_control().update_buttons();
    // The search finds the filter the session left under what it holds now (its name, its words); a project's
    // filters are not in the library's index.
    const PVNLib::FilterCategory* shown = get_current_category();
    const bool in_project = dynamic_cast<const PVNLib::FilterCategoryProject*>(shown) != nullptr ||
                            dynamic_cast<const PVNLib::FilterCategoryProjectRoot*>(shown) != nullptr;
    if (edited != nullptr && !in_project && m_library.get_search())
        m_library.get_search()->update_filter(*edited);
    // Without a filter chosen again, what needs one (Save Image As... and its button) is no longer offered.
    update_commands();
    refreshing.end();
    process_pending_requests();
}

void FilterBrowserForm::on_new_filter()
{
    PVNLib::FilterInfo* starting = nullptr;
    const PVNLib::FilterCategory* category = get_current_category();
    const bool in_searches = category != nullptr && (category->get_type() == PVNLib::CATEGORY_SEARCH_ROOT ||
                                                     category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT);
    if (!in_searches && m_documents.is_render_ready())
        starting = dynamic_cast<PVNLib::FilterInfo*>(find_current_item());
    edit_filter(FilterEditorLauncher::MODE_CREATE_FILTER, starting);
}

void FilterBrowserForm::on_edit_filter()
{
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr)
        return;
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr || !m_documents.is_render_ready())
        throw Zelk::StateError(L"No filter was selected to be edited.");
    edit_filter(2 - (filter->is_user_filter() ? 1 : 0), filter);
}

void FilterBrowserForm::on_filter_editor_button(const Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(find_current_item());
    if (filter != nullptr && !m_documents.is_render_ready())
        filter = nullptr;
    std::int32_t mode =
        filter == nullptr ? FilterEditorLauncher::MODE_CREATE_FILTER : 2 - (filter->is_user_filter() ? 1 : 0);
    bool confirmed = false;
    BrowserFormParts::run_reporting_failure(*m_form, [&] {
        FilterEditRequestForm request(m_form.get());
        Zelk::ReleaseGuard guard(request);
        confirmed = request.execute(mode);
    });
    if (confirmed)
        BrowserFormParts::run_reporting_failure(*m_form, [&] { edit_filter(mode, filter); });
    else
        process_pending_requests();
}

} // namespace PVN
