// The filter updates window's source over the filter library's online client: the connection and list
// windows wait for the client's answers, the "Updates" list in the library's update order, the view states
// of the library structure, the download queues for missing information and previews, the download queue of
// filters, and the client's notifications passed on to the window.
#pragma once

#include "Application/Dialogs/UpdatesSource.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/DownloadCategory.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace PVNLib
{
class CheckUpdatesReadyEvent;
class DownloadExceptionEvent;
class DownloadStorage;
class FilterDataReadyEventArgs;
class FilterStorage;
class HandshakeEvent;
class InitialDownloadEpilogReadyEvent;
class InitialDownloadPrologReadyEvent;
class LibraryStructure;
class SelectedToDownloadEpilogReadyEvent;
class SelectedToDownloadPrologReadyEvent;
} // namespace PVNLib

namespace PVN
{

class ConnectServerForm;
class NotifyManager;

class LibraryUpdatesSource : public UpdatesSource, public Zelk::Features::NonCopyable
{
public:
    // Downloads the program of the version, over the parent window.
    using ProgramUpdate = std::function<void(Controls::Control* parent, const PVNLib::Version& version)>;

    // The client answers in the environment; the library is the one the client installs into.
    LibraryUpdatesSource(Zelk::OS::Environment& environment, PVNLib::DownloadStorage& storage,
                         PVNLib::FilterStorage& library, Controls::RGBColor placeholder, ProgramUpdate program_update);
    ~LibraryUpdatesSource() override;

    void abort() override;
    void reset_update_queue() override;
    void count_library_window() override;
    void set_handler(Handler handler) override;
    std::int32_t connect(Controls::Control* parent) override;
    bool fetch_updates(Controls::Control* parent) override;
    std::vector<const Update*> get_updates() override;
    void drop_requests() override;
    bool is_viewed(const Update& update) const override;
    void set_viewed(const Update& update) override;
    bool local_family_has_presets(std::int32_t family_id) const override;
    void request_info(const Update& update, std::int32_t priority) override;
    void request_small_preview(const Update& update, std::int32_t priority) override;
    void queue_download(const Update& update) override;
    void download_queued(Controls::Control* parent) override;
    void start_program_update() override;
    Controls::RGBColor get_placeholder_color() const override { return m_placeholder; }

private:
    // What the running window waits for.
    enum class Waiting
    {
        nothing,
        handshake,
        check,
        update_prolog,
        update_epilog,
        install_prolog,
        install_epilog,
    };
    struct Entry
    {
        Update update;
        PVNLib::DownloadCategory::Position position;
    };

    // Runs a connection window with the text until the answer finishes it; a failure the client reported is
    // passed to the handler once the window is closed.
    std::int32_t run_window(Controls::Control* parent, const std::wstring& text, Waiting waiting,
                            const std::function<void()>& start, const std::function<void()>& cancel);
    // Ends the running window with the result; a failure of the client (status and message) is kept for the
    // handler.
    void finish(std::int32_t result, std::int32_t status = 0, const std::wstring& message = std::wstring());
    Entry& entry_of(const Update& update) const;
    static void refresh(Entry& entry);
    void raise(const Event& event);

    bool on_handshake(Zelk::OS::Environment& environment, PVNLib::HandshakeEvent& event);
    bool on_check(Zelk::OS::Environment& environment, PVNLib::CheckUpdatesReadyEvent& event);
    bool on_update_prolog(Zelk::OS::Environment& environment, PVNLib::InitialDownloadPrologReadyEvent& event);
    bool on_update_epilog(Zelk::OS::Environment& environment, PVNLib::InitialDownloadEpilogReadyEvent& event);
    bool on_install_prolog(Zelk::OS::Environment& environment, PVNLib::SelectedToDownloadPrologReadyEvent& event);
    bool on_install_epilog(Zelk::OS::Environment& environment, PVNLib::SelectedToDownloadEpilogReadyEvent& event);
    bool on_exception(Zelk::OS::Environment& environment, PVNLib::DownloadExceptionEvent& event);
    void on_filter_data(PVNLib::FilterDataReadyEventArgs& arguments);
    void remove_handlers();

    Zelk::OS::Environment& m_environment;
    PVNLib::DownloadStorage& m_storage;
    PVNLib::FilterStorage& m_library;
    PVNLib::LibraryStructure& m_store;
    Controls::RGBColor m_placeholder;
    ProgramUpdate m_program_update;
    Controls::Control* m_parent = nullptr;
    Handler m_handler;
    std::vector<std::unique_ptr<Entry>> m_entries;

    ConnectServerForm* m_window = nullptr;
    Waiting m_waiting = Waiting::nothing;
    std::int32_t m_result = 0;
    // The client's failure of the last window (status 0 for none), reported when the window is closed.
    std::int32_t m_failure_status = 0;
    std::wstring m_failure_message;
};

// Runs the filter updates window over the application's filter library and, when updates were queued, posts
// the notification on the browser's strip (none when notify is null). Returns the number of updates queued.
std::uint32_t run_filter_updates(Controls::Control* parent, NotifyManager* notify);

} // namespace PVN
