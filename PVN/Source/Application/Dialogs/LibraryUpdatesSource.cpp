#include "Application/Dialogs/LibraryUpdatesSource.h"

#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Dialogs/ConnectServerForm.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

namespace
{

using PVNLib::DownloadResult;
namespace RequestType = PVNLib::DownloadRequestType;

template <class Answer>
using AnswerHandler = Zelk::OS::MethodEventHandler<Answer, LibraryUpdatesSource>;

constexpr std::int32_t FAILED = 2;

} // namespace

LibraryUpdatesSource::LibraryUpdatesSource(Zelk::OS::Environment& environment, PVNLib::DownloadStorage& storage,
                                           PVNLib::FilterStorage& library, Controls::RGBColor placeholder,
                                           ProgramUpdate program_update)
    : m_environment(environment), m_storage(storage), m_library(library), m_store(library.get_library_structure()),
      m_placeholder(placeholder), m_program_update(std::move(program_update))
{
    try
    {
        m_environment.add_handler(AnswerHandler<PVNLib::HandshakeEvent>(&LibraryUpdatesSource::on_handshake, this));
        m_environment.add_handler(AnswerHandler<PVNLib::CheckUpdatesReadyEvent>(&LibraryUpdatesSource::on_check, this));
        m_environment.add_handler(
            AnswerHandler<PVNLib::InitialDownloadPrologReadyEvent>(&LibraryUpdatesSource::on_update_prolog, this));
        m_environment.add_handler(
            AnswerHandler<PVNLib::InitialDownloadEpilogReadyEvent>(&LibraryUpdatesSource::on_update_epilog, this));
        m_environment.add_handler(
            AnswerHandler<PVNLib::SelectedToDownloadPrologReadyEvent>(&LibraryUpdatesSource::on_install_prolog, this));
        m_environment.add_handler(
            AnswerHandler<PVNLib::SelectedToDownloadEpilogReadyEvent>(&LibraryUpdatesSource::on_install_epilog, this));
        m_environment.add_handler(AnswerHandler<PVNLib::DownloadExceptionEvent>(&LibraryUpdatesSource::on_exception, this));
    }
    catch (...)
    {
        remove_handlers();
        throw;
    }
}

LibraryUpdatesSource::~LibraryUpdatesSource()
{
    if (m_handler)
        m_storage.m_filter_data_ready.subscribe(nullptr);
    remove_handlers();
}

void LibraryUpdatesSource::remove_handlers()
{
    const auto remove = [this](const Zelk::OS::EventHandler& handler) {
        if (m_environment.has_handler(handler))
            m_environment.remove_handler(handler);
    };
    remove(AnswerHandler<PVNLib::HandshakeEvent>(&LibraryUpdatesSource::on_handshake, this));
    remove(AnswerHandler<PVNLib::CheckUpdatesReadyEvent>(&LibraryUpdatesSource::on_check, this));
    remove(AnswerHandler<PVNLib::InitialDownloadPrologReadyEvent>(&LibraryUpdatesSource::on_update_prolog, this));
    remove(AnswerHandler<PVNLib::InitialDownloadEpilogReadyEvent>(&LibraryUpdatesSource::on_update_epilog, this));
    remove(AnswerHandler<PVNLib::SelectedToDownloadPrologReadyEvent>(&LibraryUpdatesSource::on_install_prolog, this));
    remove(AnswerHandler<PVNLib::SelectedToDownloadEpilogReadyEvent>(&LibraryUpdatesSource::on_install_epilog, this));
    remove(AnswerHandler<PVNLib::DownloadExceptionEvent>(&LibraryUpdatesSource::on_exception, this));
}

void LibraryUpdatesSource::abort()
{
    m_storage.abort();
}

void LibraryUpdatesSource::reset_update_queue()
{
    m_storage.clear_downloads();
}

void LibraryUpdatesSource::count_library_window()
{
    m_store.increment_library_run_count();
}

void LibraryUpdatesSource::set_handler(Handler handler)
{
    m_handler = std::move(handler);
    m_storage.m_filter_data_ready.subscribe(
        m_handler ? Zelk::Events::make_invoke_adapter(this, &LibraryUpdatesSource::on_filter_data) : nullptr);
}

