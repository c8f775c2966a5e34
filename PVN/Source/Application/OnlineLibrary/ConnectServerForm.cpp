#include "Application/OnlineLibrary/ConnectServerForm.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/DotLabel.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"

#include <utility>


namespace PVN
{

namespace
{

using PVNLib::DownloadResult;
using Operation = ConnectServerResults::Operation;
namespace RequestType = PVNLib::DownloadRequestType;

template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, ConnectServerForm>;

constexpr double WIDTH = 405;
constexpr double HEIGHT = 54;

// Ends with 1 for a completed request, else 2.
std::int32_t modal_result_of(std::int32_t status)
{
    return status == DownloadResult::STATUS_OK ? 1 : 2;
}

} // namespace

ConnectServerForm::ConnectServerForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources)
    : ConnectServerForm(parent, services.get_environment(),
                        resources.get_filter_storage_visual().get_download_storage(), &resources)
{
}

ConnectServerForm::ConnectServerForm(Controls::Control* parent, Zelk::OS::Environment& environment,
                                     PVNLib::DownloadStorage& storage, ApplicationResources* resources)
    : m_parent(parent), m_environment(environment), m_storage(storage), m_resources(resources)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(L"Filter Library");
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConnectServerForm::on_key_down));
        m_form->m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConnectServerForm::on_close_query));
        m_panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_cancel_button =
            DialogLayout::create_button(m_panel, L"Cancel", {WIDTH - 10 - 75 + 1, 15, WIDTH - 10 + 1, 39}, 1);
        m_cancel_button->set_anchors(6);
        m_cancel_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConnectServerForm::cancel));
        m_form->set_default_button(m_cancel_button);
        m_label = new Controls::DotLabel(m_panel);
        m_label->set_bounds({16, 21, 16 + 270, 21 + 14});
        m_label->set_auto_size(true);
        m_label->set_visible(true);

        m_environment.add_handler(Handler<PVNLib::HandshakeEvent>(&ConnectServerForm::on_handshake, this));
        m_environment.add_handler(Handler<PVNLib::UsageStatsSentEvent>(&ConnectServerForm::on_usage_stats_sent, this));
        m_environment.add_handler(Handler<PVNLib::InitialDownloadPrologReadyEvent>(
            &ConnectServerForm::on_initial_download_prolog_ready, this));
        m_environment.add_handler(Handler<PVNLib::InitialDownloadEpilogReadyEvent>(
            &ConnectServerForm::on_initial_download_epilog_ready, this));
        m_environment.add_handler(
            Handler<PVNLib::CheckUpdatesReadyEvent>(&ConnectServerForm::on_check_updates_ready, this));
        m_environment.add_handler(Handler<PVNLib::SelectedToDownloadPrologReadyEvent>(
            &ConnectServerForm::on_selected_to_download_prolog_ready, this));
        m_environment.add_handler(Handler<PVNLib::SelectedToDownloadEpilogReadyEvent>(
            &ConnectServerForm::on_selected_to_download_epilog_ready, this));
        m_environment.add_handler(Handler<PVNLib::SearchReadyEvent>(&ConnectServerForm::on_search_ready, this));
        m_environment.add_handler(
            Handler<PVNLib::PreSubmitDataReadyEvent>(&ConnectServerForm::on_pre_submit_data_ready, this));
        m_environment.add_handler(Handler<PVNLib::SubmitReadyEvent>(&ConnectServerForm::on_submit_ready, this));
        m_environment.add_handler(
            Handler<PVNLib::DownloadExceptionEvent>(&ConnectServerForm::on_request_exception, this));
        // Registered, the window is centred on the display.
        m_form->center(false);
    }
    catch (...)
    {
        // The construction's own failure is the one passed on.
        Zelk::DeferredException ignored;
        remove_handlers(ignored);
        m_form->release();
        throw;
    }
}

ConnectServerForm::~ConnectServerForm()
{
    prepare_destruction();
}

