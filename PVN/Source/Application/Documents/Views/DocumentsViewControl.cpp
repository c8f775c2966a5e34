// The documents view control: its tabs, their views and the relays of the views' notifications.
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Application/Documents/Export/ExportForm.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentNotifyEventArgs.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/ColorInspector.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewDialogs.h"
#include "Application/Documents/Views/NotifyInterfaces.h"
#include "Application/Services/ApplicationEvents.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;
using OptionsHandler = Zelk::OS::MethodEventHandler<OptionsChangedEvent, DocumentsViewControl>;

// The constructor body runs inside construct_or_release. release tests the color inspector, the
// options handler flag and the notify manager before touching them, so it can also run on a
// control whose construction stopped partway.
DocumentsViewControl::DocumentsViewControl(Controls::Control* parent, DocumentServices& services, double header_height,
                                           DocumentsViewDialogs& dialogs)
    : Controls::CustomDrawControl(parent, 0), m_header_height(header_height), m_services(services), m_dialogs(dialogs)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(7);
        // The inspector is created on the parent, but this control owns it. add_document hands
        // each view a raw pointer to it, so it has to exist before the first tab is added.
        m_color_inspector = m_dialogs.create_color_inspector(*get_parent());
        Controls::EditOptions options;
        options.single_line = true;
        m_rename_edit = new Controls::Edit(this, options);
        m_rename_edit->set_bounds({0, 0, 140, RENAME_HEIGHT});
        m_rename_edit->set_text(L"");
        m_rename_edit->set_max_length(200);
        m_rename_edit->set_visible(false);
        m_rename_edit->key_down_event.set_handler(make_invoke_adapter(this, &DocumentsViewControl::on_rename_key));
        m_rename_edit->focus_event.set_handler(make_invoke_adapter(this, &DocumentsViewControl::on_rename_focus));
        set_tooltip_provider([this](const Zelk::NativePoint& point) { return get_tooltip_text(point); });
        // This manager belongs to the control itself, not to a tab. get_notify_manager returns it
        // only while no tab is current.
        m_notify_manager = m_services.create_notify_manager(this, 12, m_header_height + 51);
        m_notify_manager->on_link.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_link));
        m_services.get_environment().add_handler(OptionsHandler(&DocumentsViewControl::on_options_changed_event, this));
        // Set only after add_handler has returned, so that release does not try to remove a
        // handler that was never registered.
        m_options_handler = true;
    });
}

DocumentsViewControl::~DocumentsViewControl()
{
    prepare_destruction();
}

void DocumentsViewControl::dispose()
{
    // Dropping the subscribers here means that later teardown steps can still raise these events
    // without calling back into the owner.
    for (PVNLib::UIEvent* event :
         {&on_current_changing, &on_current_changed, &on_resized, &on_render_progress, &on_current_render_state_changed,
          &on_current_render_failed, &on_render_failed, &on_duplicate_request, &on_new_tab_request, &on_document_closed,
          &on_document_closing, &on_current_zoom_changed, &on_notice_link, &on_artboard_renamed, &on_context_menu,
          &on_documents_changed, &on_preset_images_complete, &on_empty_link})
        event->subscribe(nullptr);
}

