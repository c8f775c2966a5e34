// Reading and writing "CachedInfos.xml".
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <memory>

namespace PVNLib
{

using namespace Serialization;

namespace
{

std::unique_ptr<Schema> build_cached_infos_schema()
{
    auto root = std::make_unique<Schema>(L"FilterCachedInfos", ITEM_REQUIRED_UNIQUE);
    // Every attribute is required by read_cached_info, entry by entry, so that the entries before a
    // damaged one are still used.
    Schema& info = root->add_item(L"Info", ITEM_NORMAL);
    info.add_parameter(L"id", TYPE_ID, PARAMETER_OPTIONAL);
    info.add_parameter(L"time", TYPE_LONG_UNSIGNED, PARAMETER_OPTIONAL);
    info.add_parameter(L"author", TYPE_ID, PARAMETER_OPTIONAL);
    info.add_parameter(L"name", TYPE_STRING, PARAMETER_OPTIONAL);
    info.add_parameter(L"keywords", TYPE_STRING, PARAMETER_OPTIONAL);
    info.add_parameter(L"description", TYPE_STRING, PARAMETER_OPTIONAL);
    info.add_parameter(L"major_version", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    info.add_parameter(L"minor_version", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    return root;
}

} // namespace

const Schema& FilterStorage::get_cached_infos_schema()
{
    static const std::unique_ptr<Schema> schema = build_cached_infos_schema();
    return *schema;
}

void FilterStorage::read_cached_info(CachedFilterInfos& cache, const DataItem& info)
{
    CachedFilterInfo entry;
    const std::wstring id = info.get_parameter(L"id").get_id();
    entry.m_time = info.get_parameter(L"time").get_long_unsigned();
    entry.m_author = info.get_parameter(L"author").get_id();
    entry.m_name = info.get_parameter(L"name").get_string();
    entry.m_keywords = info.get_parameter(L"keywords").get_string();
    entry.m_description = info.get_parameter(L"description").get_string();
    // A pair out of the version's range makes the entry unreadable like a missing attribute.
    entry.m_version.set(static_cast<int32_t>(info.get_parameter(L"major_version").get_unsigned()),
                        static_cast<int32_t>(info.get_parameter(L"minor_version").get_unsigned()));
    cache.emplace(id, std::move(entry));
}

void read_cached_infos_file(CachedFilterInfos& cache, const std::wstring& file, bool quoted_path)
{
    if (!Zelk::IO::file_exists(file))
        return;
    try
    {
        std::unique_ptr<DataItem> root;
        {
            Zelk::IO::File stream(file, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(stream);
            XMLSerializer serializer(FilterStorage::get_cached_infos_schema());
            root = serializer.read(stream, false);
            closer.close();
        }
        for (const DataItem& info : root->get_items())
            FilterStorage::read_cached_info(cache, info);
    }
    catch (const Zelk::Exception& error)
    {
        // The file stays: the next write of the cache replaces it.
        Zelk::Kernel::log_message(Zelk::Strings::format(
            quoted_path ? L"Could not read cache file '%ls'.\n" : L"Could not read cache file %ls.\n", file.c_str()));
        Zelk::Kernel::report_exception(error);
    }
    catch (...)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(quoted_path
                                                            ? L"Unknown exception. Could not read cache file '%ls'.\n"
                                                            : L"Unknown exception. Could not read cache file %ls.\n",
                                                        file.c_str()));
    }
}

void write_cached_infos_file(const CachedFilterInfos& cache, const std::set<std::wstring>& ids,
                             const std::wstring& file)
{
    const Version& version = get_application_version();
    DataItem root(L"FilterCachedInfos");
    for (const auto& [id, entry] : cache)
    {
        if (ids.count(id) == 0)
            continue;
        DataItem& info = root.add_item(L"Info");
        info.add_parameter(TYPE_ID, L"id").set_id(id);
        info.add_parameter(TYPE_LONG_UNSIGNED, L"time").set_long_unsigned(entry.m_time);
        info.add_parameter(TYPE_ID, L"author").set_id(entry.m_author);
        info.add_parameter(TYPE_STRING, L"name").set_string(entry.m_name);
        info.add_parameter(TYPE_STRING, L"keywords").set_string(entry.m_keywords);
        info.add_parameter(TYPE_STRING, L"description").set_string(entry.m_description);
        info.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(static_cast<uint32_t>(version.get_major()));
        info.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(static_cast<uint32_t>(version.get_minor()));
    }
    XMLSerializer serializer(FilterStorage::get_cached_infos_schema());
    serializer.write_file(file, root);
}

} // namespace PVNLib
