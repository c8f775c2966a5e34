// The main window's library column: the search box and its timers, and the thumbnails of the filter list.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Browser/DocumentsArea.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/ListBoxVisibleItems.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Edit.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

// Cancels both pending steps of the search box. Either timer may be missing. New typing, Enter and
// leaving the field all come through here first, so an earlier pause cannot start one more search
// afterwards.
void BrowserLibraryColumn::release_search_timers()
{
    if (search_timer)
        search_timer->release();
    search_timer.reset();
    if (search_commit_timer)
        search_commit_timer->release();
    search_commit_timer.reset();
}

// Each change of the text starts both waits afresh, so several letters typed faster than
// SEARCH_PAUSE_MS lead to one search instead of one per letter. The first timer searches; the
// second tidies up the kept searches.
void BrowserLibraryColumn::on_search_text_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    // The old timers have to go first. Assigning a new wrapper builds it before the old one is
    // destroyed, and both would use the same window and timer number.
    release_search_timers();
    search_timer =
        std::make_unique<Controls::TimerWrapper>(m_window.get_form().get_handle(), SEARCH_TIMER_ID, SEARCH_PAUSE_MS);
    search_timer->timer_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserLibraryColumn::on_search_timer));
    search_commit_timer = std::make_unique<Controls::TimerWrapper>(m_window.get_form().get_handle(),
                                                                   SEARCH_COMMIT_TIMER_ID, SEARCH_COMMIT_MS);
    search_commit_timer->timer_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserLibraryColumn::on_search_commit_timer));
}

// Acts once per pause: the timer is released before the search is sent. The request goes out with
// kind 0, while Enter and leaving the field send 1.
void BrowserLibraryColumn::on_search_timer(const Controls::TimerEventArgs&)
{
    m_window.count_handled_event();
    if (search_timer)
        search_timer->release();
    search_timer.reset();
    m_navigation.search(search_edit->get_text(), 0);
}

// Sends no new search; it only closes off the one typed so far through consolidate_searches.
void BrowserLibraryColumn::on_search_commit_timer(const Controls::TimerEventArgs&)
{
    m_window.count_handled_event();
    if (search_commit_timer)
        search_commit_timer->release();
    search_commit_timer.reset();
    consolidate_searches();
}

// Closes the search being typed and brings the tree in line with the storage. When finish_search
// reports no change, the tree and its selection are left alone.
void BrowserLibraryColumn::consolidate_searches()
{
    auto* searches =
        dynamic_cast<PVNLib::FilterCategorySearchRoot*>(m_window.get_visual().get_filter_storage().get_search_root());
    if (searches == nullptr || !searches->finish_search())
        return;
    // An older search of the same text went: the tree loses its entry.
    PVNLib::FilterCategory* selected = m_navigation.get_current_category();
    if (selected == nullptr)
        return;
    // The selected category was read beforehand, as the rebuilt tree has to get its selection
    // back. The order is the one take_search_results uses: rebuild, clear the selection, select
    // the category, then take the requests that waited.
    m_navigation.rebuild_category_tree();
    category_tree->model().select_item(nullptr);
    m_navigation.select_category(selected);
    m_navigation.process_pending_requests();
}

// Enter searches at once instead of waiting for the pause. Other keys return before the event is
// marked as handled, so typing goes on as usual.
void BrowserLibraryColumn::on_search_key_down(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    if (arguments.event.key != RETURN_KEY)
        return;
    auto* edit = dynamic_cast<Controls::Edit*>(arguments.sender);
    if (edit == nullptr)
        throw Zelk::RuntimeError(
            format(L"Unexpected sender control type %ls.", Zelk::describe_object(arguments.sender).c_str()));
    // With the whole text selected, the next letter typed begins a new search text.
    edit->select_all(true);
    // Without this, the pause timer would send the same text a second time, with kind 0.
    release_search_timers();
    m_navigation.search(edit->get_text(), 1);
    arguments.event.propagate = false;
    arguments.event.set_handled();
}

// Swaps the placeholder for an empty field on entry and puts it back on leaving. The text is
// trimmed for these checks, so a field holding nothing but spaces counts as empty.
void BrowserLibraryColumn::on_search_focus_changed(const Controls::FocusEventArgs& arguments)
{
    m_window.count_handled_event();
    const std::wstring text = Zelk::Strings::trim(search_edit->get_text());
    if (arguments.event.focused)
    {
        if (text == FilterBrowserForm::SEARCH_PLACEHOLDER)
            search_edit->set_text(L"");
        return;
    }
    // Leaving the field ends the typing: a search result still open while the list shows a search is kept.
    release_search_timers();
    auto* searches =
        dynamic_cast<PVNLib::FilterCategorySearchRoot*>(m_window.get_visual().get_filter_storage().get_search_root());
    PVNLib::FilterCategory* category = m_navigation.get_current_category();
    // Repeats the open search under its own text, not the field's, and with kind 1. The current
    // category has to be a search result: results select their own category, so a user who has
    // moved to another folder would otherwise be pulled back.
    if (searches != nullptr && searches->get_open_search() != nullptr && category != nullptr &&
        category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT)
        m_navigation.search(searches->get_open_search()->get_text(), 1);
    if (text.empty() || text == FilterBrowserForm::SEARCH_PLACEHOLDER)
        search_edit->set_text(FilterBrowserForm::SEARCH_PLACEHOLDER);
}

