// The library structure store and its two files.
#include "PVNLib/Library/LibraryStructure.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <ctime>
#include <limits>
#include <memory>

namespace PVNLib
{

using namespace Serialization;
using Zelk::Strings::format;

namespace
{

// Describes the structure file as the tree that save_structure writes and read_structure_document
// reads, so a name or type changed here must change in both of them too. Groups, Categories,
// Families and Filters must be present even with no records in them.
std::unique_ptr<Schema> build_structure_schema()
{
    auto root = std::make_unique<Schema>(L"LibraryStructure", ITEM_REQUIRED_UNIQUE);
    root->add_item(L"CategoriesListRevision", ITEM_REQUIRED_UNIQUE)
        .add_parameter(L"value", TYPE_INTEGER, PARAMETER_REQUIRED);
    // Unlike the list revision above, this item carries no required flag; read_structure_document
    // takes 0 when it is absent.
    root->add_item(L"ContentRevision", ITEM_UNIQUE).add_parameter(L"value", TYPE_INTEGER, PARAMETER_REQUIRED);

    // The second add_item is called on the Groups item, so the reference names the inner Group
    // record and the parameters below attach to each record, not to the list. The three lists that
    // follow are built the same way.
    Schema& group = root->add_item(L"Groups", ITEM_REQUIRED_UNIQUE).add_item(L"Group", ITEM_NORMAL);
    group.add_parameter(L"id", TYPE_INTEGER, PARAMETER_REQUIRED);
    group.add_parameter(L"name", TYPE_STRING, PARAMETER_REQUIRED);
    group.add_parameter(L"filter_type", TYPE_INTEGER, PARAMETER_REQUIRED);
    group.add_parameter(L"order", TYPE_INTEGER, PARAMETER_REQUIRED);

    Schema& category = root->add_item(L"Categories", ITEM_REQUIRED_UNIQUE).add_item(L"Category", ITEM_NORMAL);
    category.add_parameter(L"name", TYPE_STRING, PARAMETER_REQUIRED);
    category.add_parameter(L"id", TYPE_INTEGER, PARAMETER_REQUIRED);
    category.add_parameter(L"group", TYPE_INTEGER, PARAMETER_REQUIRED);

    Schema& family = root->add_item(L"Families", ITEM_REQUIRED_UNIQUE).add_item(L"Family", ITEM_NORMAL);
    family.add_parameter(L"id", TYPE_INTEGER, PARAMETER_REQUIRED);
    family.add_parameter(L"category", TYPE_INTEGER, PARAMETER_REQUIRED);
    family.add_parameter(L"rank", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    family.add_parameter(L"download_count", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    family.add_parameter(L"award_status", TYPE_BOOLEAN, PARAMETER_REQUIRED);
    family.add_parameter(L"editor_pick", TYPE_BOOLEAN, PARAMETER_REQUIRED);
    family.add_parameter(L"author_filters_count", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    family.add_parameter(L"author_prizewinner_status", TYPE_BOOLEAN, PARAMETER_REQUIRED);

    Schema& filter = root->add_item(L"Filters", ITEM_REQUIRED_UNIQUE).add_item(L"Filter", ITEM_NORMAL);
    filter.add_parameter(L"family_id", TYPE_INTEGER, PARAMETER_REQUIRED);
    filter.add_parameter(L"version", TYPE_INTEGER, PARAMETER_REQUIRED);
    filter.add_parameter(L"client_version", TYPE_INTEGER, PARAMETER_REQUIRED);
    filter.add_parameter(L"name", TYPE_STRING, PARAMETER_REQUIRED);
    filter.add_parameter(L"author_stamp", TYPE_ID, PARAMETER_REQUIRED);
    filter.add_parameter(L"viewed", TYPE_BOOLEAN, PARAMETER_REQUIRED);
    return root;
}

// The scalar elements of "Library.xml" after "StoredInfo", in file order.
struct LibraryScalar
{
    const wchar_t* name;
    std::uint32_t type;
};

// This table feeds the schema only. read_library_document, save_library and reset_library name
// their members one by one, so a new scalar has to be added in those three as well, with a type
// that matches its reader: read_long goes with TYPE_LONG_UNSIGNED, read_short with TYPE_UNSIGNED.
const LibraryScalar LIBRARY_SCALARS[] = {
    {L"LastRatingSyncTime", TYPE_LONG_UNSIGNED},
    {L"LastVoteSyncTime", TYPE_LONG_UNSIGNED},
    {L"LibraryRunCount", TYPE_UNSIGNED},
    {L"LibraryFirstRunDay", TYPE_UNSIGNED},
    {L"DownloadFilterCount", TYPE_UNSIGNED},
    {L"DownloadFilterFirstDay", TYPE_UNSIGNED},
    {L"LastBalloonPermissionFormDisplayedDay", TYPE_UNSIGNED},
    {L"LastUsagePermissionFormDisplayedDay", TYPE_UNSIGNED},
};

// StoredInfo and the scalars may be missing from a file, and the reader then leaves their members
// alone. The two statistics lists are required, which is why save_library writes them even when
// they are empty.
std::unique_ptr<Schema> build_library_schema()
{
    auto root = std::make_unique<Schema>(L"Library", ITEM_REQUIRED_UNIQUE);
    root->add_item(L"StoredInfo", ITEM_UNIQUE).add_parameter(L"value", TYPE_BLOB, PARAMETER_REQUIRED);
    for (const LibraryScalar& scalar : LIBRARY_SCALARS)
        root->add_item(scalar.name, ITEM_UNIQUE).add_parameter(L"value", scalar.type, PARAMETER_REQUIRED);
    root->add_item(L"StatsSearch", ITEM_REQUIRED_UNIQUE)
        .add_item(L"Request", ITEM_NORMAL)
        .add_parameter(L"string", TYPE_ID, PARAMETER_REQUIRED);
    Schema& family = root->add_item(L"StatsFamilies", ITEM_REQUIRED_UNIQUE).add_item(L"Family", ITEM_NORMAL);
    family.add_parameter(L"id", TYPE_INTEGER, PARAMETER_REQUIRED);
    family.add_parameter(L"usage_count", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    family.add_parameter(L"eye_count", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    return root;
}

// Both built once for the process, at the first construction of a store.
const Schema& get_structure_schema()
{
    // A function-local static is initialised under the language's own locking, and if the build
    // throws, the next call tries again. The reference handed to a serializer therefore refers to
    // an object that lasts until static destruction at process exit.
    static const std::unique_ptr<Schema> schema = build_structure_schema();
    return *schema;
}

const Schema& get_library_schema()
{
    static const std::unique_ptr<Schema> schema = build_library_schema();
    return *schema;
}

std::int32_t read_integer(const DataItem& item, const wchar_t* name)
{
    return item.get_parameter(name).get_integer();
}

std::uint32_t read_unsigned(const DataItem& item, const wchar_t* name)
{
    return item.get_parameter(name).get_unsigned();
}

bool read_boolean(const DataItem& item, const wchar_t* name)
{
    return item.get_parameter(name).get_boolean();
}

// Both bounds are accepted values. The load and update_rating_info share this check, so a rank
// taken from a rating update is also one that the next load will accept.
void check_rank(std::uint32_t rank)
{
    if (rank < LibraryStructure::RANK_LOW || rank > LibraryStructure::RANK_HIGH)
        throw Zelk::ArgumentError(format(L"Unexpected rank value (%u).", rank));
}

// Returns the new item rather than its parameter, so callers still fetch L"value" and set it
// through the setter that fits the type given here.
DataItem& add_unique_value(DataItem& parent, const wchar_t* name, std::uint32_t type)
{
    parent.add_unique_item(name).add_parameter(type, L"value");
    return parent.get_item(name);
}

void saturating_add(std::uint32_t& counter, std::uint32_t amount)
{
    // The room left is compared before adding, because an unsigned sum would wrap round unnoticed.
    // With counter at 4294967290 the room is 5: adding 3 gives 4294967293, while adding 10 pins
    // the counter at 4294967295.
    counter = amount > std::numeric_limits<std::uint32_t>::max() - counter ? std::numeric_limits<std::uint32_t>::max()
                                                                           : counter + amount;
}

} // namespace

// Packs a date into one number: the day in the low 5 bits, the zero-based month in the next 4, the
// years since 1900 above them. 15 March 2024 is 15 | 2 << 5 | 124 << 9 = 15 + 64 + 63488 = 63567.
// Later dates give larger codes, and as the day is at least 1 no date gives 0, which leaves 0 free
// to mean that no day has been noted.
std::uint32_t make_day_code(std::int32_t year, std::int32_t month, std::int32_t day)
{
    // Years beyond what 23 bits hold would shift out of the code.
    if (year < 1900 || year - 1900 >= (1 << 23) || month < 0 || month > 11 || day < 1 || day > 31)
        throw Zelk::StateError(L"Unexpected gmtime() return 0.");
    return static_cast<std::uint32_t>(day) | static_cast<std::uint32_t>(month) << 5 |
           static_cast<std::uint32_t>(year - 1900) << 9;
}

// Filter ----------------------------------------------------------------------

LibraryStructure::Filter::Filter(std::int32_t family_id, std::int32_t version, std::int32_t client_version,
                                 const Zelk::LocalizedString& name, const std::wstring& author_stamp, bool viewed)
    : m_family_id(family_id), m_version(version), m_client_version(client_version), m_name(name),
      m_author_stamp(author_stamp), m_viewed(viewed)
{
}

// The ids serve only as a check that the caller holds the right filter. A state of 1 counts as
// viewed whatever the stored flag says; with other values the flag decides.
bool LibraryStructure::Filter::get_view_state(std::int32_t family_id, std::int32_t version, std::uint32_t state) const
{
    if (family_id != m_family_id || version != m_version)
        throw Zelk::ArgumentError(format(L"Unexpected filter (%i, %i) argument to get view state for (%i, %i).",
                                         family_id, version, m_family_id, m_version));
    return state == 1 || m_viewed;
}

// Construction and persistence ------------------------------------------------

LibraryStructure::LibraryStructure(const std::wstring& structure_path, const std::wstring& library_path)
    : m_structure_path(structure_path), m_library_path(library_path), m_structure_serializer(get_structure_schema()),
      m_library_serializer(get_library_schema())
{
}

// Reads the structure first and the library only if that succeeded. The result speaks for the
// structure alone: a library file that cannot be read is reset and reported inside read_library,
// and this still returns true. An empty path keeps the current one.
bool LibraryStructure::load(const std::wstring& structure_path)
{
    if (!structure_path.empty() && structure_path != m_structure_path)
    {
        m_structure_path = structure_path;
        // The remembered document describes the file at the former path and must not be compared
        // with the new one.
        m_structure_on_disk.reset();
    }
    if (!read_structure())
        return false;
    read_library();
    return true;
}

// Opens, measures and parses a file, and leaves failures to the caller as exceptions. The size is
// tested before parsing, so an oversized file is turned down without building a tree from it; a
// file of exactly the limit is still accepted.
std::unique_ptr<DataItem> LibraryStructure::read_document(const std::wstring& path, XMLSerializer& serializer)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    if (file.get_size() > MAX_LIBRARY_FILE_SIZE)
        throw Zelk::StateError(format(L"File %ls is larger than %llu bytes.", path.c_str(),
                                      static_cast<unsigned long long>(MAX_LIBRARY_FILE_SIZE)));
    std::unique_ptr<DataItem> root = serializer.read(file, false);
    closer.close();
    return root;
}

// Turns a failed read into the state that later saves consult. FileState::read here does not mean
// that the content was taken, but that the path is free to be written because the old file has
// been moved away. For an error that is not about the content, the short circuit means no move is
// even tried.
LibraryStructure::FileState LibraryStructure::put_aside(const std::wstring& path, bool content_error)
{
    // A file that could not even be opened or read may be whole: it is neither moved nor replaced.
    if (content_error && set_aside_unreadable_file(path))
        return FileState::read;
    return FileState::kept;
}

// Decides whether a save may replace what is at the path. After read it may; after unread only
// while no file exists there, so a library file that load never reached is not overwritten; after
// kept it may not, even if the file has since gone, until another read changes the state. A
// refusal is logged, not thrown, so the save methods simply return.
bool LibraryStructure::may_write(const std::wstring& path, FileState state)
{
    if (state == FileState::read || (state == FileState::unread && !Zelk::IO::file_exists(path)))
        return true;
    Zelk::Kernel::log_message(format(state == FileState::kept ? L"Unreadable file %ls left as it is.\n"
                                                              : L"File %ls was not read; left as it is.\n",
                                     path.c_str()));
    return false;
}

// Common reader for both files. It parses the document, hands it to take, and keeps the parsed
// tree in on_disk for write_if_changed to compare with. On failure it runs reset, so the members
// never stay half filled, and works out whether the path may be written again. False covers both a
// missing and an unreadable file; damaged is set only for the second, so callers must clear it
// beforehand.
bool LibraryStructure::read_file(const std::wstring& path, XMLSerializer& serializer, FileState& state,
                                 std::unique_ptr<DataItem>& on_disk, void (LibraryStructure::*take)(const DataItem&),
                                 void (LibraryStructure::*reset)(), const wchar_t* failure, bool& damaged)
{
    // Dropped before anything can fail, so after an unsuccessful read no older tree can make a
    // save look unnecessary.
    on_disk.reset();
    if (!Zelk::IO::file_exists(path))
    {
        // With no file there is nothing to lose, so saving is allowed. The members are not reset
        // on this path and keep what they held.
        state = FileState::read;
        return false;
    }
    // An error is blamed on the content unless the handler for call errors says otherwise, which
    // also covers exceptions caught by the last handler.
    bool content_error = true;
    try
    {
        std::unique_ptr<DataItem> root = read_document(path, serializer);
        (this->*take)(*root);
        // Reached only when take has accepted the whole document; a tree whose content was refused
        // is never remembered as the one on disk.
        state = FileState::read;
        on_disk = std::move(root);
        return true;
    }
    catch (const Zelk::Helpers::CallErrorBase& error)
    {
        // A failed call says nothing about what the file contains, so put_aside must leave the
        // file where it is.
        content_error = false;
        Zelk::Kernel::report_exception(error);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
    catch (...)
    {
    }
    Zelk::Kernel::log_message(failure);
    (this->*reset)();
    damaged = true;
    state = put_aside(path, content_error);
    return false;
}

bool LibraryStructure::read_structure()
{
    // read_file only ever raises this flag, so a failure from an earlier load has to be cleared
    // here.
    m_structure_damaged = false;
    return read_file(m_structure_path, m_structure_serializer, m_structure_file_state, m_structure_on_disk,
                     &LibraryStructure::read_structure_document, &LibraryStructure::reset_structure,
                     L"Could not read library structure (file corrupted) -- resetting.\n", m_structure_damaged);
}

// Builds the four containers locally, checks the links between them and only then replaces the
// members. An exception at any point before the assignments leaves the store as it was; read_file
// then resets it on purpose.
void LibraryStructure::read_structure_document(const DataItem& root)
{
    Groups groups;
    Categories categories;
    Families families;
    Filters filters;
    const std::int32_t categories_list_revision = read_integer(root.get_item(L"CategoriesListRevision"), L"value");
    const std::int32_t content_revision =
        root.has_item(L"ContentRevision") ? read_integer(root.get_item(L"ContentRevision"), L"value") : 0;

    // Groups, categories and families: the first of an id wins; filters: the last of a key wins.
    for (const DataItem& item : root.get_item(L"Groups").get_items())
    {
        Group group;
        group.m_id = read_integer(item, L"id");
        // The type is kept in the file as a signed integer and turned back to unsigned here, so a
        // stored -1 reaches FilterType as 4294967295. save_structure makes the opposite cast.
        group.m_filter_type = FilterType(static_cast<std::uint32_t>(read_integer(item, L"filter_type")));
        group.m_order = read_integer(item, L"order");
        group.m_name = item.get_parameter(L"name").get_string();
        groups.emplace(group.m_id, std::move(group));
    }
    for (const DataItem& item : root.get_item(L"Categories").get_items())
    {
        Category category;
        category.m_id = read_integer(item, L"id");
        category.m_group = read_integer(item, L"group");
        category.m_name = item.get_parameter(L"name").get_string();
        categories.emplace(category.m_id, std::move(category));
    }
    for (const DataItem& item : root.get_item(L"Families").get_items())
    {
        Family family;
        family.m_id = read_integer(item, L"id");
        family.m_category = read_integer(item, L"category");
        family.m_rank = read_unsigned(item, L"rank");
        // One rank out of range fails the whole document, not just this family.
        check_rank(family.m_rank);
        family.m_download_count = read_unsigned(item, L"download_count");
        family.m_award_status = read_boolean(item, L"award_status");
        family.m_editor_pick = read_boolean(item, L"editor_pick");
        family.m_author_filters_count = read_unsigned(item, L"author_filters_count");
        family.m_author_prizewinner_status = read_boolean(item, L"author_prizewinner_status");
        families.emplace(family.m_id, family);
    }
    for (const DataItem& item : root.get_item(L"Filters").get_items())
    {
        Filter filter(read_integer(item, L"family_id"), read_integer(item, L"version"),
                      read_integer(item, L"client_version"), item.get_parameter(L"name").get_string(),
                      item.get_parameter(L"author_stamp").get_id(), read_boolean(item, L"viewed"));
        const FilterKey key(filter.m_family_id, filter.m_version);
        // Assigning rather than emplacing lets a later record replace an earlier one: of two
        // records for family 7, version 2, the second stays, with its own name and viewed flag.
        filters.insert_or_assign(key, std::move(filter));
    }

    // These three loops run after all lists are read, so records may refer to ids that appear
    // anywhere in their list. Together they prove the chain from filter to family to category to
    // group; a single broken link, say a category naming group 9 when there is no group 9, throws
    // and rejects the file.
    for (const auto& [id, category] : categories)
    {
        if (groups.count(category.m_group) == 0)
            throw Zelk::StateError(format(L"Category '%ls' with unexpected group id (%i) was found.",
                                          category.m_name.get_value().c_str(), category.m_group));
    }
    for (const auto& [id, family] : families)
    {
        if (categories.count(family.m_category) == 0)
            throw Zelk::StateError(
                format(L"Family (%i) with unexpected category id (%i) was found.", id, family.m_category));
    }
    for (const auto& [key, filter] : filters)
    {
        if (families.count(key.m_family_id) == 0)
            throw Zelk::StateError(
                format(L"Filter (%i, %i) with unexpected family id was found.", key.m_family_id, key.m_version));
    }

    // Everything that can reject the document lies above this point.
    m_categories_list_revision = categories_list_revision;
    m_content_revision = content_revision;
    m_groups = std::move(groups);
    m_categories = std::move(categories);
    m_families = std::move(families);
    m_filters = std::move(filters);
}

// Clears the filters as well, unlike clear_structure, since after an unreadable file no viewed
// flag is worth carrying over.
void LibraryStructure::reset_structure()
{
    m_groups.clear();
    m_categories.clear();
    m_families.clear();
    m_filters.clear();
    m_categories_list_revision = 0;
    m_content_revision = 0;
}

void LibraryStructure::read_library()
{
    // The flag is local and dropped: a damaged library file does not show in the result of load.
    bool damaged = false;
    read_file(m_library_path, m_library_serializer, m_library_file_state, m_library_on_disk,
              &LibraryStructure::read_library_document, &LibraryStructure::reset_library,
              L"Could not read library (file corrupted) -- resetting.\n", damaged);
}

// Writes straight into the members, unlike the structure reader. An exception halfway leaves them
// partly changed, and it is the reset_library call in read_file that puts that right, so this must
// not be called without such a fallback.
void LibraryStructure::read_library_document(const DataItem& root)
{
    // Both lists must be there before anything changes: a damaged file resets everything anyway.
    const DataItem& search = root.get_item(L"StatsSearch");
    const DataItem& families = root.get_item(L"StatsFamilies");

    if (root.has_item(L"StoredInfo"))
        m_stored_info = root.get_item(L"StoredInfo").get_parameter(L"value").get_blob();
    // An absent element leaves the member as it is instead of setting it to 0, so files without
    // some of the scalars can still be read.
    const auto read_long = [&](const wchar_t* name, std::uint64_t& member) {
        if (root.has_item(name))
            member = root.get_item(name).get_parameter(L"value").get_long_unsigned();
    };
    const auto read_short = [&](const wchar_t* name, std::uint32_t& member) {
        if (root.has_item(name))
            member = root.get_item(name).get_parameter(L"value").get_unsigned();
    };
    read_long(L"LastRatingSyncTime", m_last_rating_sync_time);
    read_long(L"LastVoteSyncTime", m_last_vote_sync_time);
    read_short(L"LibraryRunCount", m_library_run_count);
    read_short(L"LibraryFirstRunDay", m_library_first_run_day);
    read_short(L"DownloadFilterCount", m_download_filter_count);
    read_short(L"DownloadFilterFirstDay", m_download_filter_first_day);
    read_short(L"LastBalloonPermissionFormDisplayedDay", m_last_balloon_permission_form_displayed_day);
    read_short(L"LastUsagePermissionFormDisplayedDay", m_last_usage_permission_form_displayed_day);

    // Requests are added to what the set already holds; nothing is cleared first.
    for (const DataItem& request : search.get_items())
        m_stats_search.insert(request.get_parameter(L"string").get_id());
    for (const DataItem& family : families.get_items())
    {
        // The index operator creates the entry or finds the present one, so for a repeated id the
        // last record's counts stand. Ids are not checked against the known families.
        FamilyStats& stats = m_stats_families[read_integer(family, L"id")];
        stats.m_usage_count = read_unsigned(family, L"usage_count");
        stats.m_eye_count = read_unsigned(family, L"eye_count");
    }
}

void LibraryStructure::reset_library()
{
    m_stats_search.clear();
    m_stats_families.clear();
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(m_stored_info);
    m_last_rating_sync_time = 0;
    m_last_vote_sync_time = 0;
    m_library_run_count = 0;
    m_library_first_run_day = 0;
    m_download_filter_count = 0;
    m_download_filter_first_day = 0;
    m_last_balloon_permission_form_displayed_day = 0;
    m_last_usage_permission_form_displayed_day = 0;
}

// Builds a complete document from memory and passes it to write_if_changed, after may_write has
// agreed. It applies the same links that the load demands, so that its own output can be read
// back. The records left out stay in memory; only the file lacks them.
void LibraryStructure::save_structure()
{
    if (!may_write(m_structure_path, m_structure_file_state))
        return;
    DataItem root(L"LibraryStructure");
    add_unique_value(root, L"CategoriesListRevision", TYPE_INTEGER)
        .get_parameter(L"value")
        .set_integer(m_categories_list_revision);
    add_unique_value(root, L"ContentRevision", TYPE_INTEGER).get_parameter(L"value").set_integer(m_content_revision);

    DataItem& groups = root.add_unique_item(L"Groups");
    for (const auto& [id, group] : m_groups)
    {
        DataItem& item = groups.add_item(L"Group");
        item.add_parameter(TYPE_INTEGER, L"id").set_integer(group.m_id);
        item.add_parameter(TYPE_STRING, L"name").set_string(group.m_name);
        // Mirrors the cast in read_structure_document, so the id survives the round trip through a
        // signed field.
        item.add_parameter(TYPE_INTEGER, L"filter_type")
            .set_integer(static_cast<std::int32_t>(group.m_filter_type.get_id()));
        item.add_parameter(TYPE_INTEGER, L"order").set_integer(group.m_order);
    }
    // Only records the load accepts are written: a category of an unknown group, a family of an unknown
    // category or a filter of an unknown family (which an answer of the library service may leave) would make
    // the whole file unreadable. What is left out is no longer placed, and the filter storage treats it so.
    std::size_t left_out = 0;
    DataItem& categories = root.add_unique_item(L"Categories");
    for (const auto& [id, category] : m_categories)
    {
        if (m_groups.count(category.m_group) == 0)
        {
            ++left_out;
            continue;
        }
        DataItem& item = categories.add_item(L"Category");
        item.add_parameter(TYPE_STRING, L"name").set_string(category.m_name);
        item.add_parameter(TYPE_INTEGER, L"id").set_integer(category.m_id);
        item.add_parameter(TYPE_INTEGER, L"group").set_integer(category.m_group);
    }
    DataItem& families = root.add_unique_item(L"Families");
    // Being placed takes both steps, category known and its group known. A category of an unknown
    // group was itself left out above, so a family in it would otherwise point at nothing in the
    // file. If group 9 is missing, category 4 in it, family 12 in that category and filter (12, 1)
    // are all dropped, and left_out becomes 3.
    const auto placed = [this](std::int32_t category_id) {
        const auto category = m_categories.find(category_id);
        return category != m_categories.end() && m_groups.count(category->second.m_group) != 0;
    };
    for (const auto& [id, family] : m_families)
    {
        if (!placed(family.m_category))
        {
            ++left_out;
            continue;
        }
        DataItem& item = families.add_item(L"Family");
        item.add_parameter(TYPE_INTEGER, L"id").set_integer(id);
        item.add_parameter(TYPE_INTEGER, L"category").set_integer(family.m_category);
        item.add_parameter(TYPE_UNSIGNED, L"rank").set_unsigned(family.m_rank);
        item.add_parameter(TYPE_UNSIGNED, L"download_count").set_unsigned(family.m_download_count);
        item.add_parameter(TYPE_BOOLEAN, L"award_status").set_boolean(family.m_award_status);
        item.add_parameter(TYPE_BOOLEAN, L"editor_pick").set_boolean(family.m_editor_pick);
        item.add_parameter(TYPE_UNSIGNED, L"author_filters_count").set_unsigned(family.m_author_filters_count);
        item.add_parameter(TYPE_BOOLEAN, L"author_prizewinner_status").set_boolean(family.m_author_prizewinner_status);
    }
    DataItem& filters = root.add_unique_item(L"Filters");
    for (const auto& [key, filter] : m_filters)
    {
        const auto family = m_families.find(key.m_family_id);
        // The family is looked up first because the filter holds no category of its own; the
        // family's category then has to be placed too.
        if (family == m_families.end() || !placed(family->second.m_category))
        {
            ++left_out;
            continue;
        }
        DataItem& item = filters.add_item(L"Filter");
        item.add_parameter(TYPE_INTEGER, L"family_id").set_integer(filter.m_family_id);
        item.add_parameter(TYPE_INTEGER, L"version").set_integer(filter.m_version);
        item.add_parameter(TYPE_INTEGER, L"client_version").set_integer(filter.m_client_version);
        item.add_parameter(TYPE_STRING, L"name").set_string(filter.m_name);
        item.add_parameter(TYPE_ID, L"author_stamp").set_id(filter.m_author_stamp);
        item.add_parameter(TYPE_BOOLEAN, L"viewed").set_boolean(filter.m_viewed);
    }
    if (left_out != 0)
        Zelk::Kernel::log_message(format(L"Library structure: %zu records without their group, category or family "
                                         L"were left out of %ls.\n",
                                         left_out, m_structure_path.c_str()));
    write_if_changed(m_structure_serializer, m_structure_path, std::move(root), m_structure_on_disk);
    // Set only after the write has returned without throwing. From here on the file at the path is
    // the store's own, so later saves may replace it.
    m_structure_file_state = FileState::read;
}

// Writes the library information and usage statistics. Family statistics are written as they
// stand, without asking whether the structure still knows the family, and the reader makes no such
// demand either.
void LibraryStructure::save_library()
{
    if (!may_write(m_library_path, m_library_file_state))
        return;
    DataItem root(L"Library");
    // An empty blob is left out altogether, which the schema permits, and reading such a file
    // leaves m_stored_info untouched.
    if (!m_stored_info.empty())
        add_unique_value(root, L"StoredInfo", TYPE_BLOB).get_parameter(L"value").set_blob(m_stored_info);
    // The two helpers tie each C++ width to its schema type, so 64-bit times and 32-bit counters
    // cannot be mixed up in the calls below.
    const auto write_long = [&](const wchar_t* name, std::uint64_t value) {
        add_unique_value(root, name, TYPE_LONG_UNSIGNED).get_parameter(L"value").set_long_unsigned(value);
    };
    const auto write_short = [&](const wchar_t* name, std::uint32_t value) {
        add_unique_value(root, name, TYPE_UNSIGNED).get_parameter(L"value").set_unsigned(value);
    };
    write_long(L"LastRatingSyncTime", m_last_rating_sync_time);
    write_long(L"LastVoteSyncTime", m_last_vote_sync_time);
    write_short(L"LibraryRunCount", m_library_run_count);
    write_short(L"LibraryFirstRunDay", m_library_first_run_day);
    write_short(L"DownloadFilterCount", m_download_filter_count);
    write_short(L"DownloadFilterFirstDay", m_download_filter_first_day);
    write_short(L"LastBalloonPermissionFormDisplayedDay", m_last_balloon_permission_form_displayed_day);
    write_short(L"LastUsagePermissionFormDisplayedDay", m_last_usage_permission_form_displayed_day);

    DataItem& search = root.add_unique_item(L"StatsSearch");
    for (const std::wstring& text : m_stats_search)
        search.add_item(L"Request").add_parameter(TYPE_ID, L"string").set_id(text);
    DataItem& families = root.add_unique_item(L"StatsFamilies");
    for (const auto& [id, stats] : m_stats_families)
    {
        DataItem& item = families.add_item(L"Family");
        item.add_parameter(TYPE_INTEGER, L"id").set_integer(id);
        item.add_parameter(TYPE_UNSIGNED, L"usage_count").set_unsigned(stats.m_usage_count);
        item.add_parameter(TYPE_UNSIGNED, L"eye_count").set_unsigned(stats.m_eye_count);
    }
    write_if_changed(m_library_serializer, m_library_path, std::move(root), m_library_on_disk);
    m_library_file_state = FileState::read;
}

// Skips the write when the document equals the one last read or written and the file is still
// there. A file deleted in the meantime is written again even if nothing changed.
void LibraryStructure::write_if_changed(XMLSerializer& serializer, const std::wstring& path, DataItem&& root,
                                        std::unique_ptr<DataItem>& on_disk)
{
    if (on_disk && *on_disk == root && Zelk::IO::file_exists(path))
        return;
    // Forgotten before writing: if write_file throws, the state of the file is uncertain, and the
    // next save must write instead of trusting an old tree.
    on_disk.reset();
    serializer.write_file(path, root);
    // Moved only now because write_file still needed the tree; the caller's root is spent
    // afterwards.
    on_disk = std::make_unique<DataItem>(std::move(root));
}

// Structure -------------------------------------------------------------------

void LibraryStructure::clear_structure()
{
    // m_filters is deliberately not among the cleared containers here: set_filter_info looks there
    // for the viewed flag when the structure is filled again. Until its family is back, such a
    // filter is left out by save_structure.
    m_groups.clear();
    m_categories.clear();
    m_families.clear();
    m_categories_list_revision = 0;
    m_content_revision = 0;
}

// Returns null for an unknown id. The pointer leads into the store's own map, so it must not be
// kept across calls that erase or reload categories; the same goes for find_group and its groups.
const LibraryStructure::Category* LibraryStructure::find_category(std::int32_t id) const
{
    const auto found = m_categories.find(id);
    return found != m_categories.end() ? &found->second : nullptr;
}

const LibraryStructure::Group* LibraryStructure::find_group(std::int32_t id) const
{
    const auto found = m_groups.find(id);
    return found != m_groups.end() ? &found->second : nullptr;
}

std::int32_t LibraryStructure::get_family_category(std::int32_t family_id) const
{
    const auto found = m_families.find(family_id);
    // An unknown family gives 0 instead of an exception, so a caller that must tell it from a
    // category with id 0 has to ask has_family first.
    return found != m_families.end() ? found->second.m_category : 0;
}

bool LibraryStructure::has_filter(std::int32_t family_id, std::int32_t version) const
{
    return m_filters.count(FilterKey(family_id, version)) != 0;
}

// Throws for an unknown key; has_filter is the way to ask without an exception. The reference is
// to the stored filter and ends with its removal.
const LibraryStructure::Filter& LibraryStructure::get_filter(std::int32_t family_id, std::int32_t version) const
{
    const auto found = m_filters.find(FilterKey(family_id, version));
    if (found == m_filters.end())
        throw Zelk::ArgumentError(
            format(L"Filter family (%i) and version (%i) could not be found.", family_id, version));
    return found->second;
}

bool LibraryStructure::has_family(std::int32_t id) const
{
    return m_families.count(id) != 0;
}

const LibraryStructure::Family& LibraryStructure::get_family(std::int32_t id) const
{
    const auto found = m_families.find(id);
    if (found == m_families.end())
        throw Zelk::ArgumentError(format(L"Filter family (%i) could not be found.", id));
    return found->second;
}

// Gives the filters of one family as a slice of the ordered map, without copying. The bounds run
// from version 0 to the largest 32-bit value, both included: for family 7 with versions 1 and 3
// the slice holds those two and stops before family 8. A family without filters gives an empty
// slice, which remove_filters relies on.
LibraryStructure::Span<LibraryStructure::Filters> LibraryStructure::get_family_filters(std::int32_t family_id) const
{
    return {m_filters.lower_bound(FilterKey(family_id, 0)),
            m_filters.upper_bound(FilterKey(family_id, std::numeric_limits<std::int32_t>::max()))};
}

void LibraryStructure::put_group(const Group& group)
{
    // Replaces a group of the same id, as put_category does for categories. Neither checks its
    // links; a category whose group never arrives is merely left out on saving.
    m_groups.insert_or_assign(group.m_id, group);
}

void LibraryStructure::put_category(const Category& category)
{
    m_categories.insert_or_assign(category.m_id, category);
}

void LibraryStructure::add_family(const Family& family)
{
    // emplace does nothing when the id is present, so adding a known family again cannot overwrite
    // its rating data or category.
    m_families.emplace(family.m_id, family);
}

// Adds or replaces one filter version and makes sure that its family exists. A known family only
// gets the new category and keeps its rating fields; a new one starts with the defaults of Family.
// The category itself is not checked here.
void LibraryStructure::set_filter_info(std::int32_t family_id, std::int32_t version, std::int32_t client_version,
                                       const Zelk::LocalizedString& name, const std::wstring& author_stamp,
                                       std::int32_t category_id)
{
    const auto family = m_families.find(family_id);
    if (family == m_families.end())
    {
        Family created;
        created.m_id = family_id;
        created.m_category = category_id;
        m_families.emplace(family_id, created);
    }
    else
        family->second.m_category = category_id;

    const FilterKey key(family_id, version);
    const auto existing = m_filters.find(key);
    // Read before the assignment below, which replaces the whole Filter and would otherwise lose
    // the flag. If (7, 2) was viewed and its name changes, it stays viewed; a key not seen before
    // starts as not viewed.
    const bool viewed = existing != m_filters.end() && existing->second.m_viewed;
    m_filters.insert_or_assign(key, Filter(family_id, version, client_version, name, author_stamp, viewed));
}

// Erases the given versions, ignoring keys that are not there, then drops families left without
// filters together with their statistics. With versions 1 and 2 of family 7 stored, removing (7,
// 1) keeps the family, and removing (7, 2) as well takes it out. The sweep covers the whole map,
// so a family added without filters goes too, even when keys is empty.
void LibraryStructure::remove_filters(const std::vector<FilterKey>& keys)
{
    for (const FilterKey& key : keys)
        m_filters.erase(key);
    for (auto family = m_families.begin(); family != m_families.end();)
    {
        if (get_family_filters(family->first).empty())
        {
            // Has to come before the family is erased, because its id is read through the iterator
            // that the erase invalidates.
            m_stats_families.erase(family->first);
            // erase returns the following element, so the loop steps forward itself only when
            // nothing was removed.
            family = m_families.erase(family);
        }
        else
            ++family;
    }
}

void LibraryStructure::update_rating_info(std::int32_t family_id, std::uint32_t rank, std::uint32_t download_count,
                                          bool award_status, bool editor_pick, std::uint32_t author_filters_count,
                                          bool author_prizewinner_status)
{
    // Checked before the lookup and before any field changes, so a bad rank throws even for an
    // unknown family and never leaves a half-updated one. An unknown family with a valid rank is
    // only logged.
    check_rank(rank);
    const auto found = m_families.find(family_id);
    if (found == m_families.end())
    {
        Zelk::Kernel::log_message(format(L"Could not update rating info for unknown filter (%i).\n", family_id));
        return;
    }
    Family& family = found->second;
    family.m_rank = rank;
    family.m_download_count = download_count;
    family.m_award_status = award_status;
    family.m_editor_pick = editor_pick;
    family.m_author_filters_count = author_filters_count;
    family.m_author_prizewinner_status = author_prizewinner_status;
}

// Changes memory only; the flag reaches the file with the next save_structure. The returned
// reference is to the stored filter, so the caller needs no second lookup.
LibraryStructure::Filter& LibraryStructure::set_viewed(std::int32_t family_id, std::int32_t version, bool viewed)
{
    const auto found = m_filters.find(FilterKey(family_id, version));
    if (found == m_filters.end())
        throw Zelk::StateError(
            format(L"Could not update rating info for unknown filter (%i, %i).", family_id, version));
    found->second.m_viewed = viewed;
    return found->second;
}

void LibraryStructure::mark_all_viewed()
{
    for (auto& [key, filter] : m_filters)
        filter.m_viewed = true;
}

bool LibraryStructure::get_view_state(std::int32_t family_id, std::int32_t version, std::uint32_t state) const
{
    // An unknown filter already throws in get_filter. The ids are passed on because the filter
    // compares them with its own, which holds here since it was found by them.
    return get_filter(family_id, version).get_view_state(family_id, version, state);
}

// Library information ---------------------------------------------------------

void LibraryStructure::set_stored_info(const std::vector<std::uint8_t>& info)
{
    // The swap releases the old buffer, which assigning an empty vector need not do. An empty blob
    // is also what makes save_library leave the element out.
    if (info.empty())
        std::vector<std::uint8_t>().swap(m_stored_info);
    else
        m_stored_info = info;
}

void LibraryStructure::increment_library_run_count()
{
    // Stops at the largest value instead of wrapping to 0. Nothing is saved here, in contrast to
    // the day setters below.
    saturating_add(m_library_run_count, 1);
}

void LibraryStructure::increment_download_filter_count()
{
    saturating_add(m_download_filter_count, 1);
}

// Gives today's code in UTC, so the result does not depend on the local time zone. gmtime_r fills
// a local buffer rather than the shared one of gmtime, so calls from several threads do not
// disturb each other.
std::uint32_t LibraryStructure::get_current_day()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &date) == nullptr)
        throw Zelk::StateError(L"Unexpected gmtime() return 0.");
    // Tested before the addition below, since tm_year + 1900 could overflow a signed integer,
    // which is undefined behaviour. make_day_code then applies its own, narrower range.
    if (date.tm_year > std::numeric_limits<std::int32_t>::max() - 1900)
        throw Zelk::StateError(L"Unexpected gmtime() return 0.");
    // tm_mon already counts from 0, as make_day_code expects, so only the year is adjusted.
    return make_day_code(date.tm_year + 1900, date.tm_mon, date.tm_mday);
}

bool LibraryStructure::has_days_passed_since_first_download(std::uint32_t today, std::uint32_t days) const
{
    return m_download_filter_first_day != 0 && today - m_download_filter_first_day >= days;
}

void LibraryStructure::note_first_download_day()
{
    // 0 stands for not noted yet, which no day code can be. Once set, the day is kept and later
    // calls neither change nor save anything.
    if (m_download_filter_first_day != 0)
        return;
    // If the clock cannot be read, this throws before the member changes, so a later call can try
    // again.
    m_download_filter_first_day = get_current_day();
    save_library();
}

void LibraryStructure::set_last_balloon_permission_form_displayed_day(std::uint32_t day)
{
    m_last_balloon_permission_form_displayed_day = day;
    // Saved at once, together with whatever else changed in the library information. Setting the
    // same day twice causes no second write if nothing else differs, and a file that may not be
    // written is left alone with only a log entry.
    save_library();
}

void LibraryStructure::set_last_usage_permission_form_displayed_day(std::uint32_t day)
{
    m_last_usage_permission_form_displayed_day = day;
    save_library();
}

// Usage statistics ------------------------------------------------------------

LibraryStructure::FamilyStats& LibraryStructure::increment_usage_count(std::int32_t family_id)
{
    // Tested first because the index operator below would create statistics for a family that does
    // not exist. add_eye_count has the same guard for the same reason.
    if (m_families.count(family_id) == 0)
        throw Zelk::StateError(format(L"Could not increment usage counter for unknown filter (%i).", family_id));
    FamilyStats& stats = m_stats_families[family_id];
    // The reference is into the map, so the count rises in the store and the caller sees the new
    // value; save_library is still needed to keep it.
    saturating_add(stats.m_usage_count, 1);
    return stats;
}

void LibraryStructure::add_eye_count(std::int32_t family_id, std::uint32_t amount)
{
    if (m_families.count(family_id) == 0)
        throw Zelk::StateError(format(L"Could not increment eye counter for unknown filter (%i).", family_id));
    saturating_add(m_stats_families[family_id].m_eye_count, amount);
}

// Looks for statistics first and asks about the family only when there are none: a known family
// that was never counted gives 0, an unknown one throws. The kind is examined only once an entry
// has been found.
std::uint32_t LibraryStructure::get_stat_counter(std::int32_t family_id, std::int32_t kind) const
{
    const auto found = m_stats_families.find(family_id);
    if (found == m_stats_families.end())
    {
        if (m_families.count(family_id) == 0)
            throw Zelk::StateError(format(L"Could not get stat counter for unknown filter (%i).", family_id));
        return 0;
    }
    if (kind == STAT_EYE)
        return found->second.m_eye_count;
    if (kind == STAT_USAGE)
        return found->second.m_usage_count;
    throw Zelk::ArgumentError(format(L"Unexpected filter stat type rank (%i).", kind));
}

void LibraryStructure::clear_stats()
{
    // Empties memory only, and the files follow at the next save_library. Known families then read
    // as 0 through get_stat_counter, and counting starts afresh.
    m_stats_search.clear();
    m_stats_families.clear();
}

} // namespace PVNLib
