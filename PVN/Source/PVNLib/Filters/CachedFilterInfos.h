// The cache of the texts the browser shows for each filter, with the modification time of its file, kept
// in "CachedInfos.xml" so that unchanged filter files need not be read at every load.
#pragma once

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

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

// The schema of "CachedInfos.xml", built once for the process.
const Serialization::Schema& get_cached_infos_schema();

// One "Info" item into the cache; an id already present keeps its first entry.
void read_cached_info(CachedFilterInfos& cache, const Serialization::DataItem& info);

// Adds the entries of the file to the cache; nothing when there is no such file. A file that cannot be read
// is logged and set aside, and the entries read before the failure stay. quoted_path selects the log texts
// that put the path in quotes.
void read_cached_infos_file(CachedFilterInfos& cache, const std::wstring& file, bool quoted_path = false);

// Writes the entries whose ids are listed, in id order, stamped with the running program's version, as one
// step. Failures reach the caller.
void write_cached_infos_file(const CachedFilterInfos& cache, const std::set<std::wstring>& ids,
                             const std::wstring& file);

} // namespace PVNLib