// ---- The connection windows ----

std::int32_t LibraryUpdatesSource::run_window(Controls::Control* parent, const std::wstring& text, Waiting waiting,
                                              const std::function<void()>& start, const std::function<void()>& cancel)
{
    ConnectServerForm window(parent);
    Zelk::ReleaseGuard guard(window);
    m_window = &window;
    m_waiting = waiting;
    m_result = FAILED;
    m_failure_status = 0;
    m_failure_message.clear();
    std::int32_t result = FAILED;
    try
    {
        result = window.run(text, [&start](ConnectServerForm&) { start(); }, cancel);
    }
    catch (...)
    {
        m_window = nullptr;
        m_waiting = Waiting::nothing;
        throw;
    }
    m_window = nullptr;
    m_waiting = Waiting::nothing;
    guard.release();
    if (m_failure_status == DownloadResult::STATUS_TCP_ERROR)
        raise({EVENT_CONNECTION_FAILURE, 0, nullptr, PVNLib::DownloadStorage::get_connection_error_text()});
    else if (m_failure_status == DownloadResult::STATUS_ERROR && !m_failure_message.empty())
        raise({EVENT_SERVICE_ERROR, 0, nullptr, m_failure_message});
    return result;
}

void LibraryUpdatesSource::finish(std::int32_t result, std::int32_t status, const std::wstring& message)
{
    m_waiting = Waiting::nothing;
    m_failure_status = status;
    m_failure_message = message;
    if (m_window != nullptr)
        m_window->finish(result);
}

std::int32_t LibraryUpdatesSource::connect(Controls::Control* parent)
{
    // The client drops its records for the new answers: the list made of them goes first.
    m_entries.clear();
    m_parent = parent;
    return run_window(
        parent, L"Connecting to the server", Waiting::handshake, [this] { m_storage.handshake(false); },
        [this] { m_storage.abort(); });
}

bool LibraryUpdatesSource::fetch_updates(Controls::Control* parent)
{
    m_entries.clear();
    const std::int32_t result = run_window(
        parent, L"Getting the list of filters", Waiting::check, [this] { m_storage.check_filter_updates(false); },
        [this] { m_storage.abort(); });
    return result == CONNECTED;
}

void LibraryUpdatesSource::download_queued(Controls::Control* parent)
{
    if (m_storage.get_downloads_count() == 0)
        return;
    run_window(
        parent, L"Downloading filters", Waiting::install_prolog,
        [this] { m_storage.download_selected_filters_prolog(); },
        [this] {
            // What was installed before the stop still joins the library.
            m_storage.abort();
            m_storage.download_selected_filters_epilog();
        });
}

