// Saved searches: opening, finishing and limiting the remembered search texts, and their file.
#include "PVNLib/Library/FilterCategorySearch.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVNLib
{

using namespace Serialization;

namespace
{

// A new search keeps at most six; a file's terms stop being taken over at seven; eight or more are never
// written.
constexpr size_t SEARCHES_KEPT = 6;
constexpr size_t SEARCHES_READ = 7;
constexpr size_t SEARCHES_WRITTEN = 8;

// The file is a single SearchTerms root with any number of Term items, each of which must carry
// its text. Reading and writing share this schema, so a change here affects both.
std::unique_ptr<Schema> build_search_schema()
{
    auto root = std::make_unique<Schema>(L"SearchTerms", ITEM_REQUIRED_UNIQUE);
    root->add_item(L"Term", ITEM_NORMAL).add_parameter(L"text", TYPE_ID, PARAMETER_REQUIRED);
    return root;
}

const Schema& get_search_schema()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const std::unique_ptr<Schema> schema = build_search_schema();
    return *schema;
}

} // namespace

std::wstring FilterCategorySearchResult::get_name() const
{
    return Zelk::Strings::format(L"'%ls'", get_text().c_str());
}

FilterCategorySearchRoot::FilterCategorySearchRoot(const std::wstring& name, FilterCategory* parent,
                                                   FilterStorageBase* storage, const std::wstring& file_name)
    : FilterCategoryShortcutsRoot(name, parent, storage, file_name)
{
    // During construction this runs the reload and load_item of this class, even if a derived
    // class overrides them.
    reload();
}

void FilterCategorySearchRoot::save()
{
    // Checked before anything is written, so a refused save leaves the existing file as it was. A
    // list filled by load_item holds at most seven searches and passes.
    if (get_subcategories().size() >= SEARCHES_WRITTEN)
        throw Zelk::StateError(L"Unexpected search categories size.");
    DataItem root(L"SearchTerms");
    for (const FilterCategory* search : get_subcategories())
        root.add_item(L"Term").add_parameter(TYPE_ID, L"text").set_id(search->get_location());
    write_bookkeeping_file(get_full_file_path(), get_search_schema(), root);
}

bool FilterCategorySearchRoot::reload()
{
    clear_filters();
    const std::wstring path = get_full_file_path();
    // No file simply means no saved searches, which counts as success.
    if (!Zelk::IO::file_exists(path))
        return true;
    try
    {
        // The whole file is parsed before the first term is taken over, so a parse failure adds no
        // terms.
        const std::unique_ptr<DataItem> root = read_bookkeeping_file(path, get_search_schema());
        bool problem = false;
        for (const DataItem& item : root->get_items())
            load_item(problem, item);
    }
    catch (...)
    {
        // Must stay inside the catch block, because the function rethrows the current exception to
        // log it.
        report_unreadable_shortcuts_file(path, get_storage());
    }
    return true;
}

void FilterCategorySearchRoot::load_item(bool& problem, const DataItem& item)
{
    const std::wstring& text = item.get_parameter(L"text").get_id();
    // A repeated text or a full list skips just this term; the caller goes on with the next one.
    if (find_subcategory_by_name(text) != nullptr || get_subcategories().size() == SEARCHES_READ)
    {
        problem = true;
        return;
    }
    auto search = std::make_unique<FilterCategorySearchResult>(text, get_storage(), this);
    add_subcategory(search.get());
    search.release();
}

FilterCategorySearchResult* FilterCategorySearchRoot::open_search(const std::wstring& text, bool finish)
{
    if (m_open_search != nullptr)
    {
        // The open search is renamed in place, so typing "a", "ab", "abc" leaves one entry instead
        // of three. The local pointer is needed because finish_search resets m_open_search; the
        // result stays valid, as finish_search deletes only another search.
        FilterCategorySearchResult* search = m_open_search;
        search->set_name(text);
        if (finish)
            finish_search();
        return search;
    }
    // A saved search is returned where it stands in the list and does not become the open one,
    // whatever finish says.
    if (FilterCategory* saved = find_subcategory_by_name(text))
        return Zelk::checked_cast<FilterCategorySearchResult>(saved);
    auto search = std::make_unique<FilterCategorySearchResult>(text, get_storage(), this);
    // New searches go in front, which is why the last entry is the oldest one below.
    subcategories().insert(subcategories().begin(), search.get());
    FilterCategorySearchResult* result = search.release();
    // With six saved, the new one makes seven, and 7 > 6 drops the last. That can't be the new
    // search, which is at the front. The storage is told to forget the entry before the delete,
    // while the pointer is still valid.
    if (subcategories().size() > SEARCHES_KEPT)
    {
        FilterCategory* oldest = subcategories().back();
        oldest->clear_filters();
        subcategories().pop_back();
        if (get_storage() != nullptr)
            get_storage()->forget_item(oldest);
        delete oldest;
    }
    // A finished search is saved as it stands; an open one follows the typed text until it is finished.
    if (!finish)
        m_open_search = result;
    return result;
}

bool FilterCategorySearchRoot::finish_search()
{
    FilterCategorySearchResult* open = m_open_search;
    m_open_search = nullptr;
    if (open == nullptr)
        return false;
    // Renaming while typing can bring the open search to the text of an older one; the older one
    // goes and the open one stays. The loop must end right after the removal, since the list it
    // walks has changed.
    for (FilterCategory* search : get_subcategories())
        if (search != open && search->get_location() == open->get_text())
        {
            search->clear_filters();
            // Calls the base version directly: the override in this class would only reset
            // m_open_search, which is already null here.
            FilterCategoryShortcutsRoot::remove_subcategory(search);
            if (get_storage() != nullptr)
                get_storage()->forget_item(search);
            delete search;
            return true;
        }
    return false;
}

void FilterCategorySearchRoot::remove_subcategory(FilterCategory* category)
{
    // Reset first, so that m_open_search does not go on pointing to a category that has left the
    // list.
    if (category == m_open_search)
        m_open_search = nullptr;
    FilterCategoryShortcutsRoot::remove_subcategory(category);
}

} // namespace PVNLib
