// Thumbnails of filters and presets: the file layout, the checks of read files, eviction and reading back,
// copies, preview files and the file names made from offline ids.
#include "../Filters/StorageTestFolder.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterBinaryCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using ParvaneTests::StorageTestFolder;
using Picture = FilterBinaryCache::Picture;

namespace
{

// A square picture with 3 bytes a pixel, all set to one value. It is filled row by row, so nothing
// is assumed about how rows follow each other in memory.
std::unique_ptr<Picture> make_picture(int size, uint8_t value)
{
    auto picture = std::make_unique<Picture>(size, size);
    for (int row = 0; row < size; ++row)
        std::memset(picture->get_row_data(row), value, static_cast<size_t>(size) * 3);
    return picture;
}

// Returns 0 for a missing picture, which is why the tests fill their pictures with values other
// than 0.
uint8_t first_byte(const Picture* picture)
{
    return picture != nullptr ? picture->get_row_data(0)[0] : 0;
}

// The members depend on each other in order: the cache writes into the folder and keeps a pointer
// to the storage. The destructor releases the cache before the storage, and the folder is
// destroyed last.
struct Fixture
{
    explicit Fixture(uint64_t limit = 1u << 24)
        : storage(limit, std::filesystem::temp_directory_path().wstring()), cache(folder.file(L"Thumbnails"), &storage)
    {
    }
    ~Fixture()
    {
        cache.release();
        storage.release();
    }

    // A copy of the fixture filter with three presets, saved in the folder under the offline id.
    std::unique_ptr<FilterInfo> make_filter(const std::wstring& id)
    {
        FilterInfo source;
        Version version;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(source.load(ParvaneTests::MINIMAL_FILTER_PATH, version), FILTER_READ_OK);
        std::unique_ptr<FilterInfo> filter = clone_filter_info(source);
        // Three presets make the indices 0 to 2 valid in every test.
        while (filter->get_presets_count() < 3)
            filter->add_preset();
        save_filter_file(*filter, folder.file(id + L".pvxml"));
        // The thumbnail file is named after this id, so filters with different ids do not share a
        // file.
        filter->set_offline_id(id);
        return filter;
    }

    StorageTestFolder folder;
    CacheStorage storage;
    FilterBinaryCache cache;
};

} // namespace

TEST(FilterBinaryCacheTest, FileLayoutAndReadingBack)
{
    Fixture fixture;
    std::unique_ptr<FilterInfo> filter = fixture.make_filter(L"Custom Filters_Metal");
    FilterBinaryCache& cache = fixture.cache;
    // The setters write the file themselves: its bytes are read below without a separate save.
    cache.set_filter_thumbnail(*filter, make_picture(48, 7), false);
    cache.set_preset_thumbnail(*filter, filter->get_preset(0), make_picture(84, 10), false);
    cache.set_preset_thumbnail(*filter, filter->get_preset(2), make_picture(84, 12), false);
    const std::wstring path = cache.get_file_path(L"Custom Filters_Metal");
    const std::string bytes = StorageTestFolder::read(path);
    // 8 bytes of time, a 4-byte count word, 48 * 48 * 3 = 6912 for the filter picture, then 4 + 84
    // * 84 * 3 = 21172 for each of two presets: 12 + 6912 + 42344 = 49268.
    ASSERT_EQ(bytes.size(), 49268u);
    // The count word is little-endian at offset 8, so its top bit, set when there is a filter
    // picture, is in byte 11 and the number of preset pictures in byte 8.
    EXPECT_EQ(static_cast<uint8_t>(bytes[11]), 0x80); // bit 31 of the count word
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[12 + 6912], 0);
    // The preset indices stand together ahead of the pictures. If each index preceded its own
    // picture, this byte would be the first pixel value, 10.
    EXPECT_EQ(bytes[12 + 6912 + 4], 2);
    // In memory an entry counts as 16 bytes plus its pictures; the indices and the time are not
    // included.
    EXPECT_EQ(fixture.storage.get_used_size(), 16u + 6912 + 2 * 21168);

    // A fresh cache reads the file on the first request.
    FilterBinaryCache other(fixture.folder.file(L"Thumbnails"), &fixture.storage);
    EXPECT_EQ(first_byte(other.get_preset_thumbnail(*filter, filter->get_preset(2))), 12);
    EXPECT_EQ(first_byte(other.get_filter_thumbnail(*filter)), 7);
    // Preset 1 was never given a picture, and the gap must not shift the picture of preset 2 onto
    // it.
    EXPECT_EQ(other.get_preset_thumbnail(*filter, filter->get_preset(1)), nullptr);
    other.release();

    // Removing the last pictures deletes the file.
    cache.remove_filter_thumbnail(*filter);
    cache.remove_preset_thumbnail(*filter, filter->get_preset(0));
    EXPECT_TRUE(Zelk::IO::file_exists(path));
    // This was the last picture left, so the file goes with it.
    cache.remove_preset_thumbnail(*filter, filter->get_preset(2));
    EXPECT_FALSE(Zelk::IO::file_exists(path));
}

