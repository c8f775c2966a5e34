// Cache entries made from filters and the rule that lets an entry stand for a file.
#include "PVNLib/Filters/CachedFilterInfos.h"

#include "PVNLib/Filters/FilterInfo.h"

namespace PVNLib
{

const wchar_t* const CACHED_INFOS_FILE_NAME = L"CachedInfos.xml";

CachedFilterInfo CachedFilterInfo::from_filter(const FilterInfo& filter)
{
    CachedFilterInfo entry;
    entry.m_time = static_cast<uint64_t>(filter.get_time());
    entry.m_author = filter.get_author();
    entry.m_name = filter.get_localized_name();
    entry.m_keywords = filter.get_keywords();
    entry.m_description = filter.get_description();
    entry.m_version = get_application_version();
    return entry;
}

bool is_cached_time_current(uint64_t cached_time, uint64_t file_time)
{
    const uint64_t difference = cached_time > file_time ? cached_time - file_time : file_time - cached_time;
    return difference <= CACHED_TIME_TOLERANCE;
}

} // namespace PVNLib