void DocumentsViewControl::release()
{
    // Each risky step runs through deferred.run, so a failure in one does not keep the following
    // ones from running. The failure surfaces only at the end, through raise_if_any.
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_color_inspector)
        {
            // The pointer moves to a local first, so the member is already null while the
            // inspector is being released and a repeated release finds nothing to do.
            std::unique_ptr<IColorInspector> inspector = std::move(m_color_inspector);
            inspector->release();
        }
    });
    deferred.run([&] {
        // The handler is rebuilt from the same method and object as in the constructor, since the
        // registered one was not stored. The lookup relies on the two comparing equal.
        const OptionsHandler handler(&DocumentsViewControl::on_options_changed_event, this);
        Zelk::OS::Environment& environment = m_services.get_environment();
        if (m_options_handler && environment.has_handler(handler))
            environment.remove_handler(handler);
        m_options_handler = false;
    });
    deferred.run([&] { m_header_bitmap.release(); });
    dispose();
    deferred.run([&] { free_export_form(); });
    // These are plain pointers into m_items and must be cleared before the list is, or they would
    // point to destroyed items.
    m_current_item = nullptr;
    m_renaming_item = nullptr;
    m_dragged_item = nullptr;
    deferred.run([&] {
        if (m_notify_manager)
        {
            std::unique_ptr<INotifyManager> manager = std::move(m_notify_manager);
            manager->release();
        }
    });
    for (const auto& item : m_items)
    {
        deferred.run([&] { item->icon->release(); });
        // The document is not released here, so its callback into this control has to be cut.
        // Otherwise a later rename would call a control that is gone.
        item->view->get_document()->on_name_changed.subscribe(nullptr);
    }
    m_items.clear();
    // The views and the rename edit are child controls: the base releases them.
    deferred.run([&] { Controls::CustomDrawControl::release(); });
    deferred.raise_if_any();
}

// ---- Events ----

void DocumentsViewControl::raise_view(PVNLib::UIEvent& event, DocumentView* view, Document* document)
{
    // Both pointers may be null: the closing and closed events carry a document without a view,
    // and the new tab request carries neither. Subscribers must test before use.
    DocumentViewEventArgs arguments(view, document);
    event.raise(arguments);
}

void DocumentsViewControl::raise_notification(PVNLib::UIEvent& event)
{
    Controls::ControlNotificationEventArgs arguments(this);
    event.raise(arguments);
}

std::wstring DocumentsViewControl::get_display_name(const DocumentsHeaderItem& item) const
{
    return item.view->get_document()->get_display_name();
}

// ---- Tabs ----

void DocumentsViewControl::add_document(Document* document, DocumentView* source, bool insert_after_source,
                                        bool start_fetching)
{
    // Messages shown by the control's own manager go away here, because once the tab is current,
    // get_notify_manager returns the manager of its view instead.
    m_notify_manager->close_all_messages();
    auto item = std::make_unique<DocumentsHeaderItem>();
    // The view is a child of this control and the item holds only a raw pointer to it. close_item
    // must therefore detach and delete it explicitly, while release leaves the remaining views to
    // the base class.
    item->view = new DocumentView(this, m_services, document, m_color_inspector.get(), &m_header_height, source);
    DocumentView& view = *item->view;
    view.on_filter_changed.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_header_change));
    // Unlike the other subscriptions, this one sits on the document and not on the view. It does
    // not end with the view, so close_item and release remove it themselves.
    document->on_name_changed.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_document_name_changed));
    view.on_render_progress.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_progress));
    view.on_render_state_changed.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_state));
    view.on_render_failed.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_failed));
    view.on_zoom_changed.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_zoom));
    view.on_notice_link.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_link));
    view.on_context_menu.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_context_menu));
    view.on_preset_images_complete.subscribe(make_invoke_adapter(this, &DocumentsViewControl::on_view_preset_images));
    // The tab starts hidden and with state 0. set_current_item ignores an item whose state is
    // already 1, so a tab added with 1 would never be shown or announced.
    view.set_visible(false);
    item->state = 0;
    Position where = m_items.end();
    if (insert_after_source)
    {
        // With tabs A, B, C and source A, the order becomes A, new, B, C. If the source is not in
        // the list, the new tab goes to the end.
        const Position found = find_item(source);
        if (found != m_items.end())
            where = std::next(found);
    }
    // The list owns items through unique_ptr, so this pointer stays valid when further tabs are
    // inserted. m_current_item, m_renaming_item and m_dragged_item rely on the same.
    DocumentsHeaderItem* added = m_items.insert(where, std::move(item))->get();
    layout_header();
    set_current_item(added);
    raise_notification(on_documents_changed);
    reset_current_icon();
    invalidate_header();
    // Fetching starts last, when the tab is already in m_items: the progress and state relays look
    // the view up there and throw if it is missing.
    if (start_fetching)
    {
        view.source_fetched = false;
        view.get_fetching_manager()->start();
    }
}

