// The small pictures of filters that the browser shows: one thumbnail per filter and one per preset, held
// in the shared cache storage and in one binary file per filter.
#pragma once

#include "PVNLib/Imaging/Cache.h"

#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

class FilterInfo;
class Preset;

class FilterBinaryCache : public Cache
{
public:
    using Picture = Zelk::Graphics::BitmapBGR_U8;

    static constexpr int THUMBNAIL_SIZE = 48;
    static constexpr int PRESET_THUMBNAIL_SIZE = 84;
    static constexpr int PREVIEW_SIZE = 128;

    FilterBinaryCache(const std::wstring& folder, CacheStorage* storage);
    ~FilterBinaryCache() override;

    // Empties the cache (the files stay), then the object release.
    void release() override;
    void release_current_item() override { unlock(); }
    bool try_evict_item(const void* item) override;

    const std::wstring& get_folder() const { return m_folder; }

    // Makes the filter's entry the current (locked) one; false when the filter has no entry in memory.
    bool lock(const FilterInfo& filter);
    void unlock();
    // Reads the filter's thumbnail file; a file that does not match the filter is deleted.
    void load(FilterInfo& filter);
    // Writes the pictures of the current entry, which must be the filter's, to the filter's file.
    void save(FilterInfo& filter);
    void save_thumbnails(FilterInfo& filter);

    const Picture* get_filter_thumbnail(FilterInfo& filter);
    void set_filter_thumbnail(FilterInfo& filter, std::unique_ptr<Picture> picture, bool keep_unsaved);
    void remove_filter_thumbnail(FilterInfo& filter);
    const Picture* get_preset_thumbnail(FilterInfo& filter, const Preset& preset);
    void set_preset_thumbnail(FilterInfo& filter, const Preset& preset, std::unique_ptr<Picture> picture,
                              bool keep_unsaved);
    void remove_preset_thumbnail(FilterInfo& filter, const Preset& preset);
    // Drops the filter's pictures in memory and deletes its file.
    void erase(FilterInfo& filter);
    // Gives the target, a copy of the source, copies of the source's pictures.
    void copy_thumbnails(FilterInfo& target, FilterInfo& source);
    // Empties the cache without touching the files.
    void clear();
    // Drops the filter's pictures from memory; its file stays.
    void forget(const FilterInfo& filter);

    // The file of a filter's offline id (or of a caller's name): unique per name, of bounded length.
    std::wstring get_file_path(const std::wstring& name) const;
    // Folder-safe file name for a name: "%", "/", "~" and a leading "." are escaped; a long name is cut and
    // ends in a hash of the whole. ArgumentError for an empty name.
    static std::wstring make_file_name(const std::wstring& name);

    // Library previews: a 128 x 128 preview and a 48 x 48 thumbnail, each optional.
    void read_preview_file(const std::wstring& name, std::unique_ptr<Picture>& preview,
                           std::unique_ptr<Picture>& thumbnail) const;
    void write_preview_file(const std::wstring& name, const Picture* preview, const Picture* thumbnail) const;
    std::wstring get_preview_file_path(const std::wstring& name) const { return get_file_path(name); }

    // Restamps a thumbnail file with the filter's new time; a file that cannot be restamped is deleted.
    void set_file_time(const std::wstring& name, int64_t time) const;
    void copy_file(const std::wstring& new_name, const std::wstring& name, const std::wstring& target_folder) const;
    void rename_file(const std::wstring& new_name, const std::wstring& name) const;

private:
    struct Entry
    {
        const FilterInfo* m_filter = nullptr;
        std::unique_ptr<Picture> m_thumbnail;
        std::map<const Preset*, std::unique_ptr<Picture>> m_presets;

        uint64_t get_size() const;
    };

    Entry* store_picture(FilterInfo& filter);
    void write_entry(FilterInfo& filter, const Entry& entry);
    void update_current_size();
    [[noreturn]] void raise_not_found(const FilterInfo& filter) const;

    std::wstring m_folder;
    Entry* m_current = nullptr;
    // Set while a thumbnail file is read: the pictures it stores are not written back.
    bool m_loading = false;
    std::map<const FilterInfo*, std::unique_ptr<Entry>> m_entries;
    Zelk::Threading::RecursiveMutex m_mutex;
};

} // namespace PVNLib
