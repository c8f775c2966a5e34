// A filter as an item of the library: its descriptive information, presets, controls order, settings
// overrides, the place and time of its file, and the item tree of the filter file (read when first needed).
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterCategoryItem.h"
#include "PVNLib/Graph/ControlsOrder.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class ComponentManager;
class EnvironmentStorage;
class Preset;
struct CachedFilterInfo;

// Status of a filter file read.
enum : uint32_t
{
    FILTER_READ_OK = 1,
    FILTER_READ_NEWER_MINOR = 2,
    FILTER_READ_NEWER_MAJOR = 3,
    FILTER_READ_NO_INFORMATION = 4,
    FILTER_READ_UNREADABLE = 6,
};

// The filter's own choice for four settings: size and variation 0 or 1, seamless 0 to 2, result
// blending 0 to 3.
struct SettingsOverrides
{
    uint32_t m_size = 0;
    uint32_t m_variation = 0;
    uint32_t m_seamless = 0;
    uint32_t m_result_blending = 0;

    bool operator==(const SettingsOverrides& other) const = default;
};

class FilterInfo : public FilterCategoryItem,
                   public ControlsOrder,
                   public virtual Zelk::Mixins::Clonable<FilterInfo>,
                   public virtual Zelk::Features::NonAssignable
{
public:
    FilterInfo();
    // An independent, loaded copy without an offline id; every preset of the other becomes a factory preset.
    FilterInfo(const FilterInfo& other);
    ~FilterInfo() override;

    // A new filter: not bound to a file, with one default preset.
    static std::unique_ptr<FilterInfo> create();

    // ---- Library item ----
    std::wstring get_path() const override { return m_path; }
    // The name in the current language.
    std::wstring get_name() const override;
    std::wstring get_location() const override { return get_offline_id(); }
    // Writes the filter back to its file; nothing for a filter not bound to a file.
    virtual void save(const std::wstring& folder);
    virtual std::wstring get_offline_id() const;
    virtual std::wstring get_shortcut_id() const { return get_offline_id(); }
    virtual bool is_user_filter() const { return true; }

    // ---- Presets ----
    virtual uint32_t get_presets_count() const;
    virtual uint32_t get_editable_presets_count() const;
    virtual Preset& add_preset();
    // Number equal to the count appends.
    virtual Preset& insert_preset(uint32_t number);
    virtual const Preset& get_preset(uint32_t number) const;
    virtual Preset& get_preset(uint32_t number);
    // Gives every preset with an unset channel field these channels; true when any preset had one.
    virtual bool fill_unset_channels_settings(const RenderingSettings::ChannelsSettings& channels);
    virtual bool is_preset_editable(uint32_t number) const;
    // The default preset (number 0) stays.
    virtual void remove_preset(uint32_t number);
    // Entry i becomes the old entry order[i]; order holds every preset number exactly once.
    virtual void reorder_presets(const std::vector<uint32_t>& order);
    virtual const LocksInfo& get_locks() const { return m_locks; }
    virtual LocksInfo& get_locks() { return m_locks; }
    FilterInfo* clone() const override;
    virtual void on_locks_loaded() {}

    const Preset& get_default_preset() const { return get_preset(0); }
    Preset& get_default_preset() { return get_preset(0); }
    uint32_t get_read_only_presets_count() const { return get_presets_count() - get_editable_presets_count(); }
    void reset_map_types();
    bool has_non_final_map_type() const;
    std::set<std::wstring> get_missing_environments(EnvironmentStorage& environments) const;
    // The reasons in the presets and locks that keep the filter from submission, in the order of the checks;
    // standard_images holds the ids of the standard preview images.
    std::vector<uint32_t> get_submission_problems(EnvironmentStorage& environments,
                                                  const std::set<std::wstring>& standard_images) const;
    // Releases all factory presets and takes copies of the other's presets.
    void copy_presets_from(const FilterInfo& other);

    // Binds the filter to its file with the texts of a cache entry (with full, also description and
    // keywords); the data is read when first needed.
    void init_from_cached_info(const std::wstring& path, const CachedFilterInfo& cached, bool full);

    // ---- Data ----
    // Loads the file on first use; StateError "Unexpected empty data item for filter '%ls'." without data.
    Serialization::DataItem& get_data_item();
    // The data of a new filter; the item must hold no "Information" and no "Presets".
    void set_new_data(std::unique_ptr<Serialization::DataItem> item);
    // Distributes a parsed filter item tree into the information, presets, overrides and controls order.
    void load_from_item(std::unique_ptr<Serialization::DataItem> item);
    const Serialization::Schema* get_schema() const { return m_schema.get(); }
    void set_schema(const Serialization::Schema* schema);
    void adopt_schema(std::unique_ptr<Serialization::Schema> schema);
    bool is_loaded() const { return m_loaded; }
    bool is_not_bound() const { return m_not_bound; }

    // ---- Writing ----
    std::unique_ptr<Serialization::DataItem> build_item();
    // With strip_lock_preview the editor's "LockPreview" is left out ("FilterEditor" must exist).
    void write(Zelk::IO::Stream& stream, bool strip_lock_preview);
    void write_for_upload(Zelk::IO::Stream& stream) { write(stream, true); }
    // The anonymous copy handed back to the host editor: no author, editor layout, locks or overrides.
    void write_host_copy(Zelk::IO::Stream& stream, ComponentManager& manager);
    // Binds the filter to the file at the path, taking the file's time; FileNotFound when there is none.
    void bind_to_file(const std::wstring& path);
    // Writes the bytes as the whole file and binds the filter to it.
    void replace_file(const std::wstring& path, const std::vector<uint8_t>& bytes);

    // ---- Reading ----
    // The full read of a filter file from a stream: sets the data item and the schema only.
    uint32_t parse(Zelk::IO::Stream& stream, Version& version);
    uint32_t load(const std::wstring& path, Version& version);
    uint32_t load_from_stream(Zelk::IO::Stream& stream, Version& version);
    // The new filter information whatever the status is.
    static std::pair<std::unique_ptr<FilterInfo>, uint32_t> create_from_stream(Zelk::IO::Stream& stream,
                                                                               Version& version);
    // StateError "Filter load from '%ls' failed. Status: %u." unless the read succeeds.
    static std::unique_ptr<FilterInfo> read_from_stream(Zelk::IO::Stream& stream);
    // Reads only the "Information" element of the file.
    uint32_t read_header(const std::wstring& path, Version& version);
    // Why the last full read did not succeed (the reader's message: the item, the value and where in the file),
    // for the text a failed load shows under its status; empty after a read that succeeded or that only found
    // a newer version.
    const std::wstring& get_read_error() const { return m_read_error; }

    // ---- Descriptive information ----
    const Zelk::LocalizedString& get_localized_name() const { return m_name; }
    const Zelk::LocalizedString& get_description() const { return m_description; }
    const Zelk::LocalizedString& get_keywords() const { return m_keywords; }
    const Zelk::LocalizedString& get_update_notes() const { return m_update_notes; }
    void set_localized_name(const Zelk::LocalizedString& text) { m_name = text; }
    void set_description(const Zelk::LocalizedString& text) { m_description = text; }
    void set_keywords(const Zelk::LocalizedString& text) { m_keywords = text; }
    void set_update_notes(const Zelk::LocalizedString& text) { m_update_notes = text; }
    const std::wstring& get_author() const { return m_author; }
    void set_author(const std::wstring& text) { m_author = text; }
    const std::wstring& get_url() const { return m_url; }
    void set_url(const std::wstring& text) { m_url = text; }
    int64_t get_time() const { return m_time; }
    // The id under which the filter's pictures and shortcuts are kept, given to this object; a copy starts
    // without one.
    void set_offline_id(const std::wstring& id);
    int64_t get_last_used_time() const { return m_last_used_time; }
    void set_last_used_time(int64_t time) { m_last_used_time = time; }

    // ---- Controls order and overrides ----
    const std::vector<std::wstring>& get_controls_order() const override { return m_controls_order; }
    std::vector<std::wstring>& get_controls_order() { return m_controls_order; }
    bool is_controls_order_automatic() const override { return m_controls_order_automatic; }
    void set_controls_order_automatic(bool automatic) { m_controls_order_automatic = automatic; }
    const SettingsOverrides& get_settings_overrides() const { return m_settings_overrides; }
    void set_settings_overrides(const SettingsOverrides& overrides) { m_settings_overrides = overrides; }

    // ---- Input images ----
    // Gives the "InputImage" of every control of every preset found among the keys its new name, then saves.
    void rename_input_images(const std::map<std::wstring, std::wstring>& renames);
    // Appends the image named by the control's "InputImage", without its extension, unless listed.
    static void collect_input_image_names(const Serialization::DataItem& control, std::vector<std::wstring>& names);
    // Appends the filter's file name to the users of the control's image when that image is a key.
    static void register_input_image_user(const FilterInfo& filter, const Serialization::DataItem& control,
                                          std::map<std::wstring, std::vector<std::wstring>>& users);

    // Same object, or equal descriptive fields, path, time and data with the same preset objects in order.
    bool operator==(const FilterInfo& other) const;
    bool operator!=(const FilterInfo& other) const { return !(*this == other); }

protected:
    // The id set_offline_id gave this object, or none.
    const std::wstring* get_given_offline_id() const { return m_offline_id_set ? &m_offline_id : nullptr; }
    // Gives every preset of the list with an unset channel field these channels; true when any had one.
    static bool fill_unset_channels(std::vector<std::unique_ptr<Preset>>& presets,
                                    const RenderingSettings::ChannelsSettings& channels);

private:
    void check_preset_number(uint32_t number, bool allow_count) const;
    void read_information(const Serialization::DataItem& information);
    void add_information(Serialization::DataItem& root, const Zelk::LocalizedString& name, const std::wstring& author,
                         const std::wstring& url, const Zelk::LocalizedString& description,
                         const Zelk::LocalizedString& keywords, const Zelk::LocalizedString& update_notes) const;
    void drop_factory_presets();
    uint32_t parse_fallback(Zelk::IO::Stream& stream, int64_t position, Version& version);
    friend void ensure_filter_loaded(FilterInfo& filter);
    friend void save_filter_file(FilterInfo& filter, const std::wstring& path);
    friend std::unique_ptr<FilterInfo> clone_filter_info(const FilterInfo& filter);

    std::wstring m_offline_id;
    bool m_offline_id_set = false;
    LocksInfo m_locks;
    std::wstring m_path;
    Zelk::LocalizedString m_name;
    Zelk::LocalizedString m_description;
    Zelk::LocalizedString m_update_notes;
    Zelk::LocalizedString m_keywords;
    std::wstring m_author;
    std::wstring m_url;
    int64_t m_time = 0;
    std::unique_ptr<Serialization::DataItem> m_data_item;
    std::vector<std::unique_ptr<Preset>> m_factory_presets;
    // Presets a reload replaced: kept alive so that no new preset can reuse their identity.
    std::vector<std::unique_ptr<Preset>> m_replaced_presets;
    std::vector<std::wstring> m_controls_order;
    bool m_controls_order_automatic = true;
    bool m_not_bound = false;
    bool m_loaded = false;
    SettingsOverrides m_settings_overrides;
    int64_t m_last_used_time = 0;
    std::unique_ptr<Serialization::Schema> m_schema;
    std::wstring m_read_error;
};

