// The item the browser last selected in every category and the category it showed last, kept in
// "Positions.xml" of the library's "System" folder and of the open project's folder.
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

using Zelk::Strings::format;

namespace PVNLib
{

using namespace Serialization;

namespace
{

const wchar_t* const POSITIONS_FILE = L"Positions.xml";

// Only "path" is required of a Position and only "category_kind" of LastCategory. Which of the
// other attributes matter depends on the kind: decode_category_reference reads category_name for
// "root", category_id for "library" and category_path for "user".
std::unique_ptr<Schema> build_positions_schema()
{
    auto root = std::make_unique<Schema>(L"Positions", ITEM_REQUIRED_UNIQUE);
    Schema& position = root->add_item(L"Position", ITEM_NORMAL);
    position.add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    position.add_parameter(L"category_id", TYPE_INTEGER, PARAMETER_OPTIONAL);
    position.add_parameter(L"category_name", TYPE_ID, PARAMETER_OPTIONAL);
    position.add_parameter(L"category_kind", TYPE_ID, PARAMETER_OPTIONAL);
    position.add_parameter(L"category_path", TYPE_ID, PARAMETER_OPTIONAL);
    Schema& last = root->add_item(L"LastCategory", ITEM_UNIQUE);
    last.add_parameter(L"category_kind", TYPE_ID, PARAMETER_REQUIRED);
    last.add_parameter(L"category_id", TYPE_INTEGER, PARAMETER_OPTIONAL);
    last.add_parameter(L"category_name", TYPE_ID, PARAMETER_OPTIONAL);
    last.add_parameter(L"category_path", TYPE_ID, PARAMETER_OPTIONAL);
    return root;
}

const Schema& get_positions_schema()
{
    // Built on the first call and then shared. Initialization of a local static is thread-safe in
    // C++, and the reference stays valid until static destruction.
    static const std::unique_ptr<Schema> schema = build_positions_schema();
    return *schema;
}

// Dereferences the category, so callers must rule out null first.
bool is_project_category(const FilterCategory* category)
{
    const uint32_t type = category->get_type();
    return type == CATEGORY_PROJECT || type == CATEGORY_PROJECT_ROOT;
}

// Search results and history periods change by themselves: a selection in them is not remembered.
bool is_transient_category(const FilterCategory* category)
{
    const uint32_t type = category->get_type();
    return type == CATEGORY_SEARCH_RESULT || type == CATEGORY_SEARCH_ROOT || type == CATEGORY_RECENT;
}

} // namespace

// Holds a pointer it does not own, together with a text that names the item: the offline id of a
// filter, the path of a category. write_positions falls back on the text when the pointer is null.
FilterStorage::Position::Position(FilterCategoryItem* item) : m_item(item)
{
    if (item == nullptr)
        return;
    if (const auto* filter = dynamic_cast<const FilterInfo*>(item))
        m_text = filter->get_offline_id();
    else
        m_text = Zelk::checked_cast<FilterCategory>(item)->get_path();
}

// Project positions live outside m_content, so a library reload that replaces m_content leaves
// them alone.
FilterStorage::PositionMap& FilterStorage::positions_for(const FilterCategory* category)
{
    return is_project_category(category) ? m_project_positions : m_content.library_positions;
}

const FilterStorage::PositionMap* FilterStorage::positions_for(const FilterCategory* category) const
{
    return is_project_category(category) ? &m_project_positions : &m_content.library_positions;
}

void FilterStorage::set_position(const FilterCategory* category, FilterCategoryItem* item)
{
    // The null test must come first, since is_transient_category dereferences its argument.
    if (category == nullptr || is_transient_category(category))
        return;
    // Overwrites an earlier selection. A null item is recorded as well, and get_position then
    // answers null instead of the first item.
    positions_for(category)[category] = Position(item);
}

FilterCategoryItem* FilterStorage::get_position(const FilterCategory* category) const
{
    if (category == nullptr)
        throw Zelk::ArgumentError(
            format(L"Unexpected category in filter storage %ls.", Zelk::describe_object(this).c_str()));
    // An empty category answers null before the map is consulted, which also keeps get_item(0)
    // below from being called on it.
    if (category->get_items_count(false) == 0)
        return nullptr;
    const PositionMap& positions = *positions_for(category);
    const auto found = positions.find(category);
    // A recorded entry wins even if its item is null. Only a category without an entry falls back
    // to its first item.
    if (found != positions.end())
        return found->second.m_item;
    return category->get_item(0);
}

void FilterStorage::set_active_category(FilterCategory* category)
{
    if (category == nullptr)
        throw Zelk::ArgumentError(
            format(L"Unexpeced active category position in filter storage %ls.", Zelk::describe_object(this).c_str()));
    const uint32_t type = category->get_type();
    // Project categories are left out because the active category is written only to the library's
    // file. The earlier active category stays in force.
    if (is_transient_category(category) || type == CATEGORY_PROJECT || type == CATEGORY_PROJECT_ROOT)
        return;
    m_content.active_category = category;
}

// Must run while the item is still alive: it drops the raw pointers the positions hold to it, and
// remove_item calls it before deleting anything.
void FilterStorage::forget_item(const FilterCategoryItem* item)
{
    if (item == nullptr)
        return;
    if (item == m_content.active_category)
        m_content.active_category = nullptr;
    // An item can be a key (a category with a remembered selection) or the selected item of
    // another category, in either map. Both maps are therefore searched both ways.
    for (PositionMap* positions : {&m_content.library_positions, &m_project_positions})
    {
        if (const auto* category = dynamic_cast<const FilterCategory*>(item))
            positions->erase(category);
        // erase invalidates the current iterator and returns the next one, so the loop header has
        // no increment of its own.
        for (auto entry = positions->begin(); entry != positions->end();)
            entry = entry->second.m_item == item ? positions->erase(entry) : std::next(entry);
    }
}

std::wstring FilterStorage::get_positions_file() const
{
    return Zelk::IO::combine_path(Zelk::IO::combine_path(m_library_folder, L"System"), POSITIONS_FILE);
}

namespace
{

std::wstring get_project_folder(const FilterCategoryRoot& project_root)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(project_root.get_file_path(), folder, name);
    return folder;
}

} // namespace

