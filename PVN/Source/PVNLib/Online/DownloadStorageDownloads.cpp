// The download requests of the library client: filter files, previews and small previews fetched into the
// cache, and the selected filters installed into the local library with the user's presets carried over.
#include "PVNLib/Online/DownloadStorage.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const FILTER_EXTENSION = L".pvxml";
const wchar_t* const PREVIEW_ENTRY_PREFIX = L"Cached_";
// A filter file may state any number of presets; previews are asked for at most this many.
constexpr std::uint32_t MAX_PRESET_PREVIEWS = 1000;

// A library filter read strictly from its file; StateError when it does not read.
std::unique_ptr<LibraryFilterInfo> read_library_filter(const std::wstring& path)
{
    std::uint32_t status = 0;
    Version version;
    std::unique_ptr<LibraryFilterInfo> info = LibraryFilterInfo::load(path, status, version);
    if (info == nullptr || status != 1)
        throw Zelk::StateError(format(L"Could not load filter '%ls'.", path.c_str()));
    return info;
}

std::unique_ptr<FilterUpdateInfo::Bitmap> copy_picture(const FilterUpdateInfo::Bitmap& source)
{
    auto copy = std::make_unique<FilterUpdateInfo::Bitmap>(source.get_width(), source.get_height());
    copy->set_display_scale(source.get_display_scale());
    DownloadStorage::blend_bitmap(*copy, source, 0, 0, source.get_width(), source.get_height(), 0, 0);
    return copy;
}

} // namespace

std::wstring DownloadStorage::get_cache_file_path(const FilterUpdateInfo& record) const
{
    return Zelk::IO::combine_path(m_data_folder + L"/System/Cache", record.get_file_name() + FILTER_EXTENSION);
}

std::wstring DownloadStorage::get_library_file_path(const FilterUpdateInfo& record) const
{
    return Zelk::IO::combine_path(
        Zelk::IO::combine_path(m_data_folder, m_filter_storage.get_library_filters_subfolder()),
        record.get_file_name() + FILTER_EXTENSION);
}

void DownloadStorage::blend_bitmap(FilterUpdateInfo::Bitmap& target, const FilterUpdateInfo::Bitmap& source, int left,
                                   int top, int right, int bottom, int source_x, int source_y)
{
    if (source.get_display_scale() != target.get_display_scale())
        throw Zelk::ArgumentError(L"Bitmap resolution mismatch in blending operation.");
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0)
        return;
    if (left < 0 || top < 0 || right > target.get_width() || bottom > target.get_height() || source_x < 0 ||
        source_y < 0 || source_x + width > source.get_width() || source_y + height > source.get_height())
        throw Zelk::ArgumentError(L"Bitmap block out of range in blending operation.");
    for (int k = 0; k < height; ++k)
    {
        const std::uint8_t* from = source.get_row_data(source_y + k) + static_cast<std::size_t>(source_x) * 3;
        std::uint8_t* to = target.get_row_data(top + k) + static_cast<std::size_t>(left) * 3;
        for (int j = 0; j < width * 3; ++j)
        {
            const double value = std::clamp(from[j] * 0.00392156862745098, 0.0, 1.0);
            to[j] = static_cast<std::uint8_t>(Zelk::Math::round_to_int(value * 255.0));
        }
    }
}

bool DownloadStorage::load_local_filter_info(FilterUpdateInfo& record)
{
    if (record.get_state() == FilterUpdateInfo::STATE_INSTALLED)
    {
        LibraryFilterInfo* installed = m_filter_storage.get_library_filter(record.get_family_id());
        if (installed == nullptr)
        {
            const std::wstring message =
                format(L"[PVNLib::DownloadStorage] Unexpected empty filter info for installed filter (%i, %i).",
                       record.get_family_id(), record.get_version_id());
            Zelk::Kernel::log_message(message + L"\n");
            throw Zelk::StateError(message);
        }
        ensure_filter_loaded(*installed);
        record.set_info(installed);
        return true;
    }
    const std::wstring path = get_cache_file_path(record);
    if (!Zelk::IO::file_exists(path))
        return false;
    std::uint32_t status = 0;
    Version version;
    std::unique_ptr<LibraryFilterInfo> info = LibraryFilterInfo::load(path, status, version);
    if (info == nullptr || status != 1)
        return false;
    record.set_info(info.get());
    m_loaded_infos.push_back(std::move(info));
    return true;
}