void ConnectServerForm::remove_handlers(Zelk::DeferredException& deferred)
{
    const auto remove = [this, &deferred](const Zelk::OS::EventHandler& handler) {
        deferred.run([&] {
            if (m_environment.has_handler(handler))
                m_environment.remove_handler(handler);
        });
    };
    remove(Handler<PVNLib::HandshakeEvent>(&ConnectServerForm::on_handshake, this));
    remove(Handler<PVNLib::UsageStatsSentEvent>(&ConnectServerForm::on_usage_stats_sent, this));
    remove(
        Handler<PVNLib::InitialDownloadPrologReadyEvent>(&ConnectServerForm::on_initial_download_prolog_ready, this));
    remove(
        Handler<PVNLib::InitialDownloadEpilogReadyEvent>(&ConnectServerForm::on_initial_download_epilog_ready, this));
    remove(Handler<PVNLib::CheckUpdatesReadyEvent>(&ConnectServerForm::on_check_updates_ready, this));
    remove(Handler<PVNLib::SelectedToDownloadPrologReadyEvent>(&ConnectServerForm::on_selected_to_download_prolog_ready,
                                                               this));
    remove(Handler<PVNLib::SelectedToDownloadEpilogReadyEvent>(&ConnectServerForm::on_selected_to_download_epilog_ready,
                                                               this));
    remove(Handler<PVNLib::SearchReadyEvent>(&ConnectServerForm::on_search_ready, this));
    remove(Handler<PVNLib::PreSubmitDataReadyEvent>(&ConnectServerForm::on_pre_submit_data_ready, this));
    remove(Handler<PVNLib::SubmitReadyEvent>(&ConnectServerForm::on_submit_ready, this));
    remove(Handler<PVNLib::DownloadExceptionEvent>(&ConnectServerForm::on_request_exception, this));
}

void ConnectServerForm::release()
{
    // Every step runs whatever failed before: each handler that is still registered goes, then the form, then
    // the object base; the first failure is the one told.
    Zelk::DeferredException deferred;
    remove_handlers(deferred);
    deferred.run([this] { DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); }); });
    deferred.raise_if_any();
}

void ConnectServerForm::set_caption(const std::wstring& caption)
{
    m_form->set_text(caption);
}

// ---- Running a request ----

std::int32_t ConnectServerForm::run(const std::wstring& label, Waiting waiting, bool abort_first,
                                    void (ConnectServerForm::*post)())
{
    if (abort_first)
        m_storage.abort();
    m_cancel_button->set_enabled(true);
    m_form->center(false);
    m_label->set_text(label);
    m_waiting = waiting;
    try
    {
        (this->*post)();
        const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
        if (m_waiting != Waiting::nothing)
        {
            // Closed without the request's answer: cancelled, and the request must not run on unwatched.
            m_waiting = Waiting::nothing;
            m_storage.abort();
            return Controls::MODAL_RESULT_CANCEL;
        }
        return result;
    }
    catch (...)
    {
        m_waiting = Waiting::nothing;
        throw;
    }
}

void ConnectServerForm::end(std::int32_t modal_result)
{
    m_waiting = Waiting::nothing;
    m_form->set_modal_result(modal_result);
}

void ConnectServerForm::show(const std::wstring& message, std::int32_t icon)
{
    show_message_box(get_window_handle(m_parent), message, MESSAGE_BUTTONS_OK, icon, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

void ConnectServerForm::show_failure(Operation operation, std::int32_t status, const std::wstring& reason)
{
    const std::wstring message = ConnectServerResults::failure_message(operation, status, reason);
    if (!message.empty())
        show(message, MESSAGE_ICON_CAUTION);
}

void ConnectServerForm::cancel(const Controls::ControlNotificationEventArgs&)
{
    m_cancel_button->set_enabled(false);
    m_storage.abort();
}

void ConnectServerForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    if (m_waiting == Waiting::nothing || !m_cancel_button->is_enabled())
        return;
    arguments.can_close = false;
    Controls::ControlNotificationEventArgs none(m_cancel_button);
    cancel(none);
}

void ConnectServerForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    if (!DialogLayout::is_plain_escape(arguments))
        return;
    Controls::ControlNotificationEventArgs none(m_cancel_button);
    cancel(none);
}

void ConnectServerForm::post_handshake()
{
    m_storage.handshake(false);
}
void ConnectServerForm::post_usage_stats()
{
    m_storage.send_usage_stats();
}
void ConnectServerForm::post_update()
{
    m_storage.initiate_update_prolog();
}
void ConnectServerForm::post_check()
{
    m_storage.check_filter_updates(false);
}
void ConnectServerForm::post_download()
{
    m_storage.download_selected_filters_prolog();
}
void ConnectServerForm::post_search()
{
    m_storage.initiate_search_filters(m_search_text);
}
void ConnectServerForm::post_pre_submit()
{
    m_storage.get_pre_submit_info(m_login, m_password);
}
void ConnectServerForm::post_submit()
{
    m_submit();
}

std::int32_t ConnectServerForm::connect()
{
    return connect(L"Connecting to the server");
}

