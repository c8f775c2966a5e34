// Fuzz target: the binary thumbnail files of filters. The first byte picks the
// file: even, the rest follows the filter's time stamp as the thumbnail file
// of a filter with three presets (so that the time check passes and the
// layout is read); odd, the rest is a library preview file. Every picture
// read is then asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "Zelk_Core/Strings.h"

namespace
{

const std::wstring FILTER_ID = L"Custom Filters_Fuzz";

// A filter with three presets, bound to its own file outside the scratch
// folder's per-input content.
PVNLib::FilterInfo& fuzz_filter()
{
    // Built on the first call and kept for the whole process, so later inputs skip the load, save
    // and reload. A failure in here aborts, since without the filter no input can be tested.
    static const std::unique_ptr<PVNLib::FilterInfo> filter = [] {
        // The string is never freed, because the exit handler below captures nothing and still
        // reads it while statics are being destroyed.
        static const std::string& folder = *new std::string(ParvaneFuzz::scratch_folder() + "-filter");
        std::filesystem::create_directories(folder);
        // Registered before the filter's static is complete, so at exit the filter is destroyed
        // first and its folder removed afterwards.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        const std::wstring path = Zelk::Strings::from_utf8(folder + "/Fuzz.pvxml");
        PVNLib::FilterInfo source;
        PVNLib::Version source_version;
        if (source.load(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml", source_version) !=
            PVNLib::FILTER_READ_OK)
            std::abort();
        std::unique_ptr<PVNLib::FilterInfo> copy = PVNLib::clone_filter_info(source);
        // Adds only what is missing: a source with one preset gets two more. The check after the
        // reload relies on at least three being there.
        while (copy->get_presets_count() < 3)
            copy->add_preset();
        // Saving and loading again ties the filter to a file of its own instead of the shared test
        // data, and proves that the three presets survive the round trip.
        PVNLib::save_filter_file(*copy, path);
        auto loaded = std::make_unique<PVNLib::FilterInfo>();
        PVNLib::Version version;
        if (loaded->load(path, version) != PVNLib::FILTER_READ_OK || loaded->get_presets_count() != 3)
            std::abort();
        loaded->set_offline_id(FILTER_ID);
        return loaded;
    }();
    return *filter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is read below, so an empty input has no case to choose. A single byte is
    // enough: the file is then just the time stamp, or an empty preview file.
    if (size == 0)
        return 0;
    PVNLib::FilterInfo& filter = fuzz_filter();
    ParvaneFuzz::clear_scratch_folder();
    const std::wstring folder = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder() + "/Thumbnails");
    PVNLib::CacheStorage storage(1u << 24, std::filesystem::temp_directory_path().wstring());
    PVNLib::FilterBinaryCache cache(folder, &storage);
    const std::string folder_utf8 = "Thumbnails/";
    if ((data[0] & 1) == 0)
    {
        std::vector<std::uint8_t> file(8);
        const auto time = static_cast<std::uint64_t>(filter.get_time());
        // Lowest byte first: a time of 0x0102 is stored as 02 01 followed by six zero bytes.
        for (int i = 0; i < 8; ++i)
            file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(time >> (8 * i));
        file.insert(file.end(), data + 1, data + size);
        // Cuts off the folder and its separator, since the scratch file is named relative to the
        // scratch folder.
        const std::wstring name = cache.get_file_path(FILTER_ID).substr(folder.size() + 1);
        ParvaneFuzz::write_scratch_file(folder_utf8 + Zelk::Strings::to_utf8(name), file.data(), file.size());
        ParvaneFuzz::expect_clear_error([&] {
            cache.load(filter);
            // Reading from the last row makes a picture with too little memory behind it show up.
            if (const auto* thumbnail = cache.get_filter_thumbnail(filter))
                (void)thumbnail->get_row_data(PVNLib::FilterBinaryCache::THUMBNAIL_SIZE - 1)[0];
            for (std::uint32_t n = 0; n < filter.get_presets_count(); ++n)
                if (const auto* picture = cache.get_preset_thumbnail(filter, filter.get_preset(n)))
                    (void)picture->get_row_data(PVNLib::FilterBinaryCache::PRESET_THUMBNAIL_SIZE - 1)[0];
        });
        // The filter outlives this cache, which is made anew for each input.
        cache.forget(filter);
    }
    else
    {
        const std::wstring name = cache.get_preview_file_path(L"Library_1_2").substr(folder.size() + 1);
        ParvaneFuzz::write_scratch_file(folder_utf8 + Zelk::Strings::to_utf8(name), data + 1, size - 1);
        ParvaneFuzz::expect_clear_error([&] {
            std::unique_ptr<PVNLib::FilterBinaryCache::Picture> preview, thumbnail;
            cache.read_preview_file(L"Library_1_2", preview, thumbnail);
            // Either picture may be absent, but one that is returned must have the fixed size,
            // whatever the file claims.
            if (preview && (preview->get_width() != PVNLib::FilterBinaryCache::PREVIEW_SIZE ||
                            preview->get_height() != PVNLib::FilterBinaryCache::PREVIEW_SIZE))
                std::abort();
            if (thumbnail && thumbnail->get_width() != PVNLib::FilterBinaryCache::THUMBNAIL_SIZE)
                std::abort();
        });
    }
    // The cache holds a pointer to the storage, so it is released first.
    cache.release();
    storage.release();
    return 0;
}
