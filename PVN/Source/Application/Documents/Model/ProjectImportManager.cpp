/*
 * Copies picture files into a project's image folder on a worker thread, writes a thumbnail for
 * each, and adds the new pictures to the project once the whole run has ended. The import call
 * takes a snapshot of the entries and project data and posts a start event; the worker then uses
 * only that snapshot and reports back through posted events. The event handlers join the worker
 * before they touch its results, then either commit them or delete the files it made. The state
 * value decides which events still count: once it has left running, late ones are ignored.
 * Handlers are registered for one import at a time and removed when it ends.
 */
#include "Application/Documents/Model/ProjectImportManager.h"

#include "Application/Services/FileProcessingFormShowEvent.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/ProjectImportRules.h"
#include "Application/Documents/Model/XProject.h"

#include "PVNCommon/StandardImages.h"
#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace PVN
{

namespace
{

// Registration and removal each build their own handler object from the same method and manager,
// so the two lists must name the same methods.
template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, ProjectImportManager>;

constexpr std::size_t BLOCK_SIZE = std::size_t(1) << 20;
// In seconds, the unit that now() returns.
constexpr double FORM_DELAY = 2.0;
constexpr int THREAD_PRIORITY = 2;

double now()
{
    // A steady clock is not moved by changes of the system time, so differences between two
    // readings stay valid; a single value means nothing by itself.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether the two files hold the same bytes (their sizes are known to be equal).
bool same_bytes(const std::wstring& first, const std::wstring& second)
{
    Zelk::IO::File a(first, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser a_closer(a);
    Zelk::IO::File b(second, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser b_closer(b);
    // Callers compare recorded sizes, which can differ from what is on disk now. The loop below
    // counts by the first file's size, so both must match before reading.
    if (a.get_size() != b.get_size())
        return false;
    std::vector<unsigned char> left(BLOCK_SIZE);
    std::vector<unsigned char> right(BLOCK_SIZE);
    for (std::uint64_t remaining = a.get_size(); remaining > 0;)
    {
        // The last block may be short: a file of 2.5 MiB is compared as 1 MiB, 1 MiB and 0.5 MiB.
        // Two empty files skip the loop and count as equal.
        const std::uint64_t size = std::min<std::uint64_t>(remaining, BLOCK_SIZE);
        a.read(size, left.data());
        b.read(size, right.data());
        if (std::memcmp(left.data(), right.data(), size) != 0)
            return false;
        remaining -= size;
    }
    return true;
}

} // namespace

// The project is dereferenced here to find its environment, so it must not be null.
ProjectImportManager::ProjectImportManager(XProject* project, ProgressWindow::Factory make_progress_window)
    : ProjectImportManager(project, project->services().get_environment(), std::move(make_progress_window))
{
}

ProjectImportManager::ProjectImportManager(XProject* project, Zelk::OS::Environment& environment,
                                           ProgressWindow::Factory make_progress_window)
    : m_project(project), m_environment(environment), m_make_progress_window(std::move(make_progress_window))
{
}

ProjectImportManager::~ProjectImportManager()
{
    prepare_destruction();
}

// The worker is stopped first because it uses the progress window and the thumbnail format
// released below. Each deferred step runs even if an earlier one threw, and the error is raised at
// the end. The subscriber is dropped without being told about an import stopped here.
void ProjectImportManager::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { stop_running(); });
    deferred.run([&] {
        if (m_progress_form)
        {
            std::unique_ptr<ProgressWindow> form = std::move(m_progress_form);
            form->release();
        }
    });
    m_subscriber.reset();
    deferred.run([&] { unregister_handlers(); });
    deferred.run([&] { m_thumbnail_format.release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ProjectImportManager::import_images(const std::vector<std::wstring>& entries, Controls::Control* parent)
{
    // An import still running is cancelled, waited for and rolled back, without notifying the
    // subscriber. This comes before registration, since the roll back removes the handlers.
    stop_running();
    m_parent = parent;
    if (m_progress_form)
    {
        // Moving the window out first leaves the member null even if release throws.
        std::unique_ptr<ProgressWindow> form = std::move(m_progress_form);
        form->release();
    }
    m_progress_form = m_make_progress_window(m_parent);
    register_handlers();
    m_start_time = now();
    m_show_pending = true;
    m_results.clear();
    m_paths = entries;

    // The snapshot the worker reads: the entries resolved, the project's images and folders.
    m_entries.clear();
    const auto& standard = get_standard_images();
    for (const std::wstring& entry : m_paths)
    {
        Entry resolved{entry, entry, L"", L""};
        // An entry found in the standard table is a built-in picture's id rather than a path. Its
        // path becomes whatever the converter returns; without a converter the id itself stays as
        // the path.
        const auto found = standard.find(entry);
        if (found != standard.end())
        {
            resolved.standard_id = entry;
            resolved.standard_name = found->second.display_name;
            resolved.standard_signature = found->second.signature;
            if (auto* converter = m_project->services().get_image_id_converter())
                resolved.path = converter->convert(entry);
        }
        m_entries.push_back(std::move(resolved));
    }
    m_known_images.clear();
    for (const auto& image : m_project->get_images())
        m_known_images.push_back({image->get_image_id(), image->get_file_size(), image->get_file_path()});
    m_images_folder = m_project->get_images_folder();
    m_thumbnails_folder = m_project->get_image_thumbnails_folder();
    m_thumbnails_parent = m_project->get_thumbnails_folder();
    // The options are copied into the manager's own format object, so the worker can save
    // thumbnails without reading the project's.
    const PVNCommon::PNGOptionsType& format = m_project->get_thumbnail_format();
    m_thumbnail_format.transparency = format.transparency;
    m_thumbnail_format.bit_depth = format.bit_depth;
    m_thumbnail_format.compression = format.compression;

    m_aborted = false;
    m_cancel.store(false);
    // The state must be running before the event is posted, because on_start ignores the event in
    // any other state.
    m_state.store(State::running);
    m_environment.post_event(ImportImagesStartEvent(this));
}

bool ProjectImportManager::on_start(Zelk::OS::Environment&, const ImportImagesStartEvent& event)
{
    // Passes over another manager's event, one whose import was stopped before the event arrived,
    // and a second start while a worker exists.
    if (event.m_manager != this || m_state.load() != State::running || m_has_worker)
        return true;
    m_aborted = false;
    try
    {
        m_worker =
            Zelk::Threading::create_thread(&ProjectImportManager::run_thread, this, THREAD_PRIORITY, "Import Images");
        m_has_worker = true;
    }
    catch (...)
    {
        // Without a thread no later event would end this import, so the state and handlers are
        // reset here before the error goes on to the caller.
        m_state.store(State::idle);
        unregister_handlers();
        throw;
    }
    return true;
}

void ProjectImportManager::cancel()
{
    // Only sets a flag. The worker looks at it before it starts a file, so a picture already being
    // copied is finished first.
    m_cancel.store(true);
}

void ProjectImportManager::run_thread(void* manager)
{
    // The floating-point mode belongs to each thread, so the new thread sets its own before any
    // work.
    Zelk::OS::set_fpu_double_precision();
    static_cast<ProjectImportManager*>(manager)->run_worker();
}

bool ProjectImportManager::is_cancelled() const
{
    return m_cancel.load() || (m_progress_form && m_progress_form->is_cancelled());
}

void ProjectImportManager::check_cancel() const
{
    // The progress window's last run ended by Cancel or Escape, or the import was asked to stop.
    if (is_cancelled())
        throw Zelk::FileProcessingCanceled(L"Import images has been cancelled");
}

// Appends one result per entry, in entry order, and posts exactly one closing event as its last
// act: complete, canceled or error. A picture that merely fails is recorded by import_file and the
// loop goes on; the error event is for exceptions that escape it.
void ProjectImportManager::run_worker()
{
    const auto total = static_cast<std::int32_t>(m_entries.size());
    try
    {
        for (std::size_t index = 0; index < m_entries.size(); ++index)
        {
            const Entry& entry = m_entries[index];
            // A path listed twice is read once. For entries A, B, A the third result is a copy of
            // the first, marked as a duplicate, and carries the same status and id, even if the
            // first failed.
            auto earlier = std::find_if(m_results.begin(), m_results.end(),
                                        [&](const ImportRecord& record) { return record.m_path == entry.path; });
            if (earlier != m_results.end())
            {
                ImportRecord copy = *earlier;
                copy.m_is_duplicate = true;
                m_results.push_back(copy);
            }
            else
                m_results.push_back(import_file(entry));
            m_environment.post_event(PVNLib::FileProcessingProcessEvent(
                this, 0, 0, static_cast<std::uint32_t>(index + 1), static_cast<std::uint32_t>(total), L"", L""));
        }
        m_environment.post_event(PVNLib::FileProcessingCompleteEvent(this, 0, 0, true, {}));
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        // Set before the event is posted; the handlers read it after joining the worker.
        m_aborted = true;
        m_environment.post_event(PVNLib::FileProcessingCanceledEvent());
    }
    catch (const Zelk::Exception& error)
    {
        m_environment.post_event(PVNLib::FileProcessingErrorEvent(this, 0, 0, error, L"", L""));
    }
    catch (const std::exception& error)
    {
        m_environment.post_event(PVNLib::FileProcessingErrorEvent(
            this, 0, 0, Zelk::RuntimeError(Zelk::Strings::from_utf8(error.what())), L"", L""));
    }
}

// Finds the id for a picture, starting at its checksum and moving up by one while an id belongs to
// different content. If 100 is held by other bytes and 101 is free, the result is 101; if 101
// holds the same bytes, 101 is returned with a flag set. The flags tell the caller not to copy:
// in_project for an image the project already has, earlier for one copied in this run. After the
// largest 32-bit value the search continues at 0.
std::uint32_t ProjectImportManager::place_content(const ImportRecord& record, bool& in_project, bool& earlier) const
{
    in_project = false;
    earlier = false;
    for (std::uint32_t id = record.m_hash;; ++id)
    {
        bool taken = false;
        for (const KnownImage& known : m_known_images)
            if (known.id == id)
            {
                taken = true;
                // The sizes are compared first, so files are opened only when their contents could
                // be equal.
                if (known.file_size == record.m_file_size && same_bytes(known.path, record.m_path))
                {
                    in_project = true;
                    return id;
                }
            }
        // Failed records, duplicates and pictures already in the project hold no id of their own
        // in this run, so they are passed over.
        for (const ImportRecord& other : m_results)
            if (other.m_status == ImportRecord::IMPORTED && !other.m_is_duplicate && other.m_id == id)
            {
                taken = true;
                if (other.m_file_size == record.m_file_size && same_bytes(other.m_path, record.m_path))
                {
                    earlier = true;
                    return id;
                }
            }
        if (!taken)
            return id;
    }
}

// Handles one entry from checksum to thumbnail and reports a failure in the record instead of
// throwing, so one bad picture does not stop the others.
ProjectImportManager::ImportRecord ProjectImportManager::import_file(const Entry& entry)
{
    ImportRecord record;
    record.m_path = entry.path;
    // Outside the try block, so a cancellation goes straight to run_worker and leaves no record
    // for this entry.
    check_cancel();
    try
    {
        record.m_standard_image_id = entry.standard_id;
        record.m_standard_image_name = entry.standard_name;
        std::wstring extension;
        if (!get_import_extension(record.m_path, extension))
            throw Zelk::ArgumentError(Zelk::Strings::format(
                L"The file name of '%ls' has no picture extension (1 to 8 letters or digits).", record.m_path.c_str()));
        if (!entry.standard_id.empty())
        {
            // A built-in picture: its checksum and size come from its table; only its dimensions are read.
            record.m_hash = static_cast<std::uint32_t>(entry.standard_signature & 0xffffffffu);
            record.m_file_size = entry.standard_signature >> 32;
            Zelk::IO::File file(record.m_path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            const Zelk::Graphics::BitmapMetadata metadata(file, 0);
            record.m_width = metadata.get_width();
            record.m_height = metadata.get_height();
        }
        else
        {
            Zelk::IO::File file(record.m_path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            record.m_file_size = file.get_size();
            const Zelk::Graphics::BitmapMetadata metadata(file, 0);
            record.m_width = metadata.get_width();
            record.m_height = metadata.get_height();
            // Reading the metadata moves the position; without going back to the start the
            // checksum would miss the first bytes.
            file.seek(0, Zelk::IO::Stream::seek_from_start);
            ImportChecksum checksum;
            std::vector<unsigned char> block(BLOCK_SIZE);
            for (std::uint64_t remaining = record.m_file_size; remaining > 0;)
            {
                const std::uint64_t size = std::min<std::uint64_t>(remaining, BLOCK_SIZE);
                file.read(size, block.data());
                checksum.add(block.data(), static_cast<std::size_t>(size));
                remaining -= size;
            }
            record.m_hash = checksum.get_value();
        }
        bool in_project = false;
        bool earlier = false;
        record.m_id = place_content(record, in_project, earlier);
        if (in_project)
        {
            // The id is that of the project's existing image, so the subscriber can still find it.
            // Nothing is copied.
            record.m_status = ImportRecord::ALREADY_IN_PROJECT;
            return record;
        }
        if (earlier)
        {
            // The same bytes under another path count as imported and share the first picture's
            // id; the duplicate mark keeps commit from adding the image twice.
            record.m_status = ImportRecord::IMPORTED;
            record.m_is_duplicate = true;
            return record;
        }

        Zelk::IO::create_directories(m_images_folder);
        // The stored name comes from the id, so source files of the same name from different
        // folders do not collide.
        const std::wstring copy = Zelk::IO::combine_path(m_images_folder, get_import_file_name(record.m_id, extension));
        Zelk::IO::copy_file(record.m_path, copy);

        // The thumbnail of the copy.
        Zelk::IO::File picture(copy, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser picture_closer(picture);
        const Zelk::Graphics::BitmapRGBA_U8 loaded(picture, 1, 0);
        std::int32_t width = 0;
        std::int32_t height = 0;
        get_import_thumbnail_size(loaded.get_width(), loaded.get_height(), width, height);
        // Checked before the thumbnail bitmap is made, so it is not created with a side of 0.
        if (width <= 0 || height <= 0)
            throw Zelk::RuntimeError(L"The picture has no pixels.");
        Zelk::Graphics::BitmapRGBA_U8 thumbnail(width, height);
        scale_import_thumbnail(loaded, thumbnail);
        // The "Images" folder inside it comes with the project's folders.
        Zelk::IO::create_directories(m_thumbnails_parent);
        const std::wstring thumbnail_path =
            Zelk::IO::combine_path(m_thumbnails_folder, Zelk::Strings::format(L"%u.png", record.m_id));
        Zelk::IO::File output(thumbnail_path, Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser output_closer(output);
        m_thumbnail_format.save_bitmap(thumbnail, output, nullptr, false);
        output_closer.close();
        // Set last, once the copy and the thumbnail are both written, because commit adds the
        // images that carry this status.
        record.m_status = ImportRecord::IMPORTED;
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        // A cancellation raised inside the block must end the whole run, not be recorded as a
        // failed picture.
        throw;
    }
    catch (const Zelk::Exception& error)
    {
        record.m_status = ImportRecord::FAILED;
        record.m_error = error.get_message();
    }
    catch (const std::bad_alloc&)
    {
        // This is not a Zelk::Exception, so it needs its own handler; a picture too large for
        // memory then fails alone and the import continues.
        record.m_status = ImportRecord::FAILED;
        record.m_error = L"Not enough memory to read the picture.";
    }
    return record;
}

void ProjectImportManager::register_handlers()
{
    // Repeated calls must not add the handlers twice, or each event would be handled twice.
    if (m_registered)
        return;
    m_environment.add_handler(Handler<PVNLib::FileProcessingProcessEvent>(&ProjectImportManager::on_process, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingCompleteEvent>(&ProjectImportManager::on_complete, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingErrorEvent>(&ProjectImportManager::on_error, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingCanceledEvent>(&ProjectImportManager::on_canceled, this));
    m_environment.add_handler(Handler<FileProcessingFormShowEvent>(&ProjectImportManager::on_form_show, this));
    m_environment.add_handler(Handler<ImportImagesStartEvent>(&ProjectImportManager::on_start, this));
    m_registered = true;
}

void ProjectImportManager::unregister_handlers()
{
    if (!m_registered)
        return;
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (m_environment.has_handler(handler))
            m_environment.remove_handler(handler);
    };
    remove(Handler<PVNLib::FileProcessingProcessEvent>(&ProjectImportManager::on_process, this));
    remove(Handler<PVNLib::FileProcessingCompleteEvent>(&ProjectImportManager::on_complete, this));
    remove(Handler<PVNLib::FileProcessingErrorEvent>(&ProjectImportManager::on_error, this));
    remove(Handler<PVNLib::FileProcessingCanceledEvent>(&ProjectImportManager::on_canceled, this));
    remove(Handler<FileProcessingFormShowEvent>(&ProjectImportManager::on_form_show, this));
    remove(Handler<ImportImagesStartEvent>(&ProjectImportManager::on_start, this));
    m_registered = false;
}

void ProjectImportManager::join_worker()
{
    if (!m_has_worker)
        return;
    // Cleared before the wait, so a further call returns at once instead of waiting for the same
    // thread again.
    m_has_worker = false;
    Zelk::Threading::wait_thread(m_worker);
}

// Ends a running import from outside and blocks until the worker has returned. Only after the join
// are the results complete and no more files written, so the roll back must come last. Events the
// worker had already posted find the state finished and are ignored.
void ProjectImportManager::stop_running()
{
    if (m_state.load() != State::running)
        return;
    cancel();
    join_worker();
    m_state.store(State::finished);
    end_progress_form();
    roll_back();
}

void ProjectImportManager::end_progress_form()
{
    // The window is told to complete only while on_form_show is running it; one that was never
    // shown is left alone.
    if (m_progress_form && m_form_running)
        m_progress_form->complete();
}

bool ProjectImportManager::on_process(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    if (event.m_source != this || m_state.load() != State::running)
        return true;
    if (m_progress_form)
        m_progress_form->set_progress(event.m_step, event.m_step_count);
    // The delay is checked only when an entry is done. If entries finish after 1.5 and 2.3
    // seconds, the second posts the show event; clearing the flag keeps it to one per import.
    if (m_show_pending && now() - m_start_time > FORM_DELAY)
    {
        m_show_pending = false;
        m_environment.post_event(FileProcessingFormShowEvent(this));
    }
    return true;
}

bool ProjectImportManager::on_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    // The import may have ended between the posting of this event and its arrival; the window is
    // not shown then.
    if (event.m_operation != this || m_state.load() != State::running || !m_progress_form)
        return true;
    // Marks the time in which end_progress_form may end the window, and is cleared on a throw as
    // well.
    m_form_running = true;
    try
    {
        m_progress_form->execute_importing();
    }
    catch (...)
    {
        m_form_running = false;
        throw;
    }
    m_form_running = false;
    return true;
}

bool ProjectImportManager::on_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    if (event.m_source != this || m_state.load() != State::running)
        return true;
    m_show_pending = false;
    // The worker has posted its last event by now, so this wait is short; m_results and m_aborted
    // are read only after it.
    join_worker();
    m_state.store(State::finished);
    end_progress_form();
    if (m_aborted)
        roll_back();
    else
        commit();
    return true;
}

bool ProjectImportManager::on_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent&)
{
    // The event names no source: only a running import of this manager that was asked to stop takes it.
    if (m_state.load() != State::running || !m_has_worker || !is_cancelled())
        return true;
    end_progress_form();
    join_worker();
    m_state.store(State::finished);
    m_aborted = true;
    roll_back();
    // The roll back has emptied the results, so the subscriber receives an empty list.
    notify();
    return true;
}

bool ProjectImportManager::on_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    if (event.m_source != this || m_state.load() != State::running)
        return true;
    end_progress_form();
    m_aborted = true;
    join_worker();
    m_state.store(State::finished);
    roll_back();
    // The owner learns that the import is over, with no results: a window that gave itself to the import (the
    // imported images window stays disabled until the import ends) would otherwise never be usable again.
    notify();
    return true;
}

// Adds only the pictures newly copied in this run, while the subscriber gets every record. For one
// new picture, a second file with the same bytes and one failure, the project gains one image and
// the subscriber sees three records.
void ProjectImportManager::commit()
{
    for (const ImportRecord& record : m_results)
    {
        if (record.m_status != ImportRecord::IMPORTED || record.m_is_duplicate)
            continue;
        std::wstring folder;
        std::wstring name;
        // The name keeps its extension, which ProjectImage splits off to find the stored file.
        Zelk::IO::split_path(record.m_path, folder, name);
        ProjectImage* image = m_project->add_image(record.m_id, name, static_cast<std::uint32_t>(record.m_width),
                                                   static_cast<std::uint32_t>(record.m_height), record.m_file_size);
        // A built-in picture shows its name from the standard table instead of the name of the
        // file it was read from.
        if (image != nullptr && !record.m_standard_image_id.empty())
            image->set_display_name(record.m_standard_image_name);
    }
    // Done before notifying, so a subscriber that starts the next import from its callback keeps
    // the handlers registered there.
    unregister_handlers();
    notify();
}

void ProjectImportManager::roll_back()
{
    // The copy and then the thumbnail of each new picture; a file that cannot be deleted ends that picture's
    // files, and the next picture follows.
    for (const ImportRecord& record : m_results)
    {
        // An already present picture carries the id of an image the project owns, so deleting by
        // that id would remove the project's own file. A duplicate's files are deleted through the
        // first record.
        if (record.m_status != ImportRecord::IMPORTED || record.m_is_duplicate)
            continue;
        try
        {
            std::wstring extension;
            // The extension is derived from the source path just as it was for the copy, so both
            // give the same file name. The folders are those of the snapshot, where the worker
            // wrote.
            get_import_extension(record.m_path, extension);
            Zelk::IO::delete_file(
                Zelk::IO::combine_path(m_images_folder, get_import_file_name(record.m_id, extension)));
            Zelk::IO::delete_file(
                Zelk::IO::combine_path(m_thumbnails_folder, Zelk::Strings::format(L"%u.png", record.m_id)));
        }
        catch (const Zelk::Exception&)
        {
        }
    }
    // Emptied so that a notification after this reports no results and a second roll back deletes
    // nothing.
    m_results.clear();
    unregister_handlers();
}

void ProjectImportManager::notify()
{
    if (!m_subscriber || m_notifications_suppressed)
        return;
    const ImportImagesCompleteEventArgs arguments(*this, m_results);
    m_subscriber->invoke(arguments);
}

} // namespace PVN