// Only posts the request and returns; the results arrive later in on_search_complete. Empty text,
// the placeholder or a missing search component makes the call do nothing.
void FilterBrowserForm::search(const std::wstring& text, std::int32_t request_kind)
{
    if (text.empty() || text == FilterBrowserForm::SEARCH_PLACEHOLDER || !m_library.get_search())
        return;
    m_library.get_search()->get_environment()->post_event(
        BrowserSearchStart({text}, &m_services.get_environment(), request_kind));
}

bool FilterBrowserForm::on_search_complete(Zelk::OS::Environment&, const BrowserSearchComplete& event)
{
    ++m_handled_events;
    // While an external edit session is open, the results are put aside so that the tree and the
    // selection do not change under it. There is one slot, so later results replace those already
    // held.
    if (m_external.edit_session_open)
    {
        m_external.held_search =
            BrowserExternalRequests::HeldSearch{event.get_query(), event.get_results(), event.get_flag()};
        return true;
    }
    take_search_results(event.get_query(), event.get_results(), event.get_flag() != 0);
    return true;
}

// Shows finished results as a category of the tree and selects it. Both on_search_complete and its
// held results work with the same three values: the query, the results and the flag.
void FilterBrowserForm::take_search_results(const std::wstring& query, const std::vector<std::wstring>& results,
                                            bool commit)
{
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // The storage gets the search before the tree is rebuilt, so that the new category is there to
    // be selected. It may return null; the tree then stays without a selection and the count
    // reported is 0.
    PVNLib::FilterCategory* result = storage.add_search(query, results, commit);
    rebuild_category_tree();
    m_library.category_tree->model().select_item(nullptr);
    if (result != nullptr)
        select_category(result);
    say(format(L"search results: %ls: %u", query.c_str(),
               static_cast<unsigned>(result != nullptr ? result->get_filters_count(false) : 0)));
    // Open requests that waited meanwhile are taken now that the tree and the list are whole again.
    run_reporting_failure(*m_form, [&] { process_pending_requests(); });
}

// Sets up the background rendering of the list's thumbnails: shared images, renderer, settings,
// then the queue of filters and the events. The renderer and the queue are handed plain pointers
// to objects that m_library owns, so those objects have to live as long as they are in use.
void FilterBrowserForm::create_thumbnail_renderer()
{
    ServicesHost& services = m_services;
    BrowserApplication& application = m_application;
    m_library.thumbnail_images = std::make_unique<PVNLib::DataExchangeMap>();
    load_filter_thumbnail_images(*m_library.thumbnail_images, application.get_application_path(L""),
                                 &application.get_cache_storage(), services.get_options().get_gamma());
    // Low priority, and reloadable: each thumbnail loads its own filter.
    PVNLib::DataExchangeStorage* images = m_library.thumbnail_images_storage.get();
    const std::uint32_t workers = application.get_rendering_workers();
    m_library.thumbnails_renderer = std::make_unique<PVNLib::RenderingManager>(
        &services.get_environment(), &application.get_cache_storage(), &application.get_environment_storage(),
        m_library.thumbnail_images.get(), images, &application.get_curve_presets().get_presets(), workers, true, true);
    // Thumbnails follow the active document's proxy scale, or 1.0 when no document is open. The
    // value is read once, when the renderer is set up.
    const double sampling_rate =
        m_documents.active != nullptr ? m_documents.active->get_data_exchange()->get_proxy_scale() : 1.0;
    // Starts from the renderer's current settings and changes them for thumbnails, including the
    // user's script options.
    m_library.thumbnails_renderer->set_settings(
        make_filter_thumbnail_settings(m_library.thumbnails_renderer->get_settings(false), sampling_rate,
                                       services.get_options().get_enable_unsafe_script_execution(),
                                       services.get_options().get_lua_instructions_limit()));
    // Made before the queue, which takes a pointer to it to know which rows are in sight.
    m_library.visible_filters = std::make_unique<ListBoxVisibleItems>(m_library.filter_list);
    m_library.thumbnails_storage = std::make_unique<FilterThumbnailsRenderingStorage>(m_library.visible_filters.get());
    m_library.thumbnails_renderer->set_rendering_storage(m_library.thumbnails_storage.get());
    // Subscribed after the queue is in place, because on_thumbnail_rendered reads its block
    // without checking that the queue exists.
    m_library.thumbnails_renderer->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_thumbnail_rendered));
    m_library.thumbnails_renderer->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(&m_library, &BrowserLibraryColumn::on_thumbnail_failed));
}