bool DownloadStorage::obtain_filter_info(FilterUpdateInfo& record)
{
    if (load_local_filter_info(record))
        return true;
    const Zelk::SharedObjectRef<Zelk::IO::MemoryStream> stream =
        m_client->get_filter_xml(record.get_family_id(), record.get_version_id());
    const std::wstring path = get_cache_file_path(record);
    Zelk::IO::replace_file_contents(path, stream->get_data(), stream->get_size());
    // Only a file that loads stays in the cache.
    std::unique_ptr<LibraryFilterInfo> info;
    try
    {
        info = read_library_filter(path);
    }
    catch (...)
    {
        Zelk::IO::delete_file(path, true);
        throw;
    }
    record.set_info(info.get());
    m_loaded_infos.push_back(std::move(info));
    return true;
}

bool DownloadStorage::load_cached_preview(FilterUpdateInfo& record)
{
    std::unique_ptr<FilterUpdateInfo::Bitmap> preview = read_cached_picture(record, false);
    if (preview == nullptr)
        return false;
    record.set_preview(std::move(preview));
    return true;
}

bool DownloadStorage::load_cached_small_preview(FilterUpdateInfo& record)
{
    std::unique_ptr<FilterUpdateInfo::Bitmap> small = read_cached_picture(record, true);
    if (small == nullptr)
        return false;
    record.set_small_preview(std::move(small));
    return true;
}

std::unique_ptr<FilterUpdateInfo::Bitmap> DownloadStorage::read_cached_picture(const FilterUpdateInfo& record,
                                                                               bool small) const
{
    std::unique_ptr<FilterUpdateInfo::Bitmap> preview;
    std::unique_ptr<FilterUpdateInfo::Bitmap> thumbnail;
    m_filter_storage.get_library_thumbnails().read_preview_file(PREVIEW_ENTRY_PREFIX + record.get_file_name(), preview,
                                                                thumbnail);
    return small ? std::move(thumbnail) : std::move(preview);
}

void DownloadStorage::download_filter_xml_implementation(const DownloadStartEvent& event)
{
    const DownloadQueueItem& item = event.m_item;
    if (item.is_empty())
        throw Zelk::LogicError(L"Could not download filter because current queue item is empty.");
    const auto post = [&](const DownloadResult& result) {
        event.m_reply_environment->post_event(FilterXmlReadyEvent(result, item.get_filter(), item.get_generation()));
    };
    const DownloadResult canceled(DownloadResult::STATUS_CANCELED, std::wstring());
    // A reset since the item was queued has deleted its record.
    if (is_aborted() || !is_current_generation(item.get_generation()))
        return post(canceled);
    FilterUpdateInfo& record = item.get_filter_record();
    try
    {
        write_log(format(L"download_filter_xml_implementation. family_id (%i), version (%i).", record.get_family_id(),
                         record.get_version_id()));
        // A file from the server that cannot be loaded is noted in its record, which the window shows, and
        // is not asked for again.
        if (!record.has_info() && record.get_load_failure().empty() &&
            record.get_required_client_version() <= get_application_version().get_major())
        {
            try
            {
                obtain_filter_info(record);
            }
            catch (const DownloadStorageError&)
            {
                throw;
            }
            catch (const Zelk::Exception& error)
            {
                write_log(format(L"Filter (%i, %i) cannot be loaded: %ls", record.get_family_id(),
                                 record.get_version_id(), error.get_message().c_str()));
                record.set_load_failure(error.get_message());
            }
        }
        post(is_aborted() ? canceled : DownloadResult(DownloadResult::STATUS_OK, std::wstring()));
    }
    catch (const DownloadStorageError& error)
    {
        post(make_failure_result(error));
    }
}