DocumentsViewControl::Position DocumentsViewControl::find_item(const DocumentView* view)
{
    // The search compares view pointers and yields end() when nothing matches, so callers must
    // test the result before dereferencing it.
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item->view == view; });
}

DocumentView* DocumentsViewControl::find_view(const Document* document) const
{
    for (const auto& item : m_items)
        if (item->view->get_document() == document)
            return item->view;
    return nullptr;
}

DocumentView& DocumentsViewControl::get_current_view() const
{
    // Callers that can run without any tab open must check first, because this throws instead of
    // returning a placeholder.
    if (m_current_item == nullptr)
        throw Zelk::StateError(L"Current Document is not selected in DocumentsView control.");
    return *m_current_item->view;
}

INotifyManager& DocumentsViewControl::get_notify_manager() const
{
    if (!m_items.empty() && m_current_item != nullptr)
        return *m_current_item->view->get_notify_manager();
    return *m_notify_manager;
}

std::uint32_t DocumentsViewControl::get_render_ready_count() const
{
    std::uint32_t count = 0;
    for (const auto& item : m_items)
        if (item->view->get_document()->is_render_ready())
            ++count;
    return count;
}

bool DocumentsViewControl::has_render_ready_document() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto& item) { return item->view->get_document()->is_render_ready(); });
}

void DocumentsViewControl::select_document(const Document* document)
{
    // A document without a tab here leaves the selection as it is and raises no event.
    for (const auto& item : m_items)
        if (item->view->get_document() == document)
        {
            set_current_item(item.get());
            return;
        }
}

void DocumentsViewControl::change_current(const std::function<void()>& change)
{
    // Without a current tab the change still runs, but no event is raised and no preview is
    // refreshed.
    if (m_current_item == nullptr)
    {
        change();
        return;
    }
    // View and document are read before the change and used after it, so the change must keep this
    // tab open and its view alive.
    DocumentView* view = m_current_item->view;
    Document* document = view->get_document();
    raise_view(on_current_changing, view, document);
    change();
    view->apply_options();
    refresh_preview(*view);
    reset_current_icon();
    // The tab's name and font may be another's now.
    layout_header();
    invalidate_header();
    raise_view(on_current_changed, view, document);
    raise_notification(on_documents_changed);
}

void DocumentsViewControl::set_current_item(DocumentsHeaderItem* item)
{
    // Selecting nothing, or the tab that is already current, does nothing: no events are raised
    // and thread priorities stay as they are.
    if (item == nullptr || item->state == 1)
        return;
    if (m_current_item != nullptr)
    {
        // Raised while the old tab is still current, so handlers calling get_current_view get the
        // tab being left. Its rendering threads then go to priority 1, and the new tab's go to 0
        // at the end.
        raise_view(on_current_changing, m_current_item->view, m_current_item->view->get_document());
        if (PVNLib::RenderingManager* manager = m_current_item->view->get_document()->get_rendering_manager())
            manager->set_threads_priority(1);
    }
    // This pass keeps the rule that at most one item has state 1. Finding the requested item
    // already at 1 means that something since the first test, such as a handler of
    // on_current_changing, has selected it, so the switch is already done.
    for (const auto& other : m_items)
        if (other->state == 1)
        {
            if (other.get() == item)
                return;
            other->view->set_visible(false);
            other->state = 0;
        }
    item->state = 1;
    item->view->set_visible(true);
    // Set before on_current_changed is raised, so that handlers asking for the current view get
    // the new tab.
    m_current_item = item;
    invalidate_header();
    raise_view(on_current_changed, item->view, item->view->get_document());
    if (PVNLib::RenderingManager* manager = item->view->get_document()->get_rendering_manager())
        manager->set_threads_priority(0);
}

