// What the client knows about the online filter library (groups, categories, families, filter versions with
// their ratings and viewed flags), kept in "LibraryStructure.xml", and its own bookkeeping about the use of
// the library (remembered login, sync times, counters, day stamps, usage statistics), kept in "Library.xml".
// The store only holds and persists data. It has no lock: its users never run its operations at once.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{

// Day code of a UTC calendar date: day (1..31) | month (0..11) << 5 | (year - 1900) << 9. The code grows by
// 32 per month and 512 per year, so a difference of two codes is not a number of days. 0 means unset.
// StateError "Unexpected gmtime() return 0." for a year before 1900 or a day or month out of range.
std::uint32_t make_day_code(std::int32_t year, std::int32_t month, std::int32_t day);

// The largest "LibraryStructure.xml" or "Library.xml" that is read; a larger file counts as damaged.
constexpr std::uint64_t MAX_LIBRARY_FILE_SIZE = 64u * 1024u * 1024u;

class LibraryStructure
{
public:
    struct Group
    {
        Zelk::LocalizedString m_name;
        std::int32_t m_id = 0;
        FilterType m_filter_type = FilterType(FilterType::EFFECT);
        // Position of the group; categories are listed by their group's order.
        std::int32_t m_order = 0;
    };

    struct Category
    {
        Zelk::LocalizedString m_name;
        std::int32_t m_id = 0;
        std::int32_t m_group = 0;
    };

    // How much a library filter is used.
    enum UsageRank : std::uint32_t
    {
        RANK_LOW = 1,
        RANK_AVERAGE = 2,
        RANK_HIGH = 3,
    };

    // One library filter across its versions; the library id of an installed library filter is its family id.
    struct Family
    {
        std::int32_t m_id = 0;
        std::int32_t m_category = 0;
        // A UsageRank.
        std::uint32_t m_rank = RANK_AVERAGE;
        std::uint32_t m_download_count = 0;
        bool m_award_status = false;
        bool m_editor_pick = false;
        std::uint32_t m_author_filters_count = 0;
        bool m_author_prizewinner_status = false;
    };

    // One version of a family as the service offers it.
    struct Filter
    {
        Filter(std::int32_t family_id, std::int32_t version, std::int32_t client_version,
               const Zelk::LocalizedString& name, const std::wstring& author_stamp, bool viewed);

        bool is_viewed() const { return m_viewed; }
        void set_viewed(bool viewed) { m_viewed = viewed; }
        // Whether an update item of this version (family id, version, update state) counts as seen: always for
        // state 1 (installed), else the viewed flag. ArgumentError when the item names another version.
        bool get_view_state(std::int32_t family_id, std::int32_t version, std::uint32_t state) const;

        std::int32_t m_family_id;
        std::int32_t m_version;
        // The major application version this filter version requires.
        std::int32_t m_client_version;
        Zelk::LocalizedString m_name;
        std::wstring m_author_stamp;
        bool m_viewed;
    };

    // Usage since the statistics were last sent.
    struct FamilyStats
    {
        std::uint32_t m_usage_count = 0;
        // Seconds of viewing.
        std::uint32_t m_eye_count = 0;
    };

    // Ordered by family id, then version: the versions of a family are adjacent.
    struct FilterKey
    {
        FilterKey() = default;
        FilterKey(std::int32_t family_id, std::int32_t version) : m_family_id(family_id), m_version(version) {}

        auto operator<=>(const FilterKey& other) const = default;

        std::int32_t m_family_id = 0;
        std::int32_t m_version = 0;
    };

    using Groups = std::map<std::int32_t, Group>;
    using Categories = std::map<std::int32_t, Category>;
    using Families = std::map<std::int32_t, Family>;
    using Filters = std::map<FilterKey, Filter>;
    using StatsFamilies = std::map<std::int32_t, FamilyStats>;
    using SearchRequests = std::set<std::wstring>;
    // A read-only run of a map's entries. (A plain iterator pair: clang's sanitizer builds cannot compile
    // std::ranges::subrange over the standard library's map iterators.)
    template <class Map>
    class Span
    {
    public:
        using iterator = typename Map::const_iterator;
        Span(iterator begin, iterator end) : m_begin(begin), m_end(end) {}
        iterator begin() const { return m_begin; }
        iterator end() const { return m_end; }
        bool empty() const { return m_begin == m_end; }

    private:
        iterator m_begin;
        iterator m_end;
    };

    // Usage counter kinds of get_stat_counter.
    static constexpr std::int32_t STAT_USAGE = 1;
    static constexpr std::int32_t STAT_EYE = 2;