void DownloadStorage::download_filter_preview_implementation(const DownloadStartEvent& event, bool small)
{
    const DownloadQueueItem& item = event.m_item;
    if (item.is_empty())
        throw Zelk::LogicError(small ? L"Could not download filter small preview because current queue item is empty."
                                     : L"Could not download filter preview because current queue item is empty.");
    const auto post = [&](const DownloadResult& result) {
        if (small)
            event.m_reply_environment->post_event(
                FilterSmallPreviewReadyEvent(result, item.get_filter(), item.get_generation()));
        else
            event.m_reply_environment->post_event(
                FilterPreviewReadyEvent(result, item.get_filter(), item.get_generation()));
    };
    const DownloadResult canceled(DownloadResult::STATUS_CANCELED, std::wstring());
    if (is_aborted() || !is_current_generation(item.get_generation()))
        return post(canceled);
    FilterUpdateInfo& record = item.get_filter_record();
    const std::int32_t family_id = record.get_family_id();
    const std::int32_t version_id = record.get_version_id();
    try
    {
        write_log(format(small ? L"download_filter_small_preview_implementation. family_id (%i), version (%i)."
                               : L"download_filter_preview_implementation. family_id (%i), version (%i).",
                         family_id, version_id));
        const bool present = small ? record.has_small_preview() || load_cached_small_preview(record)
                                   : record.has_preview() || load_cached_preview(record);
        if (!present)
        {
            try
            {
                std::unique_ptr<FilterUpdateInfo::Bitmap> downloaded =
                    small ? m_client->get_filter_small_preview(family_id, version_id)
                          : m_client->get_filter_preview(family_id, version_id);
                // The entry holds both pictures: the one already known for the record is written again.
                std::unique_ptr<FilterUpdateInfo::Bitmap> other;
                if (small ? record.has_preview() || load_cached_preview(record)
                          : record.has_small_preview() || load_cached_small_preview(record))
                    other = copy_picture(small ? record.get_preview() : record.get_small_preview());
                m_filter_storage.get_library_thumbnails().write_preview_file(
                    PREVIEW_ENTRY_PREFIX + record.get_file_name(), small ? other.get() : downloaded.get(),
                    small ? downloaded.get() : other.get());
                if (small)
                    record.set_small_preview(std::move(downloaded));
                else
                    record.set_preview(std::move(downloaded));
            }
            catch (const DownloadStorageError&)
            {
                throw;
            }
            catch (...)
            {
                write_log(format(small ? L"Small preview for filter (%i, %i) is absent."
                                       : L"Preview for filter (%i, %i) is absent.",
                                 family_id, version_id));
                post(is_aborted() ? canceled
                                  : DownloadResult(DownloadResult::STATUS_ERROR,
                                                   format(L"Filter download failed. Reason: 'could not get filter "
                                                          L"(%i, %i) preview'.",
                                                          family_id, version_id)));
                return;
            }
        }
        post(is_aborted() ? canceled : DownloadResult(DownloadResult::STATUS_OK, std::wstring()));
    }
    catch (const DownloadStorageError& error)
    {
        post(make_failure_result(error));
    }
}

