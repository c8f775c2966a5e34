// The user's filter library on disk: the library folder with its bookkeeping files, every filter read from
// it, the category roots the browser shows, the remembered positions and the record of load problems.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Zelk
{
class DeferredException;
}

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class CacheStorage;
class LibraryStructure;
class Preset;
class FilterCategory;
class FilterCategoryLibRoot;
class FilterCategoryRoot;

// Load problems, least severe first.
enum : int32_t
{
    LOAD_PROBLEM_NONE = 1,
    LOAD_PROBLEM_NEWER_MINOR = 2,
    LOAD_PROBLEM_NEWER_MAJOR = 3,
    LOAD_PROBLEM_NOT_LIBRARY_FILTER = 4,
    LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE = 5,
    LOAD_PROBLEM_INVALID_FORMAT = 6,
    LOAD_PROBLEM_SHORTCUT_TARGET_MISSING = 7,
    LOAD_PROBLEM_INVALID_PRESETS = 8,
};

// The per-user data folder of this major version: "Parvane <major>" in $XDG_DATA_HOME (or ~/.local/share).
std::wstring get_user_data_folder();

class FilterStorage : public FilterStorageBase, public virtual Zelk::Features::NonCopyable
{
public:
    // Asks the application whether a filter from outside may enter the storage.
    class UnsafeScriptPermissionEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        explicit UnsafeScriptPermissionEventArgs(FilterInfo* filter) : m_filter(filter) {}
        bool is_allowed() const { return m_allow; }
        void set_allowed(bool allow) { m_allow = allow; }
        FilterInfo* get_filter() const { return m_filter; }