TEST(FilterBinaryCacheTest, FilesThatDoNotMatchAreDeleted)
{
    Fixture fixture;
    std::unique_ptr<FilterInfo> filter = fixture.make_filter(L"Project_Wood_Oak");
    fixture.cache.set_filter_thumbnail(*filter, make_picture(48, 9), false);
    const std::wstring path = fixture.cache.get_file_path(L"Project_Wood_Oak");

    // Stamped 4 seconds away: deleted on the first request; restamped with the filter's time: read.
    const auto check = [&](int64_t stamp, bool kept) {
        // Changes the time inside the file, not the one kept by the file system.
        fixture.cache.set_file_time(L"Project_Wood_Oak", stamp);
        // A new reader is needed each time, because fixture.cache still has the picture in memory
        // and would not open the file.
        FilterBinaryCache reader(fixture.folder.file(L"Thumbnails"), &fixture.storage);
        EXPECT_EQ(reader.get_filter_thumbnail(*filter) != nullptr, kept) << stamp;
        EXPECT_EQ(Zelk::IO::file_exists(path), kept) << stamp;
        reader.release();
    };
    // Times count in units of 100 nanoseconds, so 30000000 is 3 seconds and still accepted. This
    // check comes first because the next one deletes the file.
    check(filter->get_time() + 30000000, true);
    check(filter->get_time() + 40000000, false);

    // Written from the entry that fixture.cache still holds, with a time that matches the filter.
    fixture.cache.save_thumbnails(*filter); // written anew
    std::string bytes = StorageTestFolder::read(path);
    // Cuts 6924 bytes to 6923. The time at the start still matches, so only the length can cause
    // the refusal.
    StorageTestFolder::write(path, bytes.substr(0, bytes.size() - 1));
    FilterBinaryCache reader(fixture.folder.file(L"Thumbnails"), &fixture.storage);
    EXPECT_EQ(reader.get_filter_thumbnail(*filter), nullptr);
    EXPECT_FALSE(Zelk::IO::file_exists(path));
    reader.release();
}

TEST(FilterBinaryCacheTest, OversizedFilesAreNeverReadWhole)
{
    Fixture fixture;
    std::unique_ptr<FilterInfo> filter = fixture.make_filter(L"Project_Wood_Oak");
    fixture.cache.set_filter_thumbnail(*filter, make_picture(48, 9), false);
    const std::wstring path = fixture.cache.get_file_path(L"Project_Wood_Oak");
    const std::wstring preview_path = fixture.cache.get_preview_file_path(L"Library_5");
    fixture.cache.write_preview_file(L"Library_5", make_picture(128, 3).get(), nullptr);
    // Sparse files far larger than memory, with valid starts.
    constexpr std::uintmax_t huge = std::uintmax_t{1} << 40;
    // Growing a file this way keeps its beginning and makes the rest read as zeros. Header and
    // time remain valid, so the size of 1 TiB has to be noticed before memory is allocated for the
    // content.
    std::filesystem::resize_file(std::filesystem::path(path), huge);
    std::filesystem::resize_file(std::filesystem::path(preview_path), huge);
    FilterBinaryCache reader(fixture.folder.file(L"Thumbnails"), &fixture.storage);
    EXPECT_EQ(reader.get_filter_thumbnail(*filter), nullptr);
    EXPECT_FALSE(Zelk::IO::file_exists(path));
    std::unique_ptr<Picture> preview, thumbnail;
    // The preview reader reports a file it cannot use by leaving both pictures null, not by
    // throwing.
    reader.read_preview_file(L"Library_5", preview, thumbnail);
    EXPECT_EQ(preview, nullptr);
    EXPECT_EQ(thumbnail, nullptr);
    reader.release();
}