void DocumentsViewControl::close_item(Position position)
{
    // Closing a document that has no tab, or closing the current tab when there is none, arrives
    // here as end() and is ignored.
    if (position == m_items.end())
        return;
    DocumentsHeaderItem* item = position->get();
    Document* document = item->view->get_document();
    // Remembered now because the item is destroyed by the erase below, before the choice of a
    // successor needs it.
    const bool was_current = item->state == 1;
    DocumentView* view = item->view;
    raise_view(on_document_closing, nullptr, document);
    if (document->is_render_ready())
    {
        // Rendering and copying end while the view still exists, ahead of its release below.
        view->close_rendering();
        if (FetchingManager* fetching = view->get_fetching_manager())
            fetching->abort();
    }
    if (m_renaming_item == item)
    {
        // Cleared before the edit is hidden, so a focus event caused by the hiding finds no tab
        // being renamed.
        m_renaming_item = nullptr;
        m_rename_edit->set_visible(false);
    }
    if (m_dragged_item == item)
        m_dragged_item = nullptr;
    document->on_name_changed.subscribe(nullptr);
    Zelk::DeferredException deferred;
    // A failing release is held back until the tab has left the list and a successor is current.
    // The caller still gets the error, but the list stays consistent.
    deferred.run([&] { view->release(); });
    // The view leaves the child list before it is deleted, so the base class does not later
    // release a child that no longer exists.
    remove_child(view);
    delete view;
    raise_view(on_document_closed, nullptr, document);
    deferred.run([&] { item->icon->release(); });
    // erase returns the position after the removed tab, which decides the successor. Closing B in
    // A, B, C selects C; closing C, the last one, selects B.
    const Position next = m_items.erase(position);
    layout_header();
    if (was_current && !m_items.empty())
    {
        // The old item is gone. If the pointer were kept, set_current_item would read its view to
        // raise on_current_changing.
        m_current_item = nullptr;
        DocumentsHeaderItem* successor = next != m_items.end() ? next->get() : m_items.back().get();
        set_current_item(successor);
    }
    else
    {
        // Closing a background tab leaves the current one selected. The pointer is cleared here
        // only when the last tab has gone.
        if (m_items.empty())
            m_current_item = nullptr;
        invalidate_header();
    }
    raise_notification(on_documents_changed);
    deferred.raise_if_any();
}

void DocumentsViewControl::close_locked(const std::function<void()>& close)
{
    // Every begin_update must be matched by one end_update. The handler below balances the count
    // before passing the failure on, or the control would stay locked.
    begin_update();
    try
    {
        close();
    }
    catch (...)
    {
        end_update();
        throw;
    }
    end_update();
}

void DocumentsViewControl::close_current()
{
    close_locked([&] {
        close_item(std::find_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->state == 1; }));
    });
}

void DocumentsViewControl::close_document(const Document* document)
{
    close_locked([&] {
        close_item(std::find_if(m_items.begin(), m_items.end(),
                                [&](const auto& item) { return item->view->get_document() == document; }));
    });
}

void DocumentsViewControl::close_all()
{
    close_locked([&] {
        // Tabs go from the front. With A, B, C and A current, closing A makes B current and
        // closing B makes C current, each switch raising on_current_changed. close_all_quietly
        // mutes these intermediate events.
        while (!m_items.empty())
            close_item(m_items.begin());
    });
}

