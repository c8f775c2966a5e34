// A filter downloaded from the online library: its file is never rewritten; the user's own presets and
// locks live beside it in "My Presets" and "My Settings".
#pragma once

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

struct CachedFilterInfo;

class LibraryFilterInfo : public FilterInfo, public virtual Zelk::Features::NonAssignable
{
public:
    LibraryFilterInfo();
    // All of other's presets become factory presets of the copy, other's locks (the user's) its own locks;
    // the copy has no presets or locks of the user.
    LibraryFilterInfo(const LibraryFilterInfo& other);
    ~LibraryFilterInfo() override;

    using FilterInfo::load;
    using FilterInfo::read_header;

    // ---- Factories: none when the file cannot be read or its name holds no library ids ----
    static std::unique_ptr<LibraryFilterInfo> load(const std::wstring& path, uint32_t& status, Version& version);
    static std::unique_ptr<LibraryFilterInfo> create_from_cached_info(const std::wstring& path,
                                                                      const CachedFilterInfo& cached, bool full);
    static std::unique_ptr<LibraryFilterInfo> read_header(const std::wstring& path, uint32_t& status, Version& version);
    // Writes the filter as the library file of the ids in folder and loads it from there.
    static std::unique_ptr<LibraryFilterInfo> save_as_library_file(FilterInfo& filter, int32_t library_id,
                                                                   int32_t version, const std::wstring& folder);

    // ---- Overrides ----
    // Writes the user's presets and locks under the folder; the filter file is never written.
    void save(const std::wstring& folder) override;
    // The id set_offline_id gave this object, else "Library_%i-%i" of its ids.
    std::wstring get_offline_id() const override;
    std::wstring get_shortcut_id() const override;
    bool is_user_filter() const override { return false; }
    uint32_t get_presets_count() const override;
    uint32_t get_editable_presets_count() const override;
    Preset& add_preset() override;
    Preset& insert_preset(uint32_t number) override;
    const Preset& get_preset(uint32_t number) const override;
    Preset& get_preset(uint32_t number) override;
    bool fill_unset_channels_settings(const RenderingSettings::ChannelsSettings& channels) override;
    bool is_preset_editable(uint32_t number) const override;
    void remove_preset(uint32_t number) override;
    // The factory presets keep their order; entries from the factory count on reorder the user's presets.
    void reorder_presets(const std::vector<uint32_t>& order) override;
    const LocksInfo& get_locks() const override { return m_my_settings; }
    LocksInfo& get_locks() override { return m_my_settings; }
    LibraryFilterInfo* clone() const override;
    void on_locks_loaded() override;

    // ---- Names and ids ----
    // "Library_%i-%i", or "Library_%i" for version 0.
    static std::wstring make_offline_id(int32_t library_id, int32_t version);
    // Reads the ids from the file name ("Library_123-4.pvxml"); false when it holds none.
    bool parse_ids_from_path();
    // "Library_" and the file name from its first digit on; empty when the name has no digit.
    static std::wstring make_library_name(const std::wstring& path);
    int32_t get_library_id() const { return m_library_id; }
    int32_t get_version() const { return m_version; }

    // ---- The user's files ----
    bool load_user_data(const std::wstring& folder);
    // A file that cannot be read answers false and is set aside, so that the next save cannot destroy it.
    bool load_my_presets(const std::wstring& folder);
    bool load_my_settings(const std::wstring& folder);
    void save_user_data(const std::wstring& folder) { save(folder); }
    std::wstring get_my_presets_path(const std::wstring& folder) const;
    std::wstring get_my_settings_path(const std::wstring& folder) const;
    // Appends copies of the user's presets to the factory presets and drops the user's presets.
    void convert_my_presets_to_factory();
    uint32_t get_my_presets_count() const { return static_cast<uint32_t>(m_my_presets.size()); }

    // ---- Locks ----
    const LocksInfo& get_filter_locks() const { return FilterInfo::get_locks(); }
    bool are_my_settings_modified() const { return m_my_settings != FilterInfo::get_locks(); }
    void reset_my_settings();

private:
    uint32_t get_factory_count() const { return FilterInfo::get_presets_count(); }
    void check_number(uint32_t number, bool allow_count) const;

    int32_t m_library_id = 0;
    int32_t m_version = 0;
    std::vector<std::unique_ptr<Preset>> m_my_presets;
    LocksInfo m_my_settings;
    // Set when a user's file could not be read nor moved aside: saving leaves it alone.
    bool m_keep_my_presets_file = false;
    bool m_keep_my_settings_file = false;
};

// Reads an integer as the C library's "%i" does (white space and a sign first, "0x" hexadecimal, "0" octal),
// stopping at the first character that does not continue it; false when there is no number or it does not
// fit in 32 bits.
bool parse_c_integer(const std::wstring& text, int32_t& value);

} // namespace PVNLib