TEST(FilterBinaryCacheTest, EvictedEntriesAreReadBackFromTheirFiles)
{
    // Room for about two filters with a preset picture each.
    Fixture fixture(2 * (16 + 21168) + 100);
    std::vector<std::unique_ptr<FilterInfo>> filters;
    for (int i = 0; i < 4; ++i)
    {
        filters.push_back(fixture.make_filter(L"f" + std::to_wstring(i)));
        // Each filter gets its own value, 20 to 23, so a picture read back for the wrong filter
        // would show.
        fixture.cache.set_preset_thumbnail(*filters.back(), filters.back()->get_preset(1),
                                           make_picture(84, static_cast<uint8_t>(20 + i)), false);
    }
    EXPECT_LE(fixture.storage.get_used_size(), fixture.storage.get_limit());
    // lock fails for an entry that is not in memory; the next line then loads it from its file.
    EXPECT_FALSE(fixture.cache.lock(*filters[0])); // dropped
    EXPECT_EQ(first_byte(fixture.cache.get_preset_thumbnail(*filters[0], filters[0]->get_preset(1))), 20);
    EXPECT_EQ(first_byte(fixture.cache.get_preset_thumbnail(*filters[3], filters[3]->get_preset(1))), 23);

    // Removes both the file and the entry in memory; otherwise the request below would still find
    // the picture in one of them.
    fixture.cache.erase(*filters[3]);
    EXPECT_FALSE(Zelk::IO::file_exists(fixture.cache.get_file_path(L"f3")));
    EXPECT_EQ(fixture.cache.get_preset_thumbnail(*filters[3], filters[3]->get_preset(1)), nullptr);
}

TEST(FilterBinaryCacheTest, CopiesAndRenames)
{
    Fixture fixture;
    std::unique_ptr<FilterInfo> source = fixture.make_filter(L"source");
    fixture.cache.set_preset_thumbnail(*source, source->get_preset(2), make_picture(84, 33), false);
    std::unique_ptr<FilterInfo> target = fixture.make_filter(L"target");
    // The target comes first, the source second. Pictures are matched by preset index, so the
    // source's picture 2 becomes the target's.
    fixture.cache.copy_thumbnails(*target, *source);
    EXPECT_EQ(first_byte(fixture.cache.get_preset_thumbnail(*target, target->get_preset(2))), 33);
    EXPECT_TRUE(Zelk::IO::file_exists(fixture.cache.get_file_path(L"target")));
    // The target has thumbnails from the first copy, and existing ones are not overwritten.
    EXPECT_THROW(fixture.cache.copy_thumbnails(*target, *source), Zelk::StateError);

    std::unique_ptr<FilterInfo> fewer = fixture.make_filter(L"fewer");
    // Leaves two presets against three in the source, so index 2 would have no preset to belong
    // to.
    fewer->remove_preset(2);
    EXPECT_THROW(fixture.cache.copy_thumbnails(*fewer, *source), Zelk::ArgumentError);
    // The refused copy must not leave an entry for the target behind.
    EXPECT_FALSE(fixture.cache.lock(*fewer));

    // The new name comes first, the old one second.
    fixture.cache.rename_file(L"renamed", L"target");
    EXPECT_FALSE(Zelk::IO::file_exists(fixture.cache.get_file_path(L"target")));
    EXPECT_TRUE(Zelk::IO::file_exists(fixture.cache.get_file_path(L"renamed")));
}

TEST(FilterBinaryCacheTest, PreviewFiles)
{
    Fixture fixture;
    FilterBinaryCache& cache = fixture.cache;
    cache.write_preview_file(L"Library_5", make_picture(128, 3).get(), make_picture(48, 4).get());
    std::unique_ptr<Picture> preview;
    std::unique_ptr<Picture> thumbnail;
    cache.read_preview_file(L"Library_5", preview, thumbnail);
    EXPECT_EQ(first_byte(preview.get()), 3);
    EXPECT_EQ(first_byte(thumbnail.get()), 4);

    // A file of exactly 128 * 128 * 3 = 49152 bytes has no header and is read as the bare preview
    // picture.
    StorageTestFolder::write(cache.get_preview_file_path(L"bare"), std::string(49152, '\x05'));
    // Cleared so that the picture from the previous read cannot be taken for the result of this
    // one.
    preview.reset();
    cache.read_preview_file(L"bare", preview, thumbnail);
    EXPECT_EQ(first_byte(preview.get()), 5);

    std::string other(4 + 4 + 49152 + 4, '\0');
    // The file starts with a format number, and 2 is not accepted although the rest of the file
    // has a plausible size.
    other[0] = 2;
    StorageTestFolder::write(cache.get_preview_file_path(L"format2"), other);
    preview.reset();
    thumbnail.reset();
    cache.read_preview_file(L"format2", preview, thumbnail);
    EXPECT_EQ(preview, nullptr);
    EXPECT_EQ(thumbnail, nullptr);
}