void DocumentsViewControl::close_all_quietly()
{
    // on_document_closing and on_document_closed are not in this list, so subscribers still hear
    // of each document that goes.
    PVNLib::UIEvent* const silenced[] = {&on_current_changing,
                                         &on_current_changed,
                                         &on_documents_changed,
                                         &on_render_progress,
                                         &on_current_render_state_changed,
                                         &on_current_render_failed,
                                         &on_render_failed,
                                         &on_preset_images_complete};
    // The earlier states are kept instead of simply unmuting afterwards, so an event that was
    // muted before this call stays muted after it.
    std::vector<bool> muted;
    for (PVNLib::UIEvent* event : silenced)
    {
        muted.push_back(event->is_muted());
        event->set_muted(true);
    }
    const auto restore = [&] {
        for (std::size_t index = 0; index < muted.size(); ++index)
            silenced[index]->set_muted(muted[index]);
    };
    try
    {
        close_all();
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    // Raised once after the mute states are back, in place of the notification that each closed
    // tab would have sent.
    raise_notification(on_documents_changed);
}

void DocumentsViewControl::end_update()
{
    --m_update_lock;
    invalidate_header();
}

void DocumentsViewControl::invalidate_header()
{
    m_header_dirty = true;
    invalidate();
}

void DocumentsViewControl::request_duplicate(DocumentView* view)
{
    // A null view stands for the current tab. If there is none either, no request is raised.
    if (view == nullptr)
        view = m_current_item != nullptr ? m_current_item->view : nullptr;
    if (view == nullptr)
        return;
    raise_view(on_duplicate_request, view, view->get_document());
}

void DocumentsViewControl::request_new_tab()
{
    raise_view(on_new_tab_request, nullptr, nullptr);
}

std::wstring DocumentsViewControl::make_unique_name() const
{
    std::wstring candidate = L"Image";
    std::int32_t counter = 0;
    // Each clash restarts the scan from the first tab, because the new candidate may match a tab
    // already passed. With tabs Image1 and Image, the second tab rejects "Image", the restarted
    // scan rejects "Image1", and "Image2" is returned.
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const auto& item : m_items)
            if (get_display_name(*item) == candidate)
            {
                ++counter;
                candidate = format(L"Image%d", counter);
                taken = true;
                break;
            }
    }
    return candidate;
}

void DocumentsViewControl::close_all_renderings()
{
    for (const auto& item : m_items)
        item->view->close_rendering();
}

void DocumentsViewControl::refresh_filters(PVNLib::FilterStorageBase* storage)
{
    // Nothing is closed here. close_locked serves only for its update lock, which is released even
    // if refreshing a filter throws.
    close_locked([&] {
        for (const auto& item : m_items)
            item->view->refresh_filter(storage);
    });
}

// A tab whose document has a filter but no preview yet has a manager without a storage, which can neither stop
// nor restart: it is passed over as a tab without a manager is.
void DocumentsViewControl::stop_background_rendering()
{
    for (const auto& item : m_items)
        if (item.get() != m_current_item)
            if (PVNLib::RenderingManager* manager = item->view->get_document()->get_rendering_manager())
                if (manager->has_rendering_storage())
                    manager->stop_rendering();
}

void DocumentsViewControl::restart_background_rendering()
{
    for (const auto& item : m_items)
        if (item.get() != m_current_item)
            if (PVNLib::RenderingManager* manager = item->view->get_document()->get_rendering_manager())
                if (manager->has_rendering_storage())
                    manager->restart_rendering();
}

void DocumentsViewControl::refresh_current_preview()
{
    refresh_preview(get_current_view());
    reset_current_icon();
}

void DocumentsViewControl::refresh_preview(DocumentView& view)
{
    // Without a data exchange the preview gets a size of 1 by 1, never zero.
    std::int32_t width = 1;
    std::int32_t height = 1;
    if (PVNLib::DataExchange* exchange = view.get_document()->get_data_exchange())
        exchange->get_working_image_size(width, height);
    // A new size gives back the source caches' cells, which the fetching thread holds and writes while it
    // copies: a copy under way stops first and starts again into the new caches.
    FetchingManager* fetching = view.get_fetching_manager();
    // Only a copy that was under way is started again below; an idle manager stays idle.
    const bool copying = fetching != nullptr && !fetching->is_idle();
    if (copying)
        fetching->abort();
    view.get_preview()->set_image_size(width, height);
    view.get_preview()->set_content_state(Controls::FilterPreview::CONTENT_IMAGE);
    view.get_preview()->reset_zoom();
    if (copying)
        fetching->start();
}

