// The library client's picture of the online library for the download and update windows: one record per
// online filter version, the named lists that show them, and the user's own filters in the library.
#pragma once

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace PVNLib
{

class LibraryFilterInfo;
class LibraryStructure;

// One online filter version as the download and update windows show it.
class FilterUpdateInfo : public Zelk::Features::NonCopyable
{
public:
    using Bitmap = Zelk::Graphics::BitmapBGR_U8;

    static constexpr std::int32_t STATE_INSTALLED = 1;
    static constexpr std::int32_t STATE_NEW = 2;
    static constexpr std::int32_t STATE_UPDATE = 3;
    static constexpr std::int32_t STATE_REQUIRES_NEWER_CLIENT = 4;

    // Copies the category, required client version, names and author stamp from the store; a version that
    // the store does not have fails with the store's error.
    FilterUpdateInfo(std::int32_t state, std::int32_t family_id, std::int32_t version_id,
                     const LibraryStructure& store);

    std::int32_t get_state() const { return m_state; }
    void set_state(std::int32_t state) { m_state = state; }
    std::int32_t get_family_id() const { return m_family_id; }
    std::int32_t get_version_id() const { return m_version_id; }
    std::int32_t get_category_id() const { return m_category_id; }
    // StateError "Unexpected client version (%i)." outside 0 to 999.
    std::int32_t get_required_client_version() const;
    const Zelk::LocalizedString& get_names() const { return m_names; }
    const std::wstring& get_author_stamp() const { return m_author_stamp; }
    // From the store's family.
    std::uint32_t get_rank() const;
    std::uint32_t get_download_count() const;

    bool has_info() const { return m_info != nullptr; }
    LibraryFilterInfo& get_info() const;
    // The information is not owned by the record.
    void set_info(LibraryFilterInfo* info) { m_info = info; }
    bool has_preview() const { return m_preview != nullptr; }
    const Bitmap& get_preview() const;
    void set_preview(std::unique_ptr<Bitmap> preview);
    bool has_small_preview() const { return m_small_preview != nullptr; }
    const Bitmap& get_small_preview() const;
    void set_small_preview(std::unique_ptr<Bitmap> preview);

    // Why the version's filter file from the server cannot be loaded; empty until a load of it failed. A version
    // whose file failed is not asked for again.
    const std::wstring& get_load_failure() const { return m_load_failure; }
    void set_load_failure(const std::wstring& reason) { m_load_failure = reason; }

    // The library file name of the version without extension: "Library_%i-%i", or "Library_%i" for version 0.
    std::wstring get_file_name() const;
    // "<state> (family, version, category) <preview> <info>", for diagnostics.
    std::wstring describe() const;

private:
    std::wstring current_name() const;

    std::int32_t m_state;
    std::int32_t m_family_id;
    std::int32_t m_version_id;
    std::int32_t m_category_id;
    std::int32_t m_client_version;
    Zelk::LocalizedString m_names;
    std::wstring m_author_stamp;
    std::unique_ptr<Bitmap> m_preview;
    std::unique_ptr<Bitmap> m_small_preview;
    LibraryFilterInfo* m_info = nullptr;
    std::wstring m_load_failure;
    const LibraryStructure& m_store;
};

// A named list of records. A library category owns its records; a view category ("Downloads", "Search",
// "Updates") only refers to records.
class DownloadCategory : public Zelk::Features::NonCopyable
{
public:
    using Entries = std::list<FilterUpdateInfo*>;
    // Stays valid while its record stays in the list.
    using Position = Entries::iterator;

    // A library category.
    DownloadCategory(const std::wstring& name, std::int32_t group_order, std::int32_t category_id);
    // A view category.
    explicit DownloadCategory(const std::wstring& name);
    ~DownloadCategory();

    bool is_view() const { return m_is_view; }
    const std::wstring& get_name() const { return m_name; }
    void set_name(const std::wstring& name) { m_name = name; }
    std::int32_t get_group_order() const { return m_group_order; }
    std::int32_t get_category_id() const { return m_category_id; }
    Position begin() { return m_entries.begin(); }
    Position end() { return m_entries.end(); }
    std::size_t get_count() const { return m_entries.size(); }
    bool is_empty() const { return m_entries.empty(); }
    Position push_front(FilterUpdateInfo* record);
    Position push_back(FilterUpdateInfo* record);
    // Removes the first entry of the record, deleting the record in a library category. ArgumentError
    // "Filter '%ls' (family %i, version %i) not present in category '%ls'." when it is not listed.
    void remove(FilterUpdateInfo* record);
    // Empties the list, deleting the records in a library category.
    void clear();

private:
    bool m_is_view;
    std::wstring m_name;
    std::int32_t m_group_order = 0;
    std::int32_t m_category_id = 0;
    Entries m_entries;
};

// One filter of the user's library account, for the submission window.
class UserFilterRecord
{
public:
    // ArgumentError "Unexpected major version value (%i)." or "Unexpected minor version value (%i)." for a
    // negative number; the pair must then be a valid version.
    UserFilterRecord(std::int32_t family_id, const std::wstring& name, std::int32_t filter_type, std::int32_t major,
                     std::int32_t minor, bool update_present);

    std::int32_t m_family_id;
    std::wstring m_name;
    std::int32_t m_filter_type;
    Version m_client_version;
    bool m_update_present;
};

} // namespace PVNLib
