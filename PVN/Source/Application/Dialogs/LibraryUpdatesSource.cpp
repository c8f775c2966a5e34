/*
 * Feeds an update list from the download client and the local filter library. Callers connect,
 * fetch the updates, then call get_updates, which builds the entries that later requests refer to;
 * answers to those requests arrive in on_filter_data, which refreshes the entry and passes an
 * event to the bound handler. Network steps run through a connection window installed once for all
 * sources. The entries hold positions in the client's update category, so they are cleared before
 * a step that renews it.
 */
#include "Application/Dialogs/LibraryUpdatesSource.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <utility>

namespace PVN
{

namespace
{

using PVNLib::DownloadResult;
namespace RequestType = PVNLib::DownloadRequestType;

// Ties an event type to a member function of this class; two handlers built from the same function
// and object are meant to name the same registration.
template <class Answer>
using AnswerHandler = Zelk::OS::MethodEventHandler<Answer, LibraryUpdatesSource>;

// The single code connect returns for each window result other than the two it passes through.
constexpr std::int32_t FAILED = 2;

LibraryUpdatesSource::ConnectionWindow& installed_window()
{
    // One window function shared by all sources, created empty at first use; run_window throws
    // until one is installed.
    static LibraryUpdatesSource::ConnectionWindow window;
    return window;
}

} // namespace

LibraryUpdatesSource::LibraryUpdatesSource(Zelk::OS::Environment& environment, FilterStorageVisual& visual,
                                           ProgramUpdate program_update)
    : m_environment(environment), m_visual(visual), m_storage(visual.get_download_storage()),
      m_library(visual.get_filter_storage()), m_store(m_library.get_library_structure()),
      m_placeholder(visual.get_placeholder_color()), m_program_update(std::move(program_update))
{
    // Registered from the start, so that on_check is in place before fetch_updates runs the window
    // whose answer it records.
    m_environment.add_handler(AnswerHandler<PVNLib::CheckUpdatesReadyEvent>(&LibraryUpdatesSource::on_check, this));
}

Zelk::NativeFont& LibraryUpdatesSource::get_list_font(bool bold, double scale)
{
    return m_visual.get_font(bold, scale);
}

LibraryUpdatesSource::~LibraryUpdatesSource()
{
    // set_handler subscribes this object only while a handler is bound, so only then is there an
    // adapter to take out before the object goes.
    if (m_handler)
        m_storage.m_filter_data_ready.subscribe(nullptr);
    remove_handlers();
}

// Builds a handler like the one the constructor added to find it again. The test lets the
// destructor call this even when the handler has already been removed.
void LibraryUpdatesSource::remove_handlers()
{
    const AnswerHandler<PVNLib::CheckUpdatesReadyEvent> handler(&LibraryUpdatesSource::on_check, this);
    if (m_environment.has_handler(handler))
        m_environment.remove_handler(handler);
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
    // Stored first, because the line below must test the member: the parameter has been moved
    // from. An empty handler ends the subscription, so no answers are processed for nobody.
    m_handler = std::move(handler);
    m_storage.m_filter_data_ready.subscribe(
        m_handler ? Zelk::Events::make_invoke_adapter(this, &LibraryUpdatesSource::on_filter_data) : nullptr);
}

// ---- The connection windows ----

void LibraryUpdatesSource::install_connection_window(ConnectionWindow window)
{
    installed_window() = std::move(window);
}

std::int32_t LibraryUpdatesSource::run_window(Controls::Control* parent, ConnectionStep step, const std::wstring& label)
{
    const ConnectionWindow& window = installed_window();
    if (!window)
        throw Zelk::StateError(L"No connection window is installed.");
    return window(parent, m_environment, m_storage, step, label);
}

std::int32_t LibraryUpdatesSource::connect(Controls::Control* parent)
{
    // The client drops its records for the new answers: the list made of them goes first.
    m_entries.clear();
    // Kept for start_program_update, which opens its window over the same parent.
    m_parent = parent;
    const std::int32_t code = run_window(parent, ConnectionStep::connect);
    return code == CONNECTED || code == NEEDS_NEWER_PROGRAM ? code : FAILED;
}

bool LibraryUpdatesSource::fetch_updates(Controls::Control* parent)
{
    m_entries.clear();
    // Forgets the code of an earlier check; otherwise a check that brings no usable answer could
    // pass for one whose offers are ready.
    m_check_code = 0;
    if (run_window(parent, ConnectionStep::check_filter_updates, L"Getting the list of filters") == 0)
        return false;
    if (m_check_code == PVNLib::CheckUpdatesReadyEvent::CODE_OFFERS_READY)
        return true;
    // The library's structure changed or an installed filter was withdrawn: the full update brings the structure
    // and the library in step and builds the list.
    return run_window(parent, ConnectionStep::initiate_update, L"Getting the list of filters") != 0;
}

void LibraryUpdatesSource::download_queued(Controls::Control* parent)
{
    // With nothing queued, no window opens.
    if (m_storage.get_downloads_count() == 0)
        return;
    // Also after a cancel, what was installed before the stop joins the library.
    run_window(parent, ConnectionStep::download_selected_filters);
}

bool LibraryUpdatesSource::on_check(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event)
{
    // Silent checks and failed answers leave the code alone, so fetch_updates judges only by a
    // successful check that was not silent.
    if (event.m_silent == 0 && event.m_result.m_status == DownloadResult::STATUS_OK)
        m_check_code = event.m_code;
    return true;
}

// ---- The list ----

std::vector<const UpdatesSource::Update*> LibraryUpdatesSource::get_updates()
{
    // Ends the life of each Update handed out before, so pointers from an earlier list must not be
    // used after this call.
    m_entries.clear();
    // The updates' category is found by counting from the library's own categories: with 10 of
    // them its index is 12.
    PVNLib::DownloadCategory& updates = m_storage.get_category(m_storage.get_library_categories_count() + 2);
    std::vector<PVNLib::DownloadCategory::Position> positions;
    for (auto position = updates.begin(); position != updates.end(); ++position)
        positions.push_back(position);
    // Sorts positions rather than records, which leaves the client's category untouched; updates
    // that rank equal keep their order there.
    std::stable_sort(positions.begin(), positions.end(), PVNLib::FilterOrderByCategory(m_store));
    std::vector<const Update*> list;
    for (const PVNLib::DownloadCategory::Position position : positions)
    {
        // Each entry has its own allocation, so the Update addresses put into the list stay valid
        // while m_entries grows.
        auto entry = std::make_unique<Entry>();
        entry->position = position;
        refresh(*entry);
        list.push_back(&entry->update);
        m_entries.push_back(std::move(entry));
    }
    return list;
}

// Copies the record's present state into the Update. It works in place, so the pointers given out
// by get_updates show the new data without a new list.
void LibraryUpdatesSource::refresh(Entry& entry)
{
    const PVNLib::FilterUpdateInfo& record = **entry.position;
    Update& update = entry.update;
    update.state = record.get_state();
    update.family_id = record.get_family_id();
    update.version = record.get_version_id();
    update.name = PVNLib::current_text(record.get_names());
    update.author = record.get_author_stamp();
    // Points at the preview inside the client's record instead of copying it, so it is usable only
    // as long as that record is.
    update.small_preview = record.has_small_preview() ? &record.get_small_preview() : nullptr;
    update.has_info = record.has_info();
    // Until the info has arrived, the description and notes stay empty, and request_info is the
    // way to get them.
    if (update.has_info)
    {
        const PVNLib::LibraryFilterInfo& info = record.get_info();
        update.description = PVNLib::current_text(info.get_description());
        update.update_notes = PVNLib::current_text(info.get_update_notes());
    }
}

// Finds the entry by the address of its Update, not by its contents: a copy of an Update is
// refused with ArgumentError even if all fields match.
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
    // Asks the library's structure rather than the entry, so rebuilding the list does not lose
    // what was viewed.
    return m_store.get_view_state(update.family_id, update.version, static_cast<std::uint32_t>(update.state));
}