    LibraryStructure(const std::wstring& structure_path, const std::wstring& library_path);
    LibraryStructure(const LibraryStructure&) = delete;
    LibraryStructure& operator=(const LibraryStructure&) = delete;

    // A non-empty path replaces the structure path. Reads "LibraryStructure.xml" and, only when that
    // succeeded, "Library.xml"; true when the structure was read. Never throws for a missing or damaged file:
    // a damaged one is logged, set aside as ".bad" and its part of the store emptied.
    bool load(const std::wstring& structure_path);
    // Write the files as one step each; failures reach the caller and leave the old file whole. A file that
    // exists but was never read into the store (or could not be read nor set aside) is left as it is, and so is
    // one that still holds the document the store would write (as last read or written).
    void save_structure();
    void save_library();

    std::int32_t get_categories_list_revision() const { return m_categories_list_revision; }
    void set_categories_list_revision(std::int32_t revision) { m_categories_list_revision = revision; }
    std::int32_t get_content_revision() const { return m_content_revision; }
    void set_content_revision(std::int32_t revision) { m_content_revision = revision; }
    // Empties groups, categories and families and zeroes both revisions; filters, library information and
    // statistics stay.
    void clear_structure();

    Span<Categories> get_categories() const { return {m_categories.begin(), m_categories.end()}; }
    Span<Families> get_families() const { return {m_families.begin(), m_families.end()}; }
    Span<Filters> get_filters() const { return {m_filters.begin(), m_filters.end()}; }
    const Category* find_category(std::int32_t id) const;
    const Group* find_group(std::int32_t id) const;
    // The family's category, 0 for an unknown family.
    std::int32_t get_family_category(std::int32_t family_id) const;
    bool has_filter(std::int32_t family_id, std::int32_t version) const;
    const Filter& get_filter(std::int32_t family_id, std::int32_t version) const;
    bool has_family(std::int32_t id) const;
    const Family& get_family(std::int32_t id) const;
    // The family's versions from 0 upward, in ascending order.
    Span<Filters> get_family_filters(std::int32_t family_id) const;

    void put_group(const Group& group);
    void put_category(const Category& category);
    // Inserts the family unless its id is present (an existing one stays unchanged).
    void add_family(const Family& family);
    // Stores a version as the service sent it, creating its family (rank 2) when unknown or moving a known
    // family to the category; a version already present keeps its viewed flag.
    void set_filter_info(std::int32_t family_id, std::int32_t version, std::int32_t client_version,
                         const Zelk::LocalizedString& name, const std::wstring& author_stamp, std::int32_t category_id);
    // Removes the versions, then every family left without versions together with its usage statistics.
    void remove_filters(const std::vector<FilterKey>& keys);
    // ArgumentError for a rank outside 1..3; an unknown family is only logged.
    void update_rating_info(std::int32_t family_id, std::uint32_t rank, std::uint32_t download_count, bool award_status,
                            bool editor_pick, std::uint32_t author_filters_count, bool author_prizewinner_status);
    Filter& set_viewed(std::int32_t family_id, std::int32_t version, bool viewed);
    void mark_all_viewed();

    // Whether the user has seen the update item (family id, version, update state); see Filter.
    bool get_view_state(std::int32_t family_id, std::int32_t version, std::uint32_t state) const;

    void get_stored_info(std::vector<std::uint8_t>& info) const { info = m_stored_info; }
    void set_stored_info(const std::vector<std::uint8_t>& info);

    // 100-nanosecond intervals since 1601-01-01 UTC; 0 means never.
    std::uint64_t get_last_rating_sync_time() const { return m_last_rating_sync_time; }
    void set_last_rating_sync_time(std::uint64_t time) { m_last_rating_sync_time = time; }
    std::uint64_t get_last_vote_sync_time() const { return m_last_vote_sync_time; }
    void set_last_vote_sync_time(std::uint64_t time) { m_last_vote_sync_time = time; }

    // The counters stop at their largest value.
    std::uint32_t get_library_run_count() const { return m_library_run_count; }
    void increment_library_run_count();
    std::uint32_t get_download_filter_count() const { return m_download_filter_count; }
    void increment_download_filter_count();