// A write that fails deletes the file, whatever it held before, and the error passes on; restamping a file
// changes its first 8 bytes only.
TEST(FilterBinaryCacheTest, FailedWritesDeleteTheFileAndRestampingKeepsTheRest)
{
    Fixture fixture;
    FilterBinaryCache& cache = fixture.cache;
    std::unique_ptr<FilterInfo> filter = fixture.make_filter(L"Project_Stone");
    cache.set_filter_thumbnail(*filter, make_picture(48, 9), false);
    const std::wstring path = cache.get_file_path(L"Project_Stone");
    const std::string written = StorageTestFolder::read(path);

    cache.set_file_time(L"Project_Stone", 0x0102030405060708);
    const std::string stamped = StorageTestFolder::read(path);
    ASSERT_EQ(stamped.size(), written.size());
    // The time is stored little-endian, lowest byte first, so 0x08 leads and 0x01 ends the 8
    // bytes.
    EXPECT_EQ(stamped.substr(0, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(stamped.substr(8), written.substr(8));
    // Puts the matching time back after the artificial one.
    cache.set_file_time(L"Project_Stone", filter->get_time());

    // A preset picture that the layout cannot hold: the old file does not stay behind.
    EXPECT_THROW(cache.set_preset_thumbnail(*filter, filter->get_preset(1), make_picture(10, 1), false),
                 Zelk::ArgumentError);
    EXPECT_FALSE(Zelk::IO::file_exists(path));
    // The storage was told the entry's size before the write, so its count still matches the entry.
    EXPECT_EQ(fixture.storage.get_used_size(), 16u + 6912 + 21168);

    const std::wstring preview_path = cache.get_preview_file_path(L"Library_7");
    cache.write_preview_file(L"Library_7", make_picture(128, 3).get(), nullptr);
    // Confirms that a valid file exists first, so its absence below proves that the failed write
    // removed it.
    ASSERT_TRUE(Zelk::IO::file_exists(preview_path));
    // The preview itself fits; the 20 x 20 thumbnail is refused where 48 x 48 is required.
    EXPECT_THROW(cache.write_preview_file(L"Library_7", make_picture(128, 3).get(), make_picture(20, 4).get()),
                 Zelk::ArgumentError);
    EXPECT_FALSE(Zelk::IO::file_exists(preview_path));
}

TEST(FilterBinaryCacheTest, FileNamesAreUniqueAndBounded)
{
    EXPECT_EQ(FilterBinaryCache::make_file_name(L"Custom Filters_My Filters_Metal_Copper__old"),
              L"Custom Filters_My Filters_Metal_Copper__old");
    // Replacing the slash with an underscore would turn both ids into a__b and let two filters
    // share one file.
    EXPECT_NE(FilterBinaryCache::make_file_name(L"a_/b"), FilterBinaryCache::make_file_name(L"a/_b"));
    EXPECT_EQ(FilterBinaryCache::make_file_name(L"a/b"), L"a%2Fb");
    // Escaping the first dot is enough to keep the name from meaning the parent folder.
    EXPECT_EQ(FilterBinaryCache::make_file_name(L".."), L"%2E.");
    EXPECT_THROW(FilterBinaryCache::make_file_name(L""), Zelk::ArgumentError);
    const std::wstring long_a(300, L'a');
    // Differs from long_a only in its last character, so merely cutting the id at 200 would give
    // both the same name.
    const std::wstring long_b = std::wstring(299, L'a') + L'b';
    const std::wstring name_a = FilterBinaryCache::make_file_name(long_a);
    EXPECT_LE(name_a.size(), 200u);
    EXPECT_NE(name_a, FilterBinaryCache::make_file_name(long_b));
    // A tilde marks a shortened name. One inside an id is escaped, as the next check shows, so a
    // short id cannot produce the name of a shortened one.
    EXPECT_NE(name_a.find(L'~'), std::wstring::npos);
    EXPECT_EQ(FilterBinaryCache::make_file_name(L"x~y"), L"x%7Ey");
}