void DocumentsViewControl::refresh_preview_keeping_fit(DocumentView& view)
{
    Controls::FilterPreview& preview = *view.get_preview();
    // Must be read before the refresh, which resets the zoom. The comparison is exact, so only a
    // preview whose zoom equals the computed fit is fitted again to the new image size; others
    // keep the reset zoom.
    const bool fitted = preview.get_zoom_factor() == preview.compute_fit_zoom();
    refresh_preview(view);
    if (fitted)
        preview.zoom_to_fit();
}

void DocumentsViewControl::update_preview_size_notices()
{
    const bool hide = m_services.get_preferences().get_hide_preview_size_notice();
    for (const auto& item : m_items)
    {
        PVNLib::DataExchange* exchange = item->view->get_document()->get_data_exchange();
        // The notice needs both conditions: the preference does not hide it and the document works
        // in proxy mode. A document without a data exchange never shows it.
        item->view->get_preview()->set_smaller_preview(!hide && exchange != nullptr && exchange->is_proxy_mode());
    }
}

std::int32_t DocumentsViewControl::run_export(ExportManager& manager)
{
    // The form is kept in a member for the length of the modal run, so that on_view_progress can
    // pass it the progress and preview of each rendering view.
    m_export_form = m_dialogs.create_export_form(*get_parent(), manager, *this);
    std::int32_t result = 0;
    try
    {
        result = m_export_form->run_modal();
    }
    catch (...)
    {
        // The run's failure goes on; the dialog goes in any case.
        try
        {
            free_export_form();
        }
        catch (...)
        {
        }
        throw;
    }
    // After a normal run a failure while releasing the dialog does reach the caller, unlike in the
    // handler above, where it gives way to the failure of the run.
    free_export_form();
    return result;
}

// Clears the field first, so that the control never refers to a dialog being released.
void DocumentsViewControl::free_export_form()
{
    if (!m_export_form)
        return;
    std::unique_ptr<IExportForm> form = std::move(m_export_form);
    form->release();
}

void DocumentsViewControl::get_artboard_ids(std::vector<std::int32_t>& ids) const
{
    // Earlier contents are dropped. Documents without an artboard add nothing, so the result may
    // be shorter than the tab list and its indexes do not match tab positions.
    ids.clear();
    ids.reserve(m_items.size());
    for (const auto& item : m_items)
        if (const Artboard* artboard = item->view->get_document()->get_artboard())
            ids.push_back(static_cast<std::int32_t>(artboard->get_id()));
}

void DocumentsViewControl::show_gamma_notice(bool corrected, std::int32_t direction, double gamma)
{
    // Needs a current tab, since get_current_view throws without one. An earlier gamma notice is
    // removed first, so the view shows only the latest one under this ID.
    INotifyManager& notices = *get_current_view().get_notify_manager();
    if (notices.has_message(L"GammaCorrectionMessageID"))
        notices.remove_message(L"GammaCorrectionMessageID");
    std::wstring text;
    // 1 selects the saving texts and 0 the loading texts; any other direction leaves only the link
    // to the options. The gamma value appears only for a corrected load, where 2.2 is printed as
    // "gamma 2.2".
    if (direction == 1)
        text = corrected ? L"The image was gamma-corrected to linear gamma during saving."
                         : L"The image was saved \"as is\", without gamma correction.";
    else if (direction == 0)
        text = corrected ? format(L"The image was gamma-corrected to gamma %.10g during loading.", gamma)
                         : L"The image was loaded \"as is\", without gamma correction.";
    text += Controls::ScriptBasedControl::get_format(0);
    text += L"For details, see ";
    text += format(Controls::ScriptBasedControl::get_format(5), L"OptionsGammaLink", L"Tools > Options > Gamma...");
    notices.add_message(text, L"GammaCorrectionMessageID", -1);
}