std::int32_t ConnectServerForm::connect(const std::wstring& label)
{
    bool abort_first = true;
    for (;;)
    {
        m_retry = false;
        m_connect_result = 0;
        if (run(label, Waiting::handshake, abort_first, &ConnectServerForm::post_handshake) == 2)
            return ConnectServerResults::CONNECT_CANCELLED;
        abort_first = false;
        if (m_connect_result != ConnectServerResults::CONNECT_FAILED)
            return m_connect_result;
        if (!m_retry)
            return ConnectServerResults::CONNECT_FAILED;
    }
}

bool ConnectServerForm::send_usage_stats()
{
    return run(L"Sending usage stats", Waiting::usage_stats, true, &ConnectServerForm::post_usage_stats) ==
           Controls::MODAL_RESULT_OK;
}

bool ConnectServerForm::initiate_update(const std::wstring& label)
{
    return run(label, Waiting::update_prolog, true, &ConnectServerForm::post_update) == Controls::MODAL_RESULT_OK;
}

bool ConnectServerForm::check_filter_updates(const std::wstring& label)
{
    return run(label, Waiting::check, true, &ConnectServerForm::post_check) == Controls::MODAL_RESULT_OK;
}

bool ConnectServerForm::download_selected_filters()
{
    return run(L"Downloading filters", Waiting::download_prolog, true, &ConnectServerForm::post_download) ==
           Controls::MODAL_RESULT_OK;
}

bool ConnectServerForm::search_filters(const std::wstring& text)
{
    if (text.empty())
        throw Zelk::ArgumentError(L"Could not initiate search of empty string.");
    m_search_text = text;
    return run(L"Searching", Waiting::search, true, &ConnectServerForm::post_search) == Controls::MODAL_RESULT_OK;
}

std::int32_t ConnectServerForm::authorize(const std::wstring& login, const std::wstring& password)
{
    m_login = login;
    m_password = password;
    m_authorize_result = ConnectServerResults::FAILED;
    const std::int32_t result = run(L"Authorizing", Waiting::pre_submit, true, &ConnectServerForm::post_pre_submit);
    m_password.clear();
    return result == Controls::MODAL_RESULT_OK ? m_authorize_result : ConnectServerResults::FAILED;
}

std::int32_t ConnectServerForm::submit_filter(const PVNLib::FilterInfo& filter, std::int32_t category_id,
                                              std::int32_t family_id,
                                              const PVNLib::SubmitParams::RenderedImages& images,
                                              std::uint32_t main_image_checksum, std::uint32_t main_image_size,
                                              std::uint32_t mask_image_checksum, std::uint32_t mask_image_size,
                                              const std::set<std::wstring>& standard_images)
{
    m_submit = [&] {
        m_storage.submit_new_filter(filter, category_id, family_id, images, main_image_checksum, main_image_size,
                                    mask_image_checksum, mask_image_size, standard_images);
    };
    m_submit_result = ConnectServerResults::FAILED;
    const std::int32_t result =
        run(L"Adding the filter to the submit queue", Waiting::submit, false, &ConnectServerForm::post_submit);
    m_submit = nullptr;
    return result == Controls::MODAL_RESULT_OK ? m_submit_result : ConnectServerResults::FAILED;
}