void LibraryUpdatesSource::set_viewed(const Update& update)
{
    m_store.set_viewed(update.family_id, update.version, true);
}

bool LibraryUpdatesSource::local_family_has_presets(std::int32_t family_id) const
{
    // Null means the family is not in the local library, which counts as having no presets.
    const PVNLib::LibraryFilterInfo* local = m_library.get_library_filter(family_id);
    return local != nullptr && local->get_presets_count() > 0;
}

void LibraryUpdatesSource::request_info(const Update& update, std::int32_t priority)
{
    // The request carries the position, and on_filter_data later uses the position in the answer
    // to find the entry again.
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
    // Does nothing when the source was made without a program update function.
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

void LibraryUpdatesSource::on_filter_data(const PVNLib::FilterDataReadyEventArgs& arguments)
{
    // Stays null when the answer concerns a filter that is not in the present list; the event is
    // still raised, with a null update, so handlers must check for it.
    Entry* found = nullptr;
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (*entry->position == *arguments.m_filter)
            found = entry.get();
    Event event;
    event.update = found != nullptr ? &found->update : nullptr;
    switch (arguments.m_result.m_status)
    {
    case DownloadResult::STATUS_OK:
        // Refreshed before the event goes out, so the handler already reads the new data through
        // the Update pointer.
        if (found != nullptr)
            refresh(*found);
        event.kind = EVENT_DATA_READY;
        // Only the XML kind is renamed to DATA_INFO; other kinds pass through with their value
        // unchanged.
        event.data_kind =
            arguments.m_data_kind == PVNLib::FilterDataReadyEventArgs::DATA_XML ? DATA_INFO : arguments.m_data_kind;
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
    // Any other status raises no event.
    default:
        return;
    }
    raise(event);
}

std::uint32_t run_filter_updates(Controls::Control* parent, ServicesHost& services, NotifyManager* notify)
{
    FilterStorageVisual& visual = services.open_filter_library();
    LibraryUpdatesSource source(services.get_environment(), visual,
                                [&services](Controls::Control* window, const PVNLib::Version& version) {
                                    // The services are captured by reference, which holds because
                                    // the source lives only until this function returns.
                                    services.download_update_installer(window, version);
                                });
    // Runs the overload that takes a source; when it returns, the local source's destructor
    // removes its handlers from the environment and the client.
    return run_filter_updates(parent, services, source, notify);
}

} // namespace PVN
