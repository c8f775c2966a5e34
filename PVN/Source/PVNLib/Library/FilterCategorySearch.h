// The saved searches: one category per remembered search text, most recent first, holding the hits that the
// search indexer answers after every start; only the texts are kept, in "Search.xml".
#pragma once

#include "PVNLib/Library/FilterCategoryShortcut.h"

namespace PVNLib
{

class FilterCategorySearchResult : public FilterCategoryShortcuts, public virtual Zelk::Features::NonCopyable
{
public:
    using FilterCategoryShortcuts::FilterCategoryShortcuts;

    // The search text between single quotes; get_location gives the bare text.
    std::wstring get_name() const override;
    std::wstring get_location() const override { return get_text(); }
    uint32_t get_type() const override { return CATEGORY_SEARCH_RESULT; }

    std::wstring get_text() const { return FilterCategory::get_name(); }
};

class FilterCategorySearchRoot : public FilterCategoryShortcutsRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Reads the file at once.
    FilterCategorySearchRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                             const std::wstring& file_name);

    uint32_t get_type() const override { return CATEGORY_SEARCH_ROOT; }
    void save() override;
    bool reload() override;
    virtual void load_item(bool& problem, const Serialization::DataItem& item);

    // The result that a completed search fills: the open search renamed to the text (and finished when
    // asked), a saved search of that text, or a new search in front, open unless finished at once (the list
    // keeps at most six).
    FilterCategorySearchResult* open_search(const std::wstring& text, bool finish);
    // Ends the open search; true when an older search of the same text was dropped.
    bool finish_search();
    bool is_search_open() const { return m_open_search != nullptr; }
    // The open search, or none.
    FilterCategorySearchResult* get_open_search() const { return m_open_search; }

    void remove_subcategory(FilterCategory* category) override;

private:
    FilterCategorySearchResult* m_open_search = nullptr;
};

} // namespace PVNLib