void ConnectServerForm::offer_update(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources,
                                     const std::wstring& title, const std::wstring& message)
{
    if (show_message_box_titled(get_window_handle(parent), message, title, MESSAGE_BUTTONS_YES_NO,
                                MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_YES)
        return;
    services.download_update_installer(
        parent, resources.get_filter_storage_visual().get_download_storage().get_service_version());
}

// ---- Result handlers ----

bool ConnectServerForm::on_handshake(Zelk::OS::Environment&, const PVNLib::HandshakeEvent& event)
{
    if (event.m_silent != 0 || m_waiting != Waiting::handshake)
        return true;
    const std::int32_t status = event.m_result.m_status;
    m_connect_result = ConnectServerResults::of_handshake(status, event.m_offline, event.m_version_mismatch,
                                                          event.m_service_version, PVNLib::get_application_version());
    if (status == DownloadResult::STATUS_CANCELED)
    {
        end(2);
        return true;
    }
    if (m_connect_result == ConnectServerResults::OFFLINE)
    {
        m_offline_notice = event.m_offline_messages;
        show(PVNLib::current_text(m_offline_notice), MESSAGE_ICON_INFORMATION);
        end(1);
        return true;
    }
    // A version mismatch is only reported: the caller decides whether to offer the newer program.
    if (m_connect_result != ConnectServerResults::CONNECT_FAILED || event.m_version_mismatch)
    {
        end(1);
        return true;
    }
    // A server that could not be reached ends the run before the question; a failed answer asks over the
    // waiting window first.
    end_with_retry_question(status == DownloadResult::STATUS_TCP_ERROR);
    return true;
}

void ConnectServerForm::end_with_retry_question(bool end_first)
{
    m_connect_result = ConnectServerResults::CONNECT_FAILED;
    if (end_first)
        end(1);
    const std::wstring question = PVNLib::DownloadStorage::get_connection_error_text();
    m_retry = show_message_box(get_window_handle(m_parent), question, MESSAGE_BUTTONS_RETRY_CANCEL,
                               MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST) == MESSAGE_RESULT_RETRY;
    if (!end_first)
        end(1);
}

bool ConnectServerForm::on_usage_stats_sent(Zelk::OS::Environment&, const PVNLib::UsageStatsSentEvent& event)
{
    if (m_waiting != Waiting::usage_stats)
        return true;
    end(modal_result_of(event.m_result.m_status));
    show_failure(Operation::usage_stats, event.m_result.m_status, event.m_result.m_message);
    return true;
}

void ConnectServerForm::raise_library_event(bool changing)
{
    if (m_resources == nullptr || !m_resources->has_filter_storage_visual())
        return;
    FilterStorageVisual& visual = m_resources->get_filter_storage_visual();
    if (&visual.get_download_storage() != &m_storage)
        return;
    const Zelk::Events::BaseEventArgs arguments;
    (changing ? visual.on_library_changing() : visual.on_library_updated()).raise(arguments);
}

bool ConnectServerForm::on_initial_download_prolog_ready(Zelk::OS::Environment&,
                                                         const PVNLib::InitialDownloadPrologReadyEvent& event)
{
    if (m_waiting != Waiting::update_prolog)
        return true;
    if (event.m_result.m_status == DownloadResult::STATUS_OK)
    {
        if (event.m_categories_changed || event.m_filters_removed)
            raise_library_event(true);
        m_waiting = Waiting::update_epilog;
        m_storage.initiate_update_epilog();
        return true;
    }
    end(2);
    show_failure(Operation::library_update, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_initial_download_epilog_ready(Zelk::OS::Environment&,
                                                         const PVNLib::InitialDownloadEpilogReadyEvent& event)
{
    if (m_waiting != Waiting::update_epilog)
        return true;
    raise_library_event(false);
    end(modal_result_of(event.m_result.m_status));
    show_failure(Operation::library_update, event.m_result.m_status, event.m_result.m_message);
    if (event.m_categories_changed)
        show(L"The category structure has been updated. Some categories may have been renamed, merged or deleted, "
             L"and some filters moved to other categories.",
             MESSAGE_ICON_INFORMATION);
    if (event.m_filters_removed)
        show(L"Some of the filters you downloaded earlier have been removed from the Filter Library. They have been "
             L"moved to My Filters.",
             MESSAGE_ICON_INFORMATION);
    return true;
}

bool ConnectServerForm::on_check_updates_ready(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event)
{
    if (event.m_silent != 0 || m_waiting != Waiting::check)
        return true;
    end(modal_result_of(event.m_result.m_status));
    show_failure(Operation::filter_check, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_selected_to_download_prolog_ready(Zelk::OS::Environment&,
                                                             const PVNLib::SelectedToDownloadPrologReadyEvent&)
{
    if (m_waiting != Waiting::download_prolog)
        return true;
    // Whatever the prolog's outcome, the epilog brings in what was downloaded and reports that outcome.
    raise_library_event(true);
    m_waiting = Waiting::download_epilog;
    m_storage.download_selected_filters_epilog();
    return true;
}

bool ConnectServerForm::on_selected_to_download_epilog_ready(Zelk::OS::Environment&,
                                                             const PVNLib::SelectedToDownloadEpilogReadyEvent& event)
{
    if (m_waiting != Waiting::download_epilog)
        return true;
    end(modal_result_of(event.m_result.m_status));
    show_failure(Operation::filter_download, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_search_ready(Zelk::OS::Environment&, const PVNLib::SearchReadyEvent& event)
{
    if (m_waiting != Waiting::search)
        return true;
    end(modal_result_of(event.m_result.m_status));
    show_failure(Operation::search, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_pre_submit_data_ready(Zelk::OS::Environment&, const PVNLib::PreSubmitDataReadyEvent& event)
{
    if (m_waiting != Waiting::pre_submit)
        return true;
    m_authorize_result = ConnectServerResults::of_authorization(event.m_result.m_status, event.m_submission_closed);
    end(1);
    if (!event.m_submission_closed)
        show_failure(Operation::authorization, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_submit_ready(Zelk::OS::Environment&, const PVNLib::SubmitReadyEvent& event)
{
    if (m_waiting != Waiting::submit)
        return true;
    m_submit_result = ConnectServerResults::of_submission(event.m_result.m_status, event.m_limit_reached != 0);
    end(1);
    if (event.m_limit_reached == 0)
        show_failure(Operation::submission, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool ConnectServerForm::on_request_exception(Zelk::OS::Environment&, const PVNLib::DownloadExceptionEvent& event)
{
    // A request whose body failed answers with this in place of its result: the window must not wait on.
    std::int32_t expected = 0;
    switch (m_waiting)
    {
    case Waiting::handshake:
        expected = RequestType::HANDSHAKE;
        break;
    case Waiting::usage_stats:
        expected = RequestType::SEND_USAGE_STATS;
        break;
    case Waiting::update_prolog:
        expected = RequestType::UPDATE_PROLOG;
        break;
    case Waiting::update_epilog:
        expected = RequestType::UPDATE_EPILOG;
        break;
    case Waiting::check:
        expected = RequestType::CHECK_UPDATES;
        break;
    case Waiting::download_prolog:
        expected = RequestType::INSTALL_PROLOG;
        break;
    case Waiting::download_epilog:
        expected = RequestType::INSTALL_EPILOG;
        break;
    case Waiting::search:
        expected = RequestType::SEARCH;
        break;
    case Waiting::pre_submit:
        expected = RequestType::PRE_SUBMIT;
        break;
    case Waiting::submit:
        expected = RequestType::SUBMIT;
        break;
    case Waiting::nothing:
        return true;
    }
    if (event.m_type != expected)
        return true;
    if (m_waiting == Waiting::download_prolog)
    {
        m_waiting = Waiting::download_epilog;
        m_storage.download_selected_filters_epilog();
        return true;
    }
    // A request that failed inside is a failed request, never a cancel: the user is told, as of one the library
    // refused, and a failed handshake may be tried again.
    if (m_waiting == Waiting::handshake)
    {
        end_with_retry_question(false);
        return true;
    }
    Operation operation = Operation::search;
    switch (m_waiting)
    {
    case Waiting::usage_stats:
        operation = Operation::usage_stats;
        break;
    case Waiting::update_prolog:
    case Waiting::update_epilog:
        operation = Operation::library_update;
        break;
    case Waiting::check:
        operation = Operation::filter_check;
        break;
    case Waiting::download_epilog:
        operation = Operation::filter_download;
        break;
    case Waiting::pre_submit:
        operation = Operation::authorization;
        break;
    case Waiting::submit:
        operation = Operation::submission;
        break;
    default:
        break;
    }
    // Authorization and submission answer their own failed code; the run itself ends as handled.
    end(m_waiting == Waiting::pre_submit || m_waiting == Waiting::submit ? 1 : 2);
    show(ConnectServerResults::unexpected_failure_message(operation), MESSAGE_ICON_CAUTION);
    return true;
}

void ConnectServerForm::install_updates_connection_window(std::function<ApplicationResources*()> resources)
{
    using Step = LibraryUpdatesSource::ConnectionStep;
    LibraryUpdatesSource::install_connection_window(
        [resources = std::move(resources)](Controls::Control* parent, Zelk::OS::Environment& environment,
                                           PVNLib::DownloadStorage& storage, Step step,
                                           const std::wstring& label) -> std::int32_t {
            ConnectServerForm window(parent, environment, storage, resources ? resources() : nullptr);
            Zelk::ReleaseGuard guard(window);
            std::int32_t result = 0;
            switch (step)
            {
            case Step::connect:
            {
                const std::int32_t code = window.connect();
                result = code == ConnectServerResults::CONNECTED             ? LibraryUpdatesSource::CONNECTED
                         : code == ConnectServerResults::NEEDS_NEWER_PROGRAM ? LibraryUpdatesSource::NEEDS_NEWER_PROGRAM
                                                                             : ConnectServerResults::CONNECT_FAILED;
                break;
            }
            case Step::check_filter_updates:
                result = window.check_filter_updates(label) ? 1 : 0;
                break;
            case Step::initiate_update:
                result = window.initiate_update(label) ? 1 : 0;
                break;
            case Step::download_selected_filters:
                result = window.download_selected_filters() ? 1 : 0;
                break;
            }
            guard.release();
            return result;
        });
}

} // namespace PVN