void DocumentsViewControl::hide_gamma_notice()
{
    INotifyManager& notices = *get_current_view().get_notify_manager();
    if (notices.has_message(L"GammaCorrectionMessageID"))
        notices.remove_message(L"GammaCorrectionMessageID");
}

bool DocumentsViewControl::on_options_changed_event(Zelk::OS::Environment&, const OptionsChangedEvent&)
{
    on_options_changed();
    return true;
}

void DocumentsViewControl::on_options_changed()
{
    const PVNCommon::Options& options = m_services.get_options();
    const PVNCommon::Options::Color border = options.get_border_color();
    // The components are scaled by 255, so 0.2 becomes 51 and 1.0 becomes 255. They must lie
    // between 0 and 1, or the cast to eight bits would not keep the value.
    const Controls::RGBColor color{static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.red * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.green * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.blue * 255))};
    // Every tab takes the options, also those after a tab whose rendering had to be rebuilt.
    for (const auto& item : m_items)
    {
        DocumentView& view = *item->view;
        Document& document = *view.get_document();
        Controls::FilterPreview& preview = *view.get_preview();
        preview.set_border_color(color.pack());
        preview.set_border_mix(options.get_border_transparency());
        preview.set_channel_label_visible(options.get_show_map_description());
        preview.set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
        bool dither_changed = false;
        // The dither option is not applied to documents with an artboard. For the others the
        // change is remembered, because it calls for a new rendering even when no rendering
        // setting differs.
        if (document.get_artboard() == nullptr && preview.get_dither() != options.get_dither())
        {
            preview.set_dither(options.get_dither());
            dither_changed = true;
        }
        INotifyManager& notices = *view.get_notify_manager();
        if (!options.get_show_rendering_complete_notice() && notices.has_message(L"TimingMessageID"))
            notices.remove_message(L"TimingMessageID");
        if (notices.has_message(L"UnsafeScriptMessageID"))
            notices.remove_message(L"UnsafeScriptMessageID");
        if (!options.get_gamma_correction_notification() && notices.has_message(L"GammaCorrectionMessageID"))
            notices.remove_message(L"GammaCorrectionMessageID");
        // Everything below dereferences the rendering manager and the preview storage. A tab that
        // is not ready has its preview options and notices updated and is then passed over.
        if (!document.is_render_ready())
            continue;
        PVNLib::RenderingManager& manager = *document.get_rendering_manager();
        // Starting from a copy of the present settings means that only the fields assigned below
        // can differ when the two are compared further down.
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.unsafe_scripts_enabled = options.get_enable_unsafe_script_execution();
        settings.lua_instructions_limit = options.get_lua_instructions_limit();
        settings.use_cache_preservation = options.get_use_cache_preservation();
        settings.cache_preservation_megapixels = options.get_cache_preservation_megapixels();
        // Progressive passes count only for output type 0; other types expect 0. With the option
        // at 3, a type 0 manager whose storage has a first pass of 2 is rebuilt, while another
        // type with a first pass of 0 is not.
        const std::int32_t passes = manager.get_output_type() == 0 ? options.get_progressive_passes() : 0;
        if (document.get_preview_storage()->get_first_pass() != passes)
        {
            manager.set_output_type(0);
            preview.set_fetch_mode(0);
            view.prepare_rendering(options.get_progressive_passes());
            // The storage is asked for again after prepare_rendering, so the current channel is
            // set on the one that the new rendering will use.
            document.get_preview_storage()->set_export_channels(document.get_current_channel());
            manager.start_rendering();
            continue;
        }
        if (settings == manager.get_settings(false))
        {
            // With equal settings, only a changed dither restarts the rendering, and the existing
            // results are kept. If neither changed, a rendering under way is left undisturbed.
            if (dither_changed)
            {
                document.get_preview_storage()->set_keep_results(true);
                manager.start_rendering();
            }
            continue;
        }
        // Rendering stops before the settings are replaced. The results belong to the old
        // settings, so they are not kept for the restart.
        manager.stop_rendering();
        manager.set_settings(settings);
        document.get_preview_storage()->set_keep_results(false);
        manager.start_rendering();
    }
}