    private:
        bool m_allow = false;
        FilterInfo* m_filter;
    };

    // A remembered selection: the item and the text that names it in the positions file.
    struct Position
    {
        std::wstring m_text;
        FilterCategoryItem* m_item = nullptr;

        Position() = default;
        explicit Position(FilterCategoryItem* item);
    };
    using PositionMap = std::map<const FilterCategory*, Position>;

    // The factory folder holds the "System" folder copied into the library folder when the version stamp asks
    // for it; an empty one skips the check.
    FilterStorage(Zelk::OS::Environment& environment, const std::wstring& library_folder,
                  const std::wstring& factory_folder, CacheStorage* cache_storage, bool defer_roots);
    ~FilterStorage() override;

    void release() override;
    void dispose() override;

    void create_roots();
    // First complete load; StateError "Filter storage is not initialized." before create_roots.
    void load(bool check_structure);
    // Saves the shortcut lists and the user data of library filters, loads again into new roots and filter
    // lists and only then drops the old ones; a failed load keeps the old state whole.
    void reload(bool check_structure);
    // The same for the custom filters and the shortcut lists only.
    void reload_user_filters();
    // Loads the filters of every storage folder of the custom-filters root against the cached information.
    void load_user_root(CachedFilterInfos& cached, bool& changed);

    // Compares the version stamp of the library's "System" folder with the program and copies the factory
    // "System" folder when the stamp is missing or of another major version; false after such a copy.
    static bool check_system_version(const std::wstring& library_folder, const std::wstring& factory_folder,
                                     CacheStorage* cache_storage);
    bool is_system_up_to_date() const { return m_system_up_to_date; }

    FilterStorageEvent<UnsafeScriptPermissionEventArgs>& get_unsafe_script_event() { return m_unsafe_script; }

    // ---- Storage interface ----
    LibraryFilterInfo* get_library_filter(int32_t library_id) const override;
    FilterInfo* find_filter(const std::wstring& offline_id) const override;
    const std::wstring& get_folder() const override { return m_library_folder; }
    FilterInfo* get_filter(uint32_t index) const override;
    uint32_t get_filters_count() const override;
    bool is_new_filter(const FilterInfo* filter) const override;
    void report_problem(int32_t level, const Version& version, const std::wstring& path) override;
    void forget_item(const FilterCategoryItem* item) override;
    void start_search(Zelk::OS::Environment& indexer_environment) override;
    void on_search_complete(const std::wstring& text, const std::vector<std::wstring>& hits) override;
    // Empties the saved search's category and adds the filters of the hits as shortcuts, in hit order (each
    // addition sorts the list); false when a found filter was not added.
    bool fill_search_result(FilterCategory& search_result, const std::vector<std::wstring>& hits);

    // ---- Load problem record ----
    int32_t get_problem(Version& version) const;
    const std::wstring& get_problem_file_name() const { return m_problem_file_name; }
    void clear_problem();

    // ---- Tree operations ----
    // Removes the item from the storage (or, with only_from_shortcuts, from one shortcut list) and deletes it.
    void remove_item(FilterCategoryItem* item, FilterCategory* parent, bool only_from_shortcuts, bool delete_files);
    // Whether a file or folder of the storage may be removed: it lies inside the library folder, a custom
    // storage's folder or the open project's folder without a link on the way there; a refusal is logged.
    bool may_remove(const std::wstring& path) const;
    // The category that a stored reference names, or none when it is gone.
    FilterCategory* decode_category_reference(const Serialization::DataItem& item) const;
    FilterCategory* find_root_category(const std::wstring& name) const;
    FilterCategory* find_library_category(int32_t id) const;
    // The storage folder that the custom-filters root keeps as its default (the one it does not let go);
    // StateError "The default user category is not selected." when there is none.
    FilterCategory* get_default_user_category() const;
    FilterCategoryRoot* get_user_root() const { return m_content.user_root.get(); }
    FilterCategoryRoot* get_project_root() const { return m_project_root.get(); }
    FilterCategoryRoot* get_favorites_root() const { return m_content.favorites_root.get(); }
    FilterCategoryLibRoot* get_library_root() const { return m_content.library_root.get(); }
    FilterCategoryRoot* get_search_root() const { return m_content.search_root.get(); }
    FilterCategoryRoot* get_recent_root() const { return m_content.recent_root.get(); }
    FilterCategoryRoot* get_new_filters_root() const { return m_content.new_filters_root.get(); }

    // ---- Queries ----
    const std::vector<std::unique_ptr<LibraryFilterInfo>>& get_library_filters() const
    {
        return m_content.library_filters;
    }
    const std::wstring& get_library_filters_subfolder() const { return m_library_filters_subfolder; }
    // The roots the browser lists in the current root mode.
    void get_roots(std::vector<FilterCategoryRoot*>& roots) const;
    FilterCategoryRoot* get_root(uint32_t index) const;
    uint32_t get_roots_count(bool with_subcategories) const;
    void set_root_mode(int32_t mode) { m_root_mode = mode; }
    int32_t get_root_mode() const { return m_root_mode; }
    bool is_empty() const;
    bool has_no_project_filters() const { return m_project_filters.empty(); }
    bool is_in_favorites(const FilterCategory* category) const;
    bool is_in_custom_filters(const FilterCategory* category) const;
    bool is_in_searches(const FilterCategory* category) const;
    bool is_outside_shortcut_roots(const FilterCategory* category) const;
    // The category that lists the filter directly: library, custom filters, then the open project.
    FilterCategory* find_filter_category(const FilterInfo* filter) const;
    // The category to select after the given one goes away.
    FilterCategory* get_next_category(const FilterCategory* category) const;
    bool is_custom_storage_outside_library() const;
    // The current-language name of a group of the library structure; false (and an empty name) for none.
    bool get_library_group_name(int32_t group_id, std::wstring& name) const;
    uint32_t count_new_filters(const FilterCategory* category) const;

    static uint32_t count_filters(const FilterCategoryItems& items);
    static uint32_t count_categories(const FilterCategoryItems& items);
    static uint32_t count_filters_in_categories(const FilterCategoryItems& items);
    static bool has_filters(const FilterCategoryItems& items);
    static bool has_categories(const FilterCategoryItems& items);

    // ---- Remembered positions ----
    void set_position(const FilterCategory* category, FilterCategoryItem* item);
    FilterCategoryItem* get_position(const FilterCategory* category) const;
    void set_active_category(FilterCategory* category);
    FilterCategory* get_active_category() const { return m_content.active_category; }
    void save_positions() const;
    void load_positions();
    void save_project_positions() const;
    void load_project_positions();
    std::wstring get_positions_file() const;

    // ---- Cached filter information ----
    // "CachedInfos.xml" of the folder, or the library's own when the folder is empty.
    void read_cached_infos(CachedFilterInfos& cache, const std::wstring& folder) const;
    // Writes the entries of the project's filters to "CachedInfos.xml" of the project folder.
    void save_project_cached_infos(const CachedFilterInfos& cache, const std::wstring& project_folder) const;
    // One "Info" item into the cache; an id already present keeps its first entry.
    static void read_cached_info(CachedFilterInfos& cache, const Serialization::DataItem& info);
    // The schema of "CachedInfos.xml", built once for the process.
    static const Serialization::Schema& get_cached_infos_schema();

    // ---- Library filters ----
    void clear_library_filters();
    void add_library_filter(std::unique_ptr<LibraryFilterInfo> filter, FilterCategory* category);
    uint32_t get_library_filters_count() const { return static_cast<uint32_t>(m_content.library_filters.size()); }
    LibraryFilterInfo* get_library_filter_at(uint32_t index) const;
    // Reads the user's presets and settings of every library filter.
    void load_library_user_data();
    void save_library_user_data();
    void save_library_filter_data(LibraryFilterInfo& filter);
    // The lists that own the user's and the project's filters; the folder categories add to them.
    std::vector<std::unique_ptr<FilterInfo>>& get_user_filters() { return m_content.user_filters; }
    const std::vector<std::unique_ptr<FilterInfo>>& get_user_filters() const { return m_content.user_filters; }
    std::vector<std::unique_ptr<FilterInfo>>& get_project_filters() { return m_project_filters; }
    const std::vector<std::unique_ptr<FilterInfo>>& get_project_filters() const { return m_project_filters; }

    // Load steps of the library: categories from the structure, filters against the cached information, older
    // versions of one library id. A filter the structure does not place (its version is not listed, or its
    // category is not there) is left out, its file kept; one that was shown until a reload after a change of the
    // structure dropped it is handed back in `dropped` and then moved to the default custom-filters folder with
    // the user's presets.
    void rebuild_library_categories();
    void load_library_filters(bool first_load, CachedFilterInfos& cached, bool& changed,
                              std::vector<std::unique_ptr<LibraryFilterInfo>>& dropped);
    void remove_duplicate_library_filters();
    void move_dropped_library_filters(std::vector<std::unique_ptr<LibraryFilterInfo>>& dropped);

    // ---- Saving, renaming, importing ----
    // Saves new filter information: as a new filter of the category's folder, or into the existing filter
    // (over its file when the name stays, else to a new file after which the former goes). Without a category,
    // the custom-filters folder of the information's path (or the default one). TypeCastError for a category
    // that is neither a custom-filters nor a project folder.
    FilterInfo* save_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing, FilterCategory* category);
    FilterInfo* save_user_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing, FilterCategory* category);
    FilterInfo* save_project_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing, FilterCategory* category);
    // Lists a filter whose file exists in the folder category of its file (else the default one); on a failure
    // the caller keeps the filter.
    FilterInfo* add_user_filter(std::unique_ptr<FilterInfo>&& filter);
    FilterInfo* add_project_filter(std::unique_ptr<FilterInfo> filter);
    // Gives the filter a new name and a new file named after it; the former file goes last.
    void rename_user_filter(FilterInfo& filter, const Zelk::LocalizedString& name);
    void rename_project_filter(FilterInfo& filter, const Zelk::LocalizedString& name);
    // Takes a filter file opened from anywhere into the storage; its offline id, or empty when it was refused
    // (the reason is in the load problem record, or the unsafe-script permission was not given).
    std::wstring import_filter(const std::wstring& path, const std::vector<uint8_t>& content);
    // Whether the handler of the unsafe-script event lets the filter in.
    bool ask_unsafe_script_permission(FilterInfo& filter);
    bool set_new_filter(FilterInfo* filter, bool is_new);
    // Writes a filter whose locks changed, with the thumbnail and cached times that follow its file.
    void save_lock_changes(FilterInfo& filter);
    bool add_to_recent(FilterInfo* filter);
    FilterCategory* add_search(const std::wstring& text, const std::vector<std::wstring>& hits, bool open);
    bool add_to_shortcuts(FilterCategory& category, FilterInfo* filter);
    bool is_project_filter(const FilterInfo* filter) const;
    void remove_and_prune(FilterCategoryItem* item, FilterCategory* category, bool only_from_shortcuts,
                          bool delete_files);
    void prune_library_categories();
    // A new storage folder of the custom filters, loaded at once; none (after a message) when the name or the
    // folder is taken or the folder is refused.
    FilterCategory* add_custom_storage(const std::wstring& name, const std::wstring& folder, bool make_default,
                                       FilterLoadProgressHook hook, void* context);

    // ---- Projects ----
    void open_project(const std::wstring& filters_folder, CacheStorage* cache_storage);
    void close_project();
    void load_project_root(CachedFilterInfos& cached, bool& changed);
    // Adds the input images of the project's filters to the lists of their folders (folders not in the map are
    // skipped).
    void collect_project_input_images(std::map<std::wstring, std::vector<std::wstring>>& images) const;
    // Appends to each key's list (an image name without its extension) the file name of every filter, the open
    // project's included, one of whose presets has a control that reads that image; keys not in the map are
    // ignored and the map gains none.
    void collect_preset_image_users(std::map<std::wstring, std::vector<std::wstring>>& users) const;

    // ---- Thumbnails of a filter, from the project's cache for project filters ----
    FilterBinaryCache& get_thumbnails_of(const FilterInfo& filter) const;
    const FilterBinaryCache::Picture* get_filter_thumbnail(FilterInfo& filter);
    void set_filter_thumbnail(FilterInfo& filter, std::unique_ptr<FilterBinaryCache::Picture> picture, bool keep);
    void remove_filter_thumbnail(FilterInfo& filter);
    const FilterBinaryCache::Picture* get_preset_thumbnail(FilterInfo& filter, const Preset& preset);
    void set_preset_thumbnail(FilterInfo& filter, const Preset& preset,
                              std::unique_ptr<FilterBinaryCache::Picture> picture, bool keep);
    void remove_preset_thumbnail(FilterInfo& filter, const Preset& preset);
    void erase_thumbnails(FilterInfo& filter);
    void copy_thumbnails(FilterInfo& filter, FilterInfo& source);
    void save_thumbnails(FilterInfo& filter);

    LibraryStructure& get_library_structure() override { return *m_library_structure; }
    const LibraryStructure& get_library_structure() const override { return *m_library_structure; }
    FilterBinaryCache& get_library_thumbnails() const { return *m_library_thumbnails; }
    // The thumbnails of the open project's filters, or none.
    FilterBinaryCache* get_project_thumbnails() const { return m_project_thumbnails.get(); }
    bool is_loaded() const { return m_loaded; }
    bool is_project_open() const { return m_project_open; }