// Call this before filters are removed from the library. The order inside matters too: the
// renderer stops first, so it is not taking filters from the queue while the queue is emptied.
// Without a renderer or a queue there is nothing to drop.
void FilterBrowserForm::drop_thumbnail_work()
{
    // The stop waits for the thumbnail under way, so that no result of it names a filter that goes.
    if (m_library.thumbnails_renderer && m_library.thumbnails_renderer->has_rendering_storage())
    {
        m_library.thumbnails_renderer->stop_rendering();
        m_library.thumbnails_storage->clear();
    }
}

// Stores a finished thumbnail with its filter and repaints where it shows. A result other than
// done is passed over without a message; on_thumbnail_failed deals with render exceptions.
void BrowserLibraryColumn::on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& arguments)
{
    m_window.count_handled_event();
    if (arguments.item.filter == nullptr)
        throw Zelk::StateError(L"Missing filter info in preview rendering complete event.");
    if (arguments.result != PVNLib::RenderResult::done)
        return;
    // A thumbnail may finish while the tree has no current category (the tree is rebuilt for filters imported
    // while an artboard is shown): it is stored all the same, and that is no fault to tell the user.
    const PVNLib::RenderingBlock* block = thumbnails_storage->get_block();
    if (block == nullptr)
        return;
    PVNLib::FilterInfo& filter = *arguments.item.filter;
    // The last argument is false here, whereas an error thumbnail passes true to stay in memory
    // only.
    m_window.get_visual().get_filter_storage().set_filter_thumbnail(filter, PVN::compose_filter_thumbnail(*block),
                                                                    false);
    // The artboard's filter box draws the thumbnail of the filter bound to the active tab's artboard.
    if (m_documents != nullptr && !m_documents->has_no_documents())
        if (const Document* document = m_documents->get_active_document();
            document != nullptr && document->get_artboard() != nullptr &&
            document->get_artboard()->get_filter_id() == filter.get_offline_id())
            m_import->repaint_filter_preview();
    repaint_filter_row(&filter);
}

void BrowserLibraryColumn::on_thumbnail_failed(const PVNLib::RenderExceptionEventArgs& arguments)
{
    m_window.count_handled_event();
    // Only a failure in the filter's own workflow earns an error thumbnail. Other exceptions go to
    // the general handler, and the filter's thumbnail is left as it was.
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    PVNLib::FilterInfo* filter = arguments.item.filter;
    if (filter == nullptr)
        return;
    // A thumbnail may fail while the tree has no current category (the tree is rebuilt for filters imported while
    // an artboard is shown): the filter's render failed all the same, and that is no fault to tell the user. With
    // a category, a filter no longer listed there gets nothing: the queue item names the filter, not its row.
    const PVNLib::FilterCategory* category = m_navigation.get_current_category();
    if (category != nullptr && !category->contains(filter, false))
        return;
    // A new picture is built for each failure because the storage takes it over through the moved
    // pointer.
    auto picture =
        std::make_unique<PVNLib::FilterBinaryCache::Picture>(m_window.get_visual().get_error_filter_thumbnail(1));
    // An error thumbnail stays in memory only: the next run renders the filter again.
    m_window.get_visual().get_filter_storage().set_filter_thumbnail(*filter, std::move(picture), true);
    repaint_filter_row(filter);
}

// The whole list is repainted in either case; the check merely saves that work when the row is out
// of sight. Without the visibility helper or a filter the row cannot be looked up, so the list is
// repainted to be sure.
void BrowserLibraryColumn::repaint_filter_row(const PVNLib::FilterInfo* filter)
{
    // Only a row in sight needs painting again.
    if (visible_filters == nullptr || filter == nullptr)
        return filter_list->invalidate();
    if (visible_filters->is_item_visible(visible_filters->find_item(filter)))
        filter_list->invalidate();
}

// Does nothing until the queue exists. The renderer needs no check of its own, since
// create_thumbnail_renderer makes it before the queue.
void BrowserLibraryColumn::render_waiting_thumbnails()
{
    if (thumbnails_storage && !thumbnails_storage->is_queue_empty())
        thumbnails_renderer->update_rendering();
}

// Ask this before calling render_thumbnail, which uses both objects without checking them.
bool BrowserLibraryColumn::renders_thumbnails() const
{
    return thumbnails_storage && thumbnails_renderer;
}

void BrowserLibraryColumn::render_thumbnail(PVNLib::FilterInfo& filter)
{
    // A filter the queue does not accept starts no rendering.
    if (thumbnails_storage->add_filter(&filter) && !thumbnails_storage->is_queue_empty())
        thumbnails_renderer->update_rendering();
}

void BrowserLibraryColumn::focus_search()
{
    // Gaining the focus also runs on_search_focus_changed, which clears the placeholder for
    // typing.
    search_edit->set_focus();
}

} // namespace PVN