void FilterStorage::write_positions(const std::wstring& folder, const PositionMap& positions, bool last_category) const
{
    DataItem root(L"Positions");
    // store_reference writes the attributes that decode_category_reference reads back when the
    // file is loaded.
    if (last_category && m_content.active_category != nullptr)
        m_content.active_category->store_reference(root.add_unique_item(L"LastCategory"));
    for (const auto& [category, position] : positions)
    {
        if (category == nullptr)
            throw Zelk::StateError(
                format(L"Invalid filter category pointer for filter '%ls'.", position.m_text.c_str()));
        DataItem& item = root.add_item(L"Position");
        item.add_parameter(TYPE_ID, L"path")
            .set_id(position.m_item ? position.m_item->get_location() : position.m_text);
        category->store_reference(item);
    }
    // The whole document is built before the disk is touched, so an exception above leaves an
    // existing file as it was.
    Zelk::IO::create_directories(folder);
    XMLSerializer serializer(get_positions_schema());
    serializer.write_file(Zelk::IO::combine_path(folder, POSITIONS_FILE), root);
}

// Expects an empty map: emplace keeps an entry that is already there, so of two Position items for
// one category the first wins.
void FilterStorage::read_positions(const std::wstring& file, PositionMap& positions, bool last_category)
{
    read_bookkeeping_file(file, get_positions_schema(), L"Could not read positions file %ls.\n",
                          L"Unknown exception. Could not read positions file %ls.\n", [&](const DataItem& root) {
                              for (const DataItem& item : root.get_items())
                              {
                                  FilterCategory* category = decode_category_reference(item);
                                  // A category that no longer exists drops its record, and the
                                  // remaining records are still read.
                                  if (category == nullptr)
                                      continue;
                                  const std::wstring& path = item.get_parameter(L"path").get_id();
                                  // The path is tried as a filter first and as a subcategory
                                  // second, matching the two kinds of item a Position can hold.
                                  FilterCategoryItem* selected = find_filter(path);
                                  if (selected == nullptr)
                                      selected = category->find_subcategory(path);
                                  // A selection that cannot be found leaves no entry, so
                                  // get_position later offers the category's first item.
                                  if (selected != nullptr)
                                      positions.emplace(category, Position(selected));
                              }
                              // Without the element, active_category keeps the null that
                              // load_positions gave it.
                              if (last_category && root.has_item(L"LastCategory"))
                                  m_content.active_category = decode_category_reference(root.get_item(L"LastCategory"));
                          });
}

void FilterStorage::save_positions() const
{
    write_positions(Zelk::IO::combine_path(m_library_folder, L"System"), m_content.library_positions, true);
}

void FilterStorage::load_positions()
{
    // Cleared before reading, so pointers from an earlier load do not remain when the file yields
    // nothing.
    m_content.library_positions.clear();
    m_content.active_category = nullptr;
    read_positions(get_positions_file(), m_content.library_positions, true);
}

void FilterStorage::save_project_positions() const
{
    // Without an open project there is no folder to write to, and nothing happens.
    if (m_project_root)
        write_positions(get_project_folder(*m_project_root), m_project_positions, false);
}

void FilterStorage::load_project_positions()
{
    // Cleared even when no project is open, so the selections of the previous project do not
    // linger.
    m_project_positions.clear();
    if (m_project_root)
        read_positions(Zelk::IO::combine_path(get_project_folder(*m_project_root), POSITIONS_FILE), m_project_positions,
                       false);
}

} // namespace PVNLib
