// The cache of the texts the browser shows for each filter, with the modification time of its file, kept
// in "CachedInfos.xml" so that unchanged filter files need not be read at every load.
#pragma once

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <map>
#include <string>

namespace PVNLib
{

class FilterInfo;

extern const wchar_t* const CACHED_INFOS_FILE_NAME; // "CachedInfos.xml"

// Two file times (100-nanosecond units) closer than this count as the same time.
constexpr uint64_t CACHED_TIME_TOLERANCE = 30000000;

struct CachedFilterInfo
{
    // File time: 100-nanosecond units since 1601-01-01 UTC, from whole seconds.
    uint64_t m_time = 0;
    std::wstring m_author;
    Zelk::LocalizedString m_name;
    Zelk::LocalizedString m_keywords;
    Zelk::LocalizedString m_description;
    // The program version that wrote the entry.
    Version m_version;

    // An entry for the filter as it is now, written by the running program.
    static CachedFilterInfo from_filter(const FilterInfo& filter);
};

// Entries by filter key (the offline id, or the key of a library filter).
using CachedFilterInfos = std::map<std::wstring, CachedFilterInfo>;

// Whether an entry made at cached_time may stand for a file modified at file_time.
bool is_cached_time_current(uint64_t cached_time, uint64_t file_time);

} // namespace PVNLib