// ---- Relays ----

void DocumentsViewControl::on_view_header_change(const DocumentViewEventArgs&)
{
    invalidate_header();
}

void DocumentsViewControl::on_document_name_changed(const DocumentNotifyEventArgs&)
{
    invalidate_header();
}

void DocumentsViewControl::on_view_progress(const DocumentViewProgressEventArgs& arguments)
{
    const Position position = find_item(arguments.view);
    if (position == m_items.end())
        throw Zelk::StateError(L"Header item not found.");
    DocumentsHeaderItem& item = **position;
    // Set only during run_export, so outside an export the progress goes just to the subscribers
    // and the tab itself.
    if (m_export_form != nullptr)
    {
        m_export_form->update_document_progress(arguments.view, arguments.percent);
        m_export_form->update_document_preview(arguments.view);
    }
    on_render_progress.raise(arguments);
    Document& document = *arguments.view->get_document();
    // Only a background tab gets the notice, and only if the option is on, this progress is marked
    // finished and the manager also reports the rendering as complete.
    if (&item != m_current_item && m_services.get_options().get_show_rendering_complete_notice() &&
        arguments.finished && document.get_rendering_manager()->is_rendering_complete())
        arguments.view->show_rendering_complete_notice();
    // The thumbnail follows the rendering as it advances. An icon that is not initialized is left
    // alone, and then the header is not redrawn from here.
    if (item.icon->is_initialized())
    {
        arguments.view->get_preview()->draw_channel_thumbnail(*item.icon, document.get_current_channel());
        invalidate_header();
    }
}

void DocumentsViewControl::on_view_state(const DocumentViewProgressEventArgs& arguments)
{
    const Position position = find_item(arguments.view);
    if (position == m_items.end())
        throw Zelk::StateError(L"Header item not found.");
    // Only the current tab's state reaches the subscribers, but the header is redrawn for a change
    // in any tab.
    if (position->get() == m_current_item)
        on_current_render_state_changed.raise(arguments);
    invalidate_header();
}

void DocumentsViewControl::on_view_failed(const DocumentViewEventArgs& arguments)
{
    // A failure in the current tab raises both events, the specific one first. A failure in a
    // background tab raises only on_render_failed.
    if (m_current_item != nullptr && arguments.view == m_current_item->view)
        on_current_render_failed.raise(arguments);
    on_render_failed.raise(arguments);
}

void DocumentsViewControl::on_view_zoom(const DocumentViewEventArgs& arguments)
{
    if (m_current_item != nullptr && arguments.view == m_current_item->view)
        on_current_zoom_changed.raise(arguments);
}

void DocumentsViewControl::on_view_link(const Controls::MessageEventArgs& arguments)
{
    // Links come here from the notices of every view and also from the control's own manager,
    // which the constructor subscribed to the same method.
    on_notice_link.raise(arguments);
}

void DocumentsViewControl::on_view_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    on_context_menu.raise(arguments);
}

void DocumentsViewControl::on_view_preset_images(const DocumentViewPresetImagesLoadingCompleteEventArgs& arguments)
{
    // The comparison uses the active document of the services, not m_current_item. For that
    // document the subscribers receive the event and nothing is started here; for any other one,
    // rendering starts directly if the arguments carry a manager.
    if (arguments.view->get_document() == m_services.get_active_document())
        on_preset_images_complete.raise(arguments);
    else if (arguments.manager != nullptr)
        arguments.manager->start_rendering();
}

} // namespace PVN