void DownloadStorage::install_filter(FilterUpdateInfo& record, std::vector<std::int32_t>& new_families)
{
    const std::int32_t family_id = record.get_family_id();
    const std::int32_t version_id = record.get_version_id();
    if (!record.has_info())
    {
        if (record.get_required_client_version() > get_application_version().get_major())
            throw Zelk::LogicError(
                format(L"Unexpected download of 'upgrade needed' filter (%i, %i).", family_id, version_id));
        obtain_filter_info(record);
    }
    // The pictures are asked for before the filter goes into the library: a service that fails to give them
    // fails the download of this filter, which then leaves nothing installed.
    const std::unique_ptr<FilterUpdateInfo::Bitmap> small = m_client->get_filter_small_preview(family_id, version_id);
    const std::wstring target = get_library_file_path(record);
    Zelk::IO::create_directories(
        Zelk::IO::combine_path(m_data_folder, m_filter_storage.get_library_filters_subfolder()));
    Zelk::IO::copy_file(get_cache_file_path(record), target);
    // Only a file that reads, with its presets' pictures, stays installed.
    std::unique_ptr<LibraryFilterInfo> new_info;
    std::vector<std::unique_ptr<FilterUpdateInfo::Bitmap>> previews;
    try
    {
        new_info = read_library_filter(target);
        const std::uint32_t factory_count = new_info->get_read_only_presets_count();
        if (factory_count <= MAX_PRESET_PREVIEWS)
        {
            m_client->get_filter_preset_previews(family_id, version_id, static_cast<std::int32_t>(factory_count),
                                                 previews);
            if (!previews.empty() && previews.size() != factory_count)
                throw Zelk::StateError(format(L"Unexpected presets previews list size: %u, attached: %u.",
                                              static_cast<unsigned>(previews.size()), factory_count));
        }
    }
    catch (...)
    {
        Zelk::IO::delete_file(target, true);
        throw;
    }

    if (LibraryFilterInfo* installed = m_filter_storage.get_library_filter(family_id))
    {
        DownloadUpdateFilterEventArgs arguments(*installed, *new_info);
        m_filter_updated.raise(arguments);
        // The user's presets of the old version are adapted to the new version's controls and kept.
        ensure_filter_loaded(*installed);
        auto dispatcher = std::make_unique<TheComponentDispatcher>();
        std::unique_ptr<ComponentManager> manager;
        try
        {
            const Serialization::DataItem& item = new_info->get_data_item();
            if (item.has_item(L"CustomClasses"))
                dispatcher->load_custom_classes(item.get_item(L"CustomClasses"),
                                                item.has_item(L"Groups") ? &item.get_item(L"Groups") : nullptr);
            manager = std::make_unique<ComponentManager>(*dispatcher, &m_curve_presets->get_presets(), item);
            for (std::uint32_t number = installed->get_read_only_presets_count();
                 number < installed->get_presets_count(); ++number)
                manager->update_preset(installed->get_preset(number));
            manager->release();
            manager.reset();
            dispatcher->release();
            dispatcher.reset();
        }
        catch (...)
        {
            if (manager)
            {
                try
                {
                    manager->release();
                }
                catch (...)
                {
                }
                manager.reset();
            }
            try
            {
                dispatcher->release();
            }
            catch (...)
            {
            }
            dispatcher.reset();
            throw;
        }
        m_filter_storage.save_library_filter_data(*installed);
        Zelk::IO::delete_file(installed->get_path(), true);
    }
    else
    {
        DownloadNewFilterEventArgs arguments(*new_info);
        m_new_filter_installed.raise(arguments);
    }
    if (record.get_state() == FilterUpdateInfo::STATE_NEW)
        new_families.push_back(family_id);
    m_installed_families.push_back(family_id);

    FilterBinaryCache& thumbnails = m_filter_storage.get_library_thumbnails();
    if (small)
        thumbnails.set_filter_thumbnail(*new_info, copy_picture(*small), true);
    for (std::uint32_t number = 0; number < previews.size(); ++number)
        thumbnails.set_preset_thumbnail(*new_info, new_info->get_preset(number), copy_picture(*previews[number]), true);
    // The pictures are kept in the file of the new filter, which the storage reads once it lists the filter.
    thumbnails.save_thumbnails(*new_info);
    thumbnails.forget(*new_info);

    if (record.get_state() == FilterUpdateInfo::STATE_NEW)
    {
        m_store.increment_download_filter_count();
        m_store.note_first_download_day();
    }
}

void DownloadStorage::download_selected_filters_prolog_implementation(const DownloadStartEvent& event)
{
    const Zelk::Events::BaseEventArgs started;
    m_install_started.raise(started);
    m_installed_families.clear();
    try
    {
        std::vector<std::int32_t> new_families;
        for (auto entry = m_downloads.begin(); entry != m_downloads.end() && !is_aborted(); ++entry)
            install_filter(**entry, new_families);
        if (!is_aborted())
            m_client->download_server_notify(new_families);
        m_last_result =
            DownloadResult(is_aborted() ? DownloadResult::STATUS_CANCELED : DownloadResult::STATUS_OK, std::wstring());
    }
    catch (const DownloadStorageError& error)
    {
        m_last_result = make_failure_result(error);
    }
    event.m_reply_environment->post_event(SelectedToDownloadPrologReadyEvent(m_last_result));
}

void DownloadStorage::download_selected_filters_epilog_implementation(const DownloadStartEvent& event)
{
    m_store.save_structure();
    m_store.save_library();
    m_filter_storage.reload(true);
    for (const std::int32_t family_id : m_installed_families)
        if (LibraryFilterInfo* installed = m_filter_storage.get_library_filter(family_id))
            m_filter_storage.set_new_filter(installed, true);
    m_installed_families.clear();
    event.m_reply_environment->post_event(SelectedToDownloadEpilogReadyEvent(m_last_result));
}

} // namespace PVNLib