private:
    // Marks an imported filter new, then lists it as a user filter.
    void add_new_user_filter(std::unique_ptr<FilterInfo>&& filter);
    // Everything a load rebuilds; a reload builds a new one before it lets the old one go.
    struct Content
    {
        std::vector<std::unique_ptr<LibraryFilterInfo>> library_filters;
        std::vector<std::unique_ptr<FilterInfo>> user_filters;
        std::unique_ptr<FilterCategoryLibRoot> library_root;
        std::unique_ptr<FilterCategoryRoot> user_root;
        std::unique_ptr<FilterCategoryRoot> favorites_root;
        std::unique_ptr<FilterCategoryRoot> search_root;
        std::unique_ptr<FilterCategoryRoot> recent_root;
        std::unique_ptr<FilterCategoryRoot> new_filters_root;
        PositionMap library_positions;
        FilterCategory* active_category = nullptr;

        Content();
        Content(Content&&) noexcept;
        Content& operator=(Content&&) noexcept;
        ~Content();
        // Categories first (they refer to the filters), then the filters.
        void clear();
    };

    // Offline ids of the current filters, for the lookups of a load (many shortcuts and positions resolve at
    // once); it lives only while nothing can add or remove filters.
    struct FilterIndex
    {
        explicit FilterIndex(const FilterStorage& storage);
        static FilterInfo* find(const std::map<std::wstring, FilterInfo*>& map, const std::wstring& id);

        // Library filters by offline id and by short id; the first filter keeps an id.
        std::map<std::wstring, FilterInfo*> m_library;
        std::map<std::wstring, FilterInfo*> m_user;
        std::map<std::wstring, FilterInfo*> m_project;
    };
    class IndexScope
    {
    public:
        explicit IndexScope(FilterStorage& storage);
        ~IndexScope();
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;

    private:
        FilterStorage& m_storage;
    };

    void make_roots(Content& content, bool with_library_root);
    void run_load(bool check_structure, bool first_load);
    // Places a new library filter into its category and takes it; false, leaving it, when the structure does not
    // place it.
    bool link_library_filter(std::unique_ptr<LibraryFilterInfo>& filter);
    // Builds a new content for the steps of a reload; the old one is dropped only when they all succeed.
    // library_borrowed: the new content took over the library root and filters of the current one.
    template <class Steps>
    void rebuild(Content fresh, bool library_borrowed, Steps&& steps);
    void load_user_filters(CachedFilterInfos& cached, bool& changed);
    void reload_shortcut_roots();
    // Writes the favourites, the history, the searches and the new filters, in this order; each is tried and the
    // first failure is raised at the end.
    void save_shortcut_roots();
    void save_shortcut_roots_guarded(Zelk::DeferredException& deferred);
    void sort_all();
    // Writes the cache when changed; a failure (a full or read-only disk) is noted, not raised: the storage goes
    // on with what it read.
    void save_cached_infos_if(const CachedFilterInfos& cache, bool changed);
    // Notes that the storage's records could not be written; the first note is shown once, after the load.
    void note_unsaved_records(const Zelk::Exception& error);
    void report_unsaved_records();
    // Removes what interrupted writes of the storage left in its folders (at the first load).
    void remove_stale_temporaries();
    PositionMap& positions_for(const FilterCategory* category);
    const PositionMap* positions_for(const FilterCategory* category) const;
    void read_positions(const std::wstring& file, PositionMap& positions, bool last_category);
    void write_positions(const std::wstring& folder, const PositionMap& positions, bool last_category) const;
    void remove_shortcuts_to(const FilterCategoryItem* item);
    static bool is_locked_in_history(const FilterCategoryRoot* root, const FilterCategoryItem* item);
    friend void save_cached_infos(const FilterStorage& storage, const CachedFilterInfos& cache);


    FilterStorageEvent<UnsafeScriptPermissionEventArgs> m_unsafe_script;
    bool m_system_up_to_date = true;
    std::unique_ptr<FilterBinaryCache> m_library_thumbnails;
    std::unique_ptr<FilterBinaryCache> m_project_thumbnails;
    std::wstring m_library_filters_subfolder;
    std::unique_ptr<LibraryStructure> m_library_structure;
    std::wstring m_library_folder;
    CacheStorage* m_cache_storage;
    Content m_content;
    std::vector<std::unique_ptr<FilterInfo>> m_project_filters;
    std::unique_ptr<FilterCategoryRoot> m_project_root;
    PositionMap m_project_positions;
    bool m_loading_user_data = false;
    int32_t m_problem_level = LOAD_PROBLEM_NONE;
    bool m_loaded = false;
    bool m_project_open = false;
    Version m_problem_version;
    std::wstring m_problem_file_name;
    bool m_roots_created = false;
    std::wstring m_unsaved_records;
    bool m_unsaved_records_reported = false;
    int32_t m_root_mode = 1;
    std::unique_ptr<FilterIndex> m_index;
    // While a reload builds the new content: the content it replaces.
    Content* m_replaced = nullptr;
    bool m_library_borrowed = false;
};

// Writes the entries of the library filters and of the custom storages' filters to the library's
// "CachedInfos.xml".
void save_cached_infos(const FilterStorage& storage, const CachedFilterInfos& cache);

// Adds the entries of the file to the cache; nothing when there is no such file. A file that cannot be read
// is logged and the entries read before the failure stay. quoted_path selects the log texts that put the
// path in quotes.
void read_cached_infos_file(CachedFilterInfos& cache, const std::wstring& file, bool quoted_path = false);

// Writes the entries whose ids are listed, in id order, stamped with the running program's version. Failures
// reach the caller.
void write_cached_infos_file(const CachedFilterInfos& cache, const std::set<std::wstring>& ids,
                             const std::wstring& file);

} // namespace PVNLib