    // Today's UTC date as a day code.
    static std::uint32_t get_current_day();
    // True when a first-download day is set and today's code minus it (unsigned) is at least the number.
    bool has_days_passed_since_first_download(std::uint32_t today, std::uint32_t days) const;
    // Sets the first-download day to today when unset and then saves "Library.xml".
    void note_first_download_day();
    std::uint32_t get_download_filter_first_day() const { return m_download_filter_first_day; }
    std::uint32_t get_library_first_run_day() const { return m_library_first_run_day; }
    // The setters save "Library.xml" at once.
    std::uint32_t get_last_balloon_permission_form_displayed_day() const
    {
        return m_last_balloon_permission_form_displayed_day;
    }
    void set_last_balloon_permission_form_displayed_day(std::uint32_t day);
    std::uint32_t get_last_usage_permission_form_displayed_day() const
    {
        return m_last_usage_permission_form_displayed_day;
    }
    void set_last_usage_permission_form_displayed_day(std::uint32_t day);

    // StateError for a family the structure does not know. The counters stop at their largest value.
    FamilyStats& increment_usage_count(std::int32_t family_id);
    void add_eye_count(std::int32_t family_id, std::uint32_t amount);
    // STAT_USAGE or STAT_EYE; 0 for a known family without statistics.
    std::uint32_t get_stat_counter(std::int32_t family_id, std::int32_t kind) const;
    void add_search_request(const std::wstring& text) { m_stats_search.insert(text); }
    const SearchRequests& get_search_requests() const { return m_stats_search; }
    bool are_stats_empty() const { return m_stats_search.empty() && m_stats_families.empty(); }
    void clear_stats();

    // Whether the last `load` found "LibraryStructure.xml" damaged (and set it aside where it could); the
    // store shows no message, its caller says so.
    bool was_structure_damaged() const { return m_structure_damaged; }
    const std::wstring& get_structure_path() const { return m_structure_path; }

private:
    // What the store knows of a file it writes.
    enum class FileState
    {
        // Not read yet: an existing file must not be replaced.
        unread,
        // Read, absent, or damaged and set aside: the store's content may replace it.
        read,
        // Could be neither read nor set aside: left as it is.
        kept,
    };

    bool read_structure();
    void read_structure_document(const Serialization::DataItem& root);
    void reset_structure();
    void read_library();
    void read_library_document(const Serialization::DataItem& root);
    void reset_library();
    // Reads one of the two files into the store through `take` and keeps its document as `on_disk`. After a
    // failure: logs `failure`, clears that part through `reset`, sets `damaged` and sets the file aside.
    // False when the file is absent or could not be read.
    bool read_file(const std::wstring& path, Serialization::XMLSerializer& serializer, FileState& state,
                   std::unique_ptr<Serialization::DataItem>& on_disk,
                   void (LibraryStructure::*take)(const Serialization::DataItem&), void (LibraryStructure::*reset)(),
                   const wchar_t* failure, bool& damaged);
    // Reads a whole document; throws for a missing, oversized or malformed file.
    std::unique_ptr<Serialization::DataItem> read_document(const std::wstring& path,
                                                           Serialization::XMLSerializer& serializer);
    // After a failed read: the state the file is left in (set aside when its content was damaged).
    static FileState put_aside(const std::wstring& path, bool content_error);
    // Whether a save may replace the file; logs why not.
    static bool may_write(const std::wstring& path, FileState state);
    // Writes the document unless the file is there and `on_disk` equals it; `on_disk` becomes the document
    // written (null after a failed write).
    static void write_if_changed(Serialization::XMLSerializer& serializer, const std::wstring& path,
                                 Serialization::DataItem&& root, std::unique_ptr<Serialization::DataItem>& on_disk);

    std::wstring m_structure_path;
    std::wstring m_library_path;
    Serialization::XMLSerializer m_structure_serializer;
    Serialization::XMLSerializer m_library_serializer;
    std::int32_t m_categories_list_revision = 0;
    std::int32_t m_content_revision = 0;
    Categories m_categories;
    Groups m_groups;
    Filters m_filters;
    Families m_families;
    std::vector<std::uint8_t> m_stored_info;
    std::uint64_t m_last_rating_sync_time = 0;
    std::uint64_t m_last_vote_sync_time = 0;
    std::uint32_t m_library_run_count = 0;
    std::uint32_t m_library_first_run_day = 0;
    std::uint32_t m_download_filter_count = 0;
    std::uint32_t m_download_filter_first_day = 0;
    std::uint32_t m_last_balloon_permission_form_displayed_day = 0;
    std::uint32_t m_last_usage_permission_form_displayed_day = 0;
    SearchRequests m_stats_search;
    StatsFamilies m_stats_families;
    FileState m_structure_file_state = FileState::unread;
    FileState m_library_file_state = FileState::unread;
    // The documents the files hold as the store last read or wrote them; null when not known.
    std::unique_ptr<Serialization::DataItem> m_structure_on_disk;
    std::unique_ptr<Serialization::DataItem> m_library_on_disk;
    bool m_structure_damaged = false;
};

} // namespace PVNLib
