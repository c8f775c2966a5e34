// The small modal window "Filter Library" through which every request of the online library client runs: one
// line of text with running dots and Cancel. Each operation posts one request, runs the window until the
// client's result event for it has been handled, shows what failed and answers a small result code. Cancel,
// a plain Escape or the close box aborts the client; the aborted request's own result ends the run, so that
// no answer of it is left to be taken for the next request's. Results of requests the window does not wait
// for (silent checks made elsewhere, late answers) are left alone.
#pragma once

#include "Application/OnlineLibrary/ConnectServerResults.h"

#include "PVNLib/Online/FilterSubmissionParameters.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Controls
{
class Control;
class CloseQueryEventArgs;
class ControlNotificationEventArgs;
class DotLabel;
class Form;
class KeyboardEventArgs;
class Panel;
class PushButton;
} // namespace Controls

namespace PVNLib
{
class CheckUpdatesReadyEvent;
class DownloadExceptionEvent;
class DownloadStorage;
class FilterInfo;
class HandshakeEvent;
class InitialDownloadEpilogReadyEvent;
class InitialDownloadPrologReadyEvent;
class PreSubmitDataReadyEvent;
class SearchReadyEvent;
class SelectedToDownloadEpilogReadyEvent;
class SelectedToDownloadPrologReadyEvent;
class SubmitReadyEvent;
class UsageStatsSentEvent;
} // namespace PVNLib

namespace PVN
{

class ApplicationResources;
class ServicesHost;

class ConnectServerForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Over the application's library client and environment.
    ConnectServerForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources);
    // Over the given client; what it changes in the library is told through the resources' filter library when
    // that library holds the client (none: not told).
    ConnectServerForm(Controls::Control* parent, Zelk::OS::Environment& environment, PVNLib::DownloadStorage& storage,
                      ApplicationResources* resources = nullptr);
    ~ConnectServerForm() override;
    void release() override;
    void dispose() override {}

    void set_caption(const std::wstring& caption);

    // The handshake, with Retry after a failure; a ConnectServerResults connect code.
    std::int32_t connect();
    std::int32_t connect(const std::wstring& label);
    bool send_usage_stats();
    // The library structure update in its two phases.
    bool initiate_update(const std::wstring& label);
    bool check_filter_updates(const std::wstring& label);
    bool download_selected_filters();
    // ArgumentError "Could not initiate search of empty string." for an empty text, before the window shows.
    bool search_filters(const std::wstring& text);
    std::int32_t authorize(const std::wstring& login, const std::wstring& password);
    std::int32_t submit_filter(const PVNLib::FilterInfo& filter, std::int32_t category_id, std::int32_t family_id,
                               const PVNLib::SubmitParams::RenderedImages& images, std::uint32_t main_image_checksum,
                               std::uint32_t main_image_size, std::uint32_t mask_image_checksum,
                               std::uint32_t mask_image_size, const std::set<std::wstring>& standard_images);

    Controls::Form& get_form() { return *m_form; }
    Controls::PushButton& get_cancel_button() { return *m_cancel_button; }
    Controls::DotLabel& get_label() { return *m_label; }
    const Zelk::LocalizedString& get_offline_notice() const { return m_offline_notice; }

    // Asks whether to download the newer program the library reported; downloads it on Yes.
    static void offer_update(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources,
                             const std::wstring& title, const std::wstring& message);
    // Installs this window as the filter updates' connection window; each window asks for the application's
    // resources when it opens (null while there is no application).
    static void install_updates_connection_window(std::function<ApplicationResources*()> resources);

private:
    // The request the running window waits for.
    enum class Waiting
    {
        nothing,
        handshake,
        usage_stats,
        update_prolog,
        update_epilog,
        check,
        download_prolog,
        download_epilog,
        search,
        pre_submit,
        submit,
    };

    // Runs the window until the request's result ends it; the modal result (1 completed, 2 cancelled).
    std::int32_t run(const std::wstring& label, Waiting waiting, bool abort_first, void (ConnectServerForm::*post)());
    void end(std::int32_t modal_result);
    // A failed handshake: asks whether to try again and ends the run, the run ending first with end_first.
    void end_with_retry_question(bool end_first);
    void show_failure(ConnectServerResults::Operation operation, std::int32_t status, const std::wstring& reason);
    void show(const std::wstring& message, std::int32_t icon);
    void cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    // The close box cancels a running request and keeps the window until its answer; a second one closes it.
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    void remove_handlers(Zelk::DeferredException& deferred);
    // The library visual's notification before the library changes (true) or after an update ended (false).
    void raise_library_event(bool changing);

    void post_handshake();
    void post_usage_stats();
    void post_update();
    void post_check();
    void post_download();
    void post_search();
    void post_pre_submit();
    void post_submit();

    bool on_handshake(Zelk::OS::Environment&, const PVNLib::HandshakeEvent& event);
    bool on_usage_stats_sent(Zelk::OS::Environment&, const PVNLib::UsageStatsSentEvent& event);
    bool on_initial_download_prolog_ready(Zelk::OS::Environment&, const PVNLib::InitialDownloadPrologReadyEvent& event);
    bool on_initial_download_epilog_ready(Zelk::OS::Environment&, const PVNLib::InitialDownloadEpilogReadyEvent& event);
    bool on_check_updates_ready(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event);
    bool on_selected_to_download_prolog_ready(Zelk::OS::Environment&,
                                              const PVNLib::SelectedToDownloadPrologReadyEvent&);
    bool on_selected_to_download_epilog_ready(Zelk::OS::Environment&,
                                              const PVNLib::SelectedToDownloadEpilogReadyEvent& e);
    bool on_search_ready(Zelk::OS::Environment&, const PVNLib::SearchReadyEvent& event);
    bool on_pre_submit_data_ready(Zelk::OS::Environment&, const PVNLib::PreSubmitDataReadyEvent& event);
    bool on_submit_ready(Zelk::OS::Environment&, const PVNLib::SubmitReadyEvent& event);
    bool on_request_exception(Zelk::OS::Environment&, const PVNLib::DownloadExceptionEvent& event);

    std::int32_t m_authorize_result = 0;
    std::int32_t m_submit_result = 0;
    std::int32_t m_connect_result = 0;
    bool m_retry = false;
    Zelk::LocalizedString m_offline_notice;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Control* m_parent;
    Controls::Panel* m_panel = nullptr;
    Controls::DotLabel* m_label = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;

    Zelk::OS::Environment& m_environment;
    PVNLib::DownloadStorage& m_storage;
    ApplicationResources* m_resources;
    Waiting m_waiting = Waiting::nothing;
    // The arguments of the request being posted.
    std::wstring m_search_text;
    std::wstring m_login;
    std::wstring m_password;
    std::function<void()> m_submit;
};

} // namespace PVN
