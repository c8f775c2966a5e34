#include "Application/Documents/Export/ExportManager.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Model/SafeFileReplace.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <set>

namespace PVN
{

namespace
{

ZELK_DECLARE_EXCEPTION(ExportStopped, Zelk::RuntimeError);

} // namespace

ExportManager::ExportManager(DocumentServices& services) : m_services(services)
{
}

ExportManager::~ExportManager()
{
    prepare_destruction();
}

void ExportManager::release()
{
    m_queue.clear();
    m_current = 0;
    Zelk::DeferredException deferred;
    // Every item is released, also after one fails: an item left unreleased would be a critical error when the
    // emptied list destroys it.
    deferred.run([&] { release_objects(m_items); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ExportManager::clear_items()
{
    m_queue.clear();
    m_current = 0;
    release_objects(m_items);
}

void ExportManager::apply_text(void (ExportItem::*setter)(const std::wstring&), const std::wstring& text)
{
    for (const auto& item : m_items)
        (item.get()->*setter)(text);
}

void ExportManager::set_prefix(const std::wstring& text)
{
    if (text == m_prefix)
        return;
    m_prefix = text;
    apply_prefix();
}

void ExportManager::set_separator(const std::wstring& text)
{
    if (text == m_separator)
        return;
    m_separator = text;
    apply_separator();
}

void ExportManager::set_suffix(const std::wstring& text)
{
    if (text == m_suffix)
        return;
    m_suffix = text;
    apply_suffix();
}

void ExportManager::apply_prefix()
{
    apply_text(&ExportItem::set_prefix, m_prefix);
}

void ExportManager::apply_separator()
{
    apply_text(&ExportItem::set_separator, m_separator);
}

void ExportManager::apply_suffix()
{
    apply_text(&ExportItem::set_suffix, m_suffix);
}

void ExportManager::build_queue()
{
    m_queue.clear();
    m_total_rows = 0;
    m_services.clear_export_run_flags();
    for (const auto& item : m_items)
        if (item->is_listed() && item->is_checked())
        {
            m_queue.push_back(item.get());
            item->get_document()->set_in_export_run(true);
            m_total_rows += item->get_rows();
        }
    m_current = m_queue.size();
    m_finished_rows = 0;
}

std::int64_t ExportManager::set_current(std::size_t position)
{
    if (m_current < m_queue.size())
        m_finished_rows += m_queue[m_current]->get_rows();
    else
        m_finished_rows = 0;
    m_current = position;
    return m_finished_rows;
}

bool ExportManager::is_last() const
{
    return m_queue.empty() || m_current + 1 == m_queue.size();
}

void ExportManager::end_run()
{
    for (ExportItem* item : m_queue)
        item->get_document()->set_in_export_run(false);
}

bool ExportManager::loses_alpha() const
{
    for (const ExportItem* item : m_queue)
        if (item->is_checked() && item->loses_alpha())
            return true;
    return false;
}

bool ExportManager::has_duplicate_file_names() const
{
    std::set<std::wstring> names;
    for (const ExportItem* item : m_queue)
        if (item->is_checked() && !names.insert(item->get_file_name()).second)
            return true;
    return false;
}

bool ExportManager::has_existing_files()
{
    Zelk::IO::create_directories(m_folder);
    for (const ExportItem* item : m_queue)
        if (item->is_checked() && Zelk::IO::file_exists(get_file_path(*item)))
            return true;
    return false;
}

std::wstring ExportManager::get_file_path(const ExportItem& item) const
{
    const std::wstring name = item.get_file_name();
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid export file name '%ls'.", name.c_str()));
    const std::wstring path = Zelk::IO::combine_path(m_folder, name);
    std::wstring folder;
    std::wstring file;
    Zelk::IO::split_path(Zelk::IO::get_absolute_path(path), folder, file);
    std::wstring expected = Zelk::IO::get_absolute_path(m_folder);
    Zelk::IO::ensure_trailing_separator(expected);
    Zelk::IO::ensure_trailing_separator(folder);
    if (folder != expected || file != name)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid export file name '%ls'.", name.c_str()));
    return path;
}

void ExportManager::write_current(const Progress& progress, bool gamma_correction)
{
    if (m_current >= m_queue.size())
        throw Zelk::StateError(L"No export item is current.");
    ExportItem& item = *m_queue[m_current];
    Document& document = *item.get_document();
    PVNLib::ResultBitmapCache* cache = document.get_result_cache(item.get_channel());
    if (cache == nullptr)
        throw Zelk::StateError(L"Result bitmap cache is missing");
    SafeFileReplace replacement(get_file_path(item));
    struct Writer
    {
        ExportManager* manager;
        ExportItem* item;
        const Progress* progress;
        Zelk::IO::Stream* stream;
        PVNLib::DataExchange* exchange;
        bool gamma_correction;
        std::int32_t total;
    };
    Writer writer{this, &item, &progress, nullptr, document.get_data_exchange(), gamma_correction, 0};
    try
    {
        Zelk::IO::File file(replacement.get_temporary_path(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        writer.stream = &file;
        document.get_data_exchange()->write_result(
            *cache,
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                w->item->get_file_format_options().get_default_format_options().save_bitmap(
                    bitmap, *w->stream, w->exchange->get_image_metadata(), w->gamma_correction);
            },
            &writer,
            [](void* data, std::int32_t row, std::int32_t total) {
                auto* w = static_cast<Writer*>(data);
                w->total = total;
                if (w->manager->is_stop_requested() || (*w->progress && !(*w->progress)(row, total)))
                    throw ExportStopped(L"The export was stopped.");
            },
            &writer);
        closer.close();
    }
    catch (Zelk::Exception& error)
    {
        // The failure names the item's file, not the temporary one beside it.
        replacement.name_target_in(error);
        throw;
    }
    // A stop or a cancel that came while the file was finished keeps the earlier file.
    if (is_stop_requested() || (progress && !progress(writer.total, writer.total)))
        throw ExportStopped(L"The export was stopped.");
    replacement.commit();
}

void ExportManager::write_run(const RunProgress& progress, const std::vector<bool>& gamma_correction)
{
    clear_stop();
    const std::int64_t total = std::max<std::int64_t>(m_total_rows, 1);
    for (std::size_t position = 0; position < m_queue.size(); ++position)
    {
        // A stop leaves the position and the row counters at the file written last.
        if (is_stop_requested())
            throw ExportStopped(L"The export was stopped.");
        const std::int64_t finished = set_current(position);
        try
        {
            write_current(
                [&](std::int32_t row, std::int32_t) {
                    if (progress)
                        progress(finished + std::max(row, 0), total);
                    return true;
                },
                position < gamma_correction.size() && gamma_correction[position]);
        }
        catch (...)
        {
            request_stop();
            throw;
        }
    }
}

} // namespace PVN