// A cancelled request ends its window through Cancel; its late answer, like any answer nobody waits for, is
// left alone.
bool LibraryUpdatesSource::on_handshake(Zelk::OS::Environment&, PVNLib::HandshakeEvent& event)
{
    if (m_waiting != Waiting::handshake || event.m_result.m_status == DownloadResult::STATUS_CANCELED)
        return true;
    if (event.m_result.m_status == DownloadResult::STATUS_OK)
        finish(CONNECTED);
    else if (event.m_version_mismatch)
    {
        // Only a newer service asks for a newer program; an older one is simply not available.
        finish(PVNLib::get_application_version() < event.m_service_version ? NEEDS_NEWER_PROGRAM : FAILED);
    }
    else if (event.m_offline)
        finish(FAILED, DownloadResult::STATUS_ERROR, PVNLib::current_text(event.m_offline_messages));
    else
        finish(FAILED, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool LibraryUpdatesSource::on_check(Zelk::OS::Environment&, PVNLib::CheckUpdatesReadyEvent& event)
{
    if (m_waiting != Waiting::check || event.m_result.m_status == DownloadResult::STATUS_CANCELED)
        return true;
    if (event.m_result.m_status != DownloadResult::STATUS_OK)
        finish(FAILED, event.m_result.m_status, event.m_result.m_message);
    else if (event.m_code == PVNLib::CheckUpdatesReadyEvent::CODE_OFFERS_READY)
        finish(CONNECTED);
    else
    {
        // The library's structure changed or an installed filter was withdrawn: the full update brings the
        // structure and the library in step and builds the list.
        m_waiting = Waiting::update_prolog;
        m_storage.initiate_update_prolog();
    }
    return true;
}

bool LibraryUpdatesSource::on_update_prolog(Zelk::OS::Environment&, PVNLib::InitialDownloadPrologReadyEvent& event)
{
    if (m_waiting != Waiting::update_prolog || event.m_result.m_status == DownloadResult::STATUS_CANCELED)
        return true;
    if (event.m_result.m_status != DownloadResult::STATUS_OK)
    {
        finish(FAILED, event.m_result.m_status, event.m_result.m_message);
        return true;
    }
    m_waiting = Waiting::update_epilog;
    m_storage.initiate_update_epilog();
    return true;
}

bool LibraryUpdatesSource::on_update_epilog(Zelk::OS::Environment&, PVNLib::InitialDownloadEpilogReadyEvent& event)
{
    if (m_waiting != Waiting::update_epilog || event.m_result.m_status == DownloadResult::STATUS_CANCELED)
        return true;
    if (event.m_result.m_status == DownloadResult::STATUS_OK)
        finish(CONNECTED);
    else
        finish(FAILED, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool LibraryUpdatesSource::on_install_prolog(Zelk::OS::Environment&, PVNLib::SelectedToDownloadPrologReadyEvent&)
{
    if (m_waiting != Waiting::install_prolog)
        return true;
    // Also after a failure: the filters installed before it join the library.
    m_waiting = Waiting::install_epilog;
    m_storage.download_selected_filters_epilog();
    return true;
}

bool LibraryUpdatesSource::on_install_epilog(Zelk::OS::Environment&, PVNLib::SelectedToDownloadEpilogReadyEvent& event)
{
    if (m_waiting != Waiting::install_epilog)
        return true;
    if (event.m_result.m_status == DownloadResult::STATUS_OK || event.m_result.m_status == DownloadResult::STATUS_CANCELED)
        finish(CONNECTED);
    else
        finish(FAILED, event.m_result.m_status, event.m_result.m_message);
    return true;
}

bool LibraryUpdatesSource::on_exception(Zelk::OS::Environment&, PVNLib::DownloadExceptionEvent& event)
{
    // A request whose body failed answers with this in place of its result: the window must not wait on.
    std::int32_t expected = 0;
    switch (m_waiting)
    {
    case Waiting::handshake:
        expected = RequestType::HANDSHAKE;
        break;
    case Waiting::check:
        expected = RequestType::CHECK_UPDATES;
        break;
    case Waiting::update_prolog:
        expected = RequestType::UPDATE_PROLOG;
        break;
    case Waiting::update_epilog:
        expected = RequestType::UPDATE_EPILOG;
        break;
    case Waiting::install_prolog:
        expected = RequestType::INSTALL_PROLOG;
        break;
    case Waiting::install_epilog:
        expected = RequestType::INSTALL_EPILOG;
        break;
    case Waiting::nothing:
        return true;
    }
    if (event.m_type != expected)
        return true;
    if (m_waiting == Waiting::install_prolog)
    {
        m_waiting = Waiting::install_epilog;
        m_storage.download_selected_filters_epilog();
    }
    else
        finish(FAILED);
    return true;
}

// ---- The list ----

std::vector<const UpdatesSource::Update*> LibraryUpdatesSource::get_updates()
{
    m_entries.clear();
    PVNLib::DownloadCategory& updates = m_storage.get_category(m_storage.get_library_categories_count() + 2);
    std::vector<PVNLib::DownloadCategory::Position> positions;
    for (auto position = updates.begin(); position != updates.end(); ++position)
        positions.push_back(position);
    std::stable_sort(positions.begin(), positions.end(), PVNLib::FilterOrderByCategory(m_store));
    std::vector<const Update*> list;
    for (const PVNLib::DownloadCategory::Position position : positions)
    {
        auto entry = std::make_unique<Entry>();
        entry->position = position;
        refresh(*entry);
        list.push_back(&entry->update);
        m_entries.push_back(std::move(entry));
    }
    return list;
}

void LibraryUpdatesSource::refresh(Entry& entry)
{
    const PVNLib::FilterUpdateInfo& record = **entry.position;
    Update& update = entry.update;
    update.state = record.get_state();
    update.family_id = record.get_family_id();
    update.version = record.get_version_id();
    update.name = PVNLib::current_text(record.get_names());
    update.author = record.get_author_stamp();
    update.small_preview = record.has_small_preview() ? &record.get_small_preview() : nullptr;
    update.has_info = record.has_info();
    if (update.has_info)
    {
        const PVNLib::LibraryFilterInfo& info = record.get_info();
        update.description = PVNLib::current_text(info.get_description());
        update.update_notes = PVNLib::current_text(info.get_update_notes());
    }
}

LibraryUpdatesSource::Entry& LibraryUpdatesSource::entry_of(const Update& update) const
{
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (&entry->update == &update)
            return *entry;
    throw Zelk::ArgumentError(L"The update is not in the list of filter updates.");
}

void LibraryUpdatesSource::drop_requests()
{
    m_storage.clear_download_queue();
}

bool LibraryUpdatesSource::is_viewed(const Update& update) const
{
    return m_store.get_view_state(update.family_id, update.version, static_cast<std::uint32_t>(update.state));
}

void LibraryUpdatesSource::set_viewed(const Update& update)
{
    m_store.set_viewed(update.family_id, update.version, true);
}

bool LibraryUpdatesSource::local_family_has_presets(std::int32_t family_id) const
{
    const PVNLib::LibraryFilterInfo* local = m_library.get_library_filter(family_id);
    return local != nullptr && local->get_presets_count() > 0;
}

void LibraryUpdatesSource::request_info(const Update& update, std::int32_t priority)
{
    m_storage.add_xml_to_download_queue(entry_of(update).position, priority);
}

void LibraryUpdatesSource::request_small_preview(const Update& update, std::int32_t priority)
{
    m_storage.add_small_preview_to_download_queue(entry_of(update).position, priority);
}

void LibraryUpdatesSource::queue_download(const Update& update)
{
    m_storage.add_to_downloads(**entry_of(update).position);
}

void LibraryUpdatesSource::start_program_update()
{
    if (m_program_update)
        m_program_update(m_parent, m_storage.get_service_version());
}

void LibraryUpdatesSource::raise(const Event& event)
{
    if (m_handler)
    {
        // A copy: the handler may unbind itself.
        const Handler handler = m_handler;
        handler(event);
    }
}

void LibraryUpdatesSource::on_filter_data(PVNLib::FilterDataReadyEventArgs& arguments)
{
    Entry* found = nullptr;
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (*entry->position == *arguments.m_filter)
            found = entry.get();
    Event event;
    event.update = found != nullptr ? &found->update : nullptr;
    switch (arguments.m_result.m_status)
    {
    case DownloadResult::STATUS_OK:
        if (found != nullptr)
            refresh(*found);
        event.kind = EVENT_DATA_READY;
        event.data_kind = arguments.m_data_kind == PVNLib::FilterDataReadyEventArgs::DATA_XML
                              ? DATA_INFO
                              : arguments.m_data_kind;
        break;
    case DownloadResult::STATUS_TCP_ERROR:
        event.kind = EVENT_CONNECTION_FAILURE;
        event.text = PVNLib::DownloadStorage::get_connection_error_text();
        break;
    case DownloadResult::STATUS_ERROR:
        // A failure without a word for the user leaves the item without its data.
        if (arguments.m_result.m_message.empty())
            return;
        event.kind = EVENT_SERVICE_ERROR;
        event.text = arguments.m_result.m_message;
        break;
    default:
        return;
    }
    raise(event);
}

std::uint32_t run_filter_updates(Controls::Control* parent, NotifyManager* notify)
{
    LocalApplication& application = LocalApplication::get_instance();
    FilterStorageVisual& visual = application.open_filter_library();
    LibraryUpdatesSource source(application.get_environment(), visual.get_download_storage(),
                                visual.get_filter_storage(), visual.get_placeholder_color(),
                                [](Controls::Control* window, const PVNLib::Version& version) {
                                    LocalApplication::get_instance().download_update_installer(window, version);
                                });
    return run_filter_updates(parent, source, notify);
}

} // namespace PVN