// Moves a file whose content cannot be read to "<path>.bad" (or a free variant), so that writing the file
// anew cannot destroy it; false (after logging) when it could not be moved.
bool set_aside_unreadable_file(const std::wstring& path);
// Reads the XML document of a bookkeeping file and hands its root to `use`; nothing happens when there is no
// such file. A failure of reading or of `use` is logged with the text for framework errors or the text for
// others (each with "%ls" for the path), and the file is set aside; what `use` took before stays.
void read_bookkeeping_file(const std::wstring& path, const Serialization::Schema& schema, const wchar_t* error_text,
                           const wchar_t* unknown_error_text,
                           const std::function<void(const Serialization::DataItem&)>& use);
// Returns when the filter's data is loaded; otherwise reads its file and throws when that fails.
void ensure_filter_loaded(FilterInfo& filter);
// A path in the folder, named after the filter, that names no existing file or folder; characters that
// file names must not hold become "_". ArgumentError for an empty name.
std::wstring make_filter_file_path(const std::wstring& name, const std::wstring& folder);
// Writes the filter's file as one step (a failed write leaves the old file whole) and binds the filter to it.
void save_filter_file(FilterInfo& filter, const std::wstring& path);
// A copy not bound to any file, for saving under a new name.
std::unique_ptr<FilterInfo> clone_filter_info(const FilterInfo& filter);

} // namespace PVNLib
