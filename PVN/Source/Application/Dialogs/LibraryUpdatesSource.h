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
#include <string>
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

class FilterStorageVisual;
class NotifyManager;
class ServicesHost;

class LibraryUpdatesSource : public UpdatesSource, public Zelk::Features::NonCopyable
{
public:
    // Downloads the program of the version, over the parent window.
    using ProgramUpdate = std::function<void(Controls::Control* parent, const PVNLib::Version& version)>;

    // What a connection window does while it runs: the handshake, the update check or the full update (with the
    // label as its text), the download of the queued filters.
    enum class ConnectionStep
    {
        connect,
        check_filter_updates,
        initiate_update,
        download_selected_filters,
    };
    // Runs the step in a connection window of its own over the parent, on the client's environment and
    // downloads. Answers CONNECTED, NEEDS_NEWER_PROGRAM or another code for the handshake, 1 or 0 (done or not)
    // for the other steps.
    using ConnectionWindow =
        std::function<std::int32_t(Controls::Control* parent, Zelk::OS::Environment& environment,
                                   PVNLib::DownloadStorage& storage, ConnectionStep step, const std::wstring& label)>;
    // Installs the connection window of every source (the online library installs its window); without one a
    // step throws StateError.
    static void install_connection_window(ConnectionWindow window);

    // The client answers in the environment; the visual's download storage, its filter library (the one the
    // client installs into), its placeholder colour and its list fonts serve the dialog.
    LibraryUpdatesSource(Zelk::OS::Environment& environment, FilterStorageVisual& visual, ProgramUpdate program_update);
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
    Zelk::NativeFont& get_list_font(bool bold, double scale) override;

private:
    struct Entry
    {
        Update update;
        PVNLib::DownloadCategory::Position position;
    };

    // Runs the step in the installed connection window over the parent.
    std::int32_t run_window(Controls::Control* parent, ConnectionStep step, const std::wstring& label = {});
    Entry& entry_of(const Update& update) const;
    static void refresh(Entry& entry);
    void raise(const Event& event);

    bool on_check(Zelk::OS::Environment& environment, const PVNLib::CheckUpdatesReadyEvent& event);
    void on_filter_data(const PVNLib::FilterDataReadyEventArgs& arguments);
    void remove_handlers();

    Zelk::OS::Environment& m_environment;
    FilterStorageVisual& m_visual;
    PVNLib::DownloadStorage& m_storage;
    PVNLib::FilterStorage& m_library;
    PVNLib::LibraryStructure& m_store;
    Controls::RGBColor m_placeholder;
    ProgramUpdate m_program_update;
    Controls::Control* m_parent = nullptr;
    Handler m_handler;
    std::vector<std::unique_ptr<Entry>> m_entries;

    // The code of the last check the window asked for.
    std::int32_t m_check_code = 0;
};

// Runs the filter updates window over the services' filter library and, when updates were queued, posts the
// notification on the browser's strip (none when notify is null). Returns the number of updates queued.
std::uint32_t run_filter_updates(Controls::Control* parent, ServicesHost& services, NotifyManager* notify);

} // namespace PVN
