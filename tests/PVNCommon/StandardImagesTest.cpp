/*
 * Checks the standard image tables of `PVNCommon`, first against literal values and then against
 * the picture files under `PARVANE_CMDRENDERER_DIR`. The `StandardImagesTest` cases use only the
 * lookups and need no file. The `StandardImageFilesTest` cases resolve a table's relative name
 * with `installed_path()`, then decode the file or recompute its signature and compare the result
 * with the table row. `rendition_tables()` brings the four rendition lookups into one form, so
 * that one loop can check sizes and masks. The last test alters files, and does so in a temporary
 * copy of the folder.
 */
#include "PVNCommon/StandardImages.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Zelk::Graphics::BitmapGREY_U8;
using Zelk::Graphics::BitmapMetadata;
using Zelk::Graphics::BitmapRGBA_U8;

// ---------------------------------------------------------------------------------------------
// The table and its lookups

TEST(StandardImagesTest, IdTestsAreExactAndCaseSensitive)
{
    struct Case
    {
        std::wstring id;
        bool standard;
    };
    // The refused ids are near misses: other case, missing suffix, empty, a file name from the
    // table, a trailing space. A lookup that folded case, trimmed or matched prefixes would accept
    // one of them.
    const Case cases[] = {{L"LIFESAVER_OPAQUE", true},
                          {L"WINDOW_TRANSPARENT", true},
                          {L"MILKSHAKE_OPAQUE", true},
                          {L"lifesaver_opaque", false},
                          {L"Window_Transparent", false},
                          {L"LIFESAVER", false},
                          {L"", false},
                          {L"Previews/StandardImageOpaque1Lifesaver.tga", false},
                          {L"LIFESAVER_OPAQUE ", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id '" << Zelk::Strings::narrow(c.id) << "'");
        EXPECT_EQ(PVN::is_standard_image(c.id), c.standard);
        // The predicate and the map's keys must give the same answer, since callers can ask either
        // way.
        EXPECT_EQ(PVN::get_standard_images().count(c.id) != 0, c.standard);
    }
    EXPECT_TRUE(PVN::is_opaque_standard_image(L"GARLIC_OPAQUE"));
    EXPECT_FALSE(PVN::is_opaque_standard_image(L"GARLIC_TRANSPARENT"));
}

// An unknown id is simply "not standard" for `is_standard_image()`, but here there is no truthful
// yes or no, so the call has to throw and name the id.
TEST(StandardImagesTest, OpacityTestRejectsEveryOtherIdByName)
{
    // The braces hold plain character pointers; each is converted to a `std::wstring` for its
    // turn, which the string concatenation in the handler needs.
    for (const std::wstring id : {L"GARLIC", L"", L"/tmp/picture.png", L"garlic_opaque"})
    {
        SCOPED_TRACE(Zelk::Strings::narrow(id));
        try
        {
            // The result is ignored because a return of either value is already wrong; the next
            // line is reached only when nothing was thrown.
            PVN::is_opaque_standard_image(id);
            ADD_FAILURE() << "no error";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Image with id '" + id + L"' is not a standard image");
        }
    }
}

TEST(StandardImagesTest, ListsKeepTableOrderWithTheNumbersOfTheFiles)
{
    const auto& opaque = PVN::get_opaque_standard_image_list();
    const auto& transparent = PVN::get_transparent_standard_image_list();
    // These are `ASSERT`s because the loop below indexes both lists up to 7, and a shorter list
    // would be read past its end.
    ASSERT_EQ(opaque.size(), 8u);
    ASSERT_EQ(transparent.size(), 8u);
    // Table order, which is neither alphabetical nor the order of the numbers in the file names:
    // Milkshake is row 2 with number 36, and Kingfisher follows as row 3 with number 3.
    const wchar_t* names[] = {L"Lifesaver", L"Garlic",   L"Milkshake", L"Kingfisher",
                              L"Ladybug",   L"Lionfish", L"Tree",      L"Window"};
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(opaque[i].display_name, names[i]);
        EXPECT_EQ(transparent[i].display_name, names[i]);
        EXPECT_TRUE(PVN::is_opaque_standard_image(opaque[i].id));
        EXPECT_FALSE(PVN::is_opaque_standard_image(transparent[i].id));
        // Row i of both lists is the same picture.
        EXPECT_EQ(PVN::get_standard_image_counterparts().at(opaque[i].id), transparent[i].id);
    }
    // The literal rows pin the position, the id and the number in the file name together, so that
    // a swap of two rows or numbers cannot pass unnoticed.
    EXPECT_EQ(opaque[2].id, L"MILKSHAKE_OPAQUE");
    EXPECT_EQ(opaque[2].file_name, L"Previews/StandardImageOpaque36Milkshake.tga");
    EXPECT_EQ(opaque[3].file_name, L"Previews/StandardImageOpaque3Kingfisher.tga");
    EXPECT_EQ(transparent[0].id, L"LIFESAVER_TRANSPARENT");
    EXPECT_EQ(transparent[0].file_name, L"Previews/StandardImageTransparent1Lifesaver.tga");
    EXPECT_EQ(transparent[6].file_name, L"Previews/StandardImageTransparent6Tree.tga");
    // The list entries repeat the map's records.
    for (const auto* list : {&opaque, &transparent})
        for (const PVN::StandardImageListEntry& entry : *list)
        {
            // `at()` throws for an id the map lacks, so a list entry without a record fails the
            // test as well.
            const PVN::StandardImageInfo& info = PVN::get_standard_images().at(entry.id);
            EXPECT_EQ(entry.file_name, info.file_name);
            EXPECT_EQ(entry.display_name, info.display_name);
            EXPECT_EQ(entry.signature, info.signature);
        }
}

TEST(StandardImagesTest, MapsAreOrderedByIdAndHoldEveryRow)
{
    std::vector<std::wstring> ids;
    for (const auto& [id, info] : PVN::get_standard_images())
        ids.push_back(id);
    // Eight pictures in two versions each. The size is asserted before `ids[15]` is read.
    ASSERT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids[0], L"GARLIC_OPAQUE");
    EXPECT_EQ(ids[1], L"GARLIC_TRANSPARENT");
    EXPECT_EQ(ids[2], L"KINGFISHER_OPAQUE");
    EXPECT_EQ(ids[15], L"WINDOW_TRANSPARENT");
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Comparing whole sets works in both directions: an id that is missing from the map or from
    // the id set makes them differ.
    EXPECT_EQ(std::set<std::wstring>(ids.begin(), ids.end()), PVN::get_standard_image_ids());

    EXPECT_EQ(PVN::get_opaque_standard_images().size(), 8u);
    for (const auto& [id, info] : PVN::get_opaque_standard_images())
        EXPECT_TRUE(id.ends_with(L"_OPAQUE"));
    EXPECT_EQ(PVN::get_standard_image_counterparts().size(), 16u);
    EXPECT_EQ(PVN::get_preset_thumbnail_images().size(), 16u);
    EXPECT_EQ(PVN::get_filter_thumbnail_images().size(), 16u);
    EXPECT_EQ(PVN::get_library_preview_images().size(), 16u);
    EXPECT_EQ(PVN::get_download_form_preview_images().size(), 16u);
    // The lookups are shared tables.
    EXPECT_EQ(&PVN::get_standard_images(), &PVN::get_standard_images());
}

// The map is its own inverse: looking up an id and then the result leads back to the start. Each
// picture is therefore visited twice, once from either version.
TEST(StandardImagesTest, CounterpartsSwapTheTwoVersions)
{
    const auto& counterparts = PVN::get_standard_image_counterparts();
    EXPECT_EQ(counterparts.at(L"MILKSHAKE_TRANSPARENT"), L"MILKSHAKE_OPAQUE");
    EXPECT_EQ(counterparts.at(L"MILKSHAKE_OPAQUE"), L"MILKSHAKE_TRANSPARENT");
    for (const auto& [id, other] : counterparts)
    {
        EXPECT_EQ(counterparts.at(other), id);
        // Exactly one of the two ids is opaque; a pair of two opaque or two transparent ids would
        // make both calls equal.
        EXPECT_NE(PVN::is_opaque_standard_image(id), PVN::is_opaque_standard_image(other));
        EXPECT_EQ(PVN::get_standard_images().at(id).display_name, PVN::get_standard_images().at(other).display_name);
    }
}

TEST(StandardImagesTest, RenditionsFollowTheNamingRuleAndShareOneMaskPerPicture)
{
    // A name is built from the rendition, then `Opaque`, `Transparent` or `Mask`, then the
    // picture's number and name. Number 36 of Milkshake thus returns in its thumbnail and in its
    // mask.
    EXPECT_EQ(PVN::get_preset_thumbnail_images().at(L"MILKSHAKE_OPAQUE").image_file,
              L"Previews/PresetThumbnailOpaque36Milkshake.bmp");
    EXPECT_EQ(PVN::get_preset_thumbnail_images().at(L"MILKSHAKE_OPAQUE").mask_file,
              L"Previews/PresetThumbnailMask36Milkshake.bmp");
    EXPECT_EQ(PVN::get_filter_thumbnail_images().at(L"LADYBUG_TRANSPARENT").image_file,
              L"Previews/FilterThumbnailTransparent4Ladybug.tga");
    EXPECT_EQ(PVN::get_download_form_preview_images().at(L"WINDOW_OPAQUE").mask_file,
              L"Previews/DownloadFormPreviewMask7Window.bmp");
    // Source images are `.tga` in both versions, unlike the renditions, where the extension
    // depends on the version. That is why they stay out of the extension check in the loop below.
    EXPECT_EQ(PVN::get_standard_images().at(L"TREE_TRANSPARENT").file_name,
              L"Previews/StandardImageTransparent6Tree.tga");

    const PVN::StandardImageSignedFiles& tree = PVN::get_library_preview_images().at(L"TREE_TRANSPARENT");
    const PVN::StandardImageSignedFiles& tree_opaque = PVN::get_library_preview_images().at(L"TREE_OPAQUE");
    EXPECT_EQ(tree.image_file, L"Previews/FilterLibraryPreviewTransparent6Tree.tga");
    EXPECT_EQ(tree.mask_file, L"Previews/FilterLibraryPreviewMask6Tree.bmp");
    EXPECT_EQ(tree.mask_file, tree_opaque.mask_file);
    // The versions share the mask file, so its signature has to be the same in both rows, while
    // the two pictures are different files with different signatures.
    EXPECT_EQ(tree.mask_signature, tree_opaque.mask_signature);
    EXPECT_NE(tree.image_signature, tree_opaque.image_signature);

    // Walking the counterparts yields an id and its partner together, which is what the
    // comparisons of shared masks and distinct images need.
    for (const auto& [id, other] : PVN::get_standard_image_counterparts())
    {
        SCOPED_TRACE(Zelk::Strings::narrow(id));
        const bool opaque = PVN::is_opaque_standard_image(id);
        const std::wstring extension = opaque ? L".bmp" : L".tga";
        // These three lookups have the same record type and fit in one list of pointers. The
        // library previews use a record with signatures and are checked after the inner loop.
        for (const auto* map : {&PVN::get_preset_thumbnail_images(), &PVN::get_filter_thumbnail_images(),
                                &PVN::get_download_form_preview_images()})
        {
            EXPECT_TRUE(map->at(id).image_file.ends_with(extension));
            EXPECT_NE(map->at(id).image_file, map->at(other).image_file);
            EXPECT_EQ(map->at(id).mask_file, map->at(other).mask_file);
        }
        EXPECT_EQ(PVN::get_library_preview_images().at(id).mask_signature,
                  PVN::get_library_preview_images().at(other).mask_signature);
    }
}

TEST(StandardImagesTest, DefaultIdIsAFreshStringOfTheFirstPicture)
{
    std::wstring first = PVN::get_default_standard_image_id();
    const std::wstring second = PVN::get_default_standard_image_id();
    EXPECT_EQ(first, L"LIFESAVER_OPAQUE");
    // Changing one returned string must affect neither the string returned before nor the result
    // of a later call.
    first += L"X";
    EXPECT_EQ(second, L"LIFESAVER_OPAQUE");
    EXPECT_EQ(PVN::get_default_standard_image_id(), L"LIFESAVER_OPAQUE");
    EXPECT_TRUE(PVN::is_opaque_standard_image(PVN::get_default_standard_image_id()));
}

// ---------------------------------------------------------------------------------------------
// The generated files next to the renderer

std::wstring installed_path(const std::wstring& relative)
{
    // Table names are relative and use forward slashes. An absolute path on the right of `/` would
    // replace the folder instead of being appended to it.
    return (std::filesystem::path(PARVANE_CMDRENDERER_DIR) / relative).wstring();
}

// Takes the size first and requests all bytes in a single read, so the returned vector is exactly
// as long as the file.
std::vector<std::uint8_t> read_whole(const std::wstring& relative)
{
    Zelk::IO::File file(installed_path(relative), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.get_size()));
    file.read(bytes.size(), bytes.data());
    closer.close();
    return bytes;
}

// Rebuilds the number the tables store: the byte count in the upper 32 bits and the checksum,
// started from 0, in the lower 32. For a 3-byte file the upper half is 0x00000003.
uint64_t signature_of(const std::wstring& relative)
{
    const std::vector<std::uint8_t> bytes = read_whole(relative);
    Zelk::Adler32 checksum(0);
    checksum.update(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    // The size is widened before the shift, because shifting a 32-bit value by 32 places is
    // undefined.
    return (static_cast<uint64_t>(bytes.size()) << 32) | checksum.get_value();
}

// Gives a fixed width, so that digits line up in failure messages: 255 becomes 0x00000000000000ff.
// `setw` applies only to the next output and therefore has to come after the prefix.
std::string hex(uint64_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(16) << std::setfill('0') << value;
    return text.str();
}

// A decoded picture file with the pixel format its header declares.
struct Picture
{
    // Holds -1 until `load()` has read a header, so a default `Picture` matches neither `BGR` nor
    // `BGRA`.
    int pixel_format = -1;
    BitmapRGBA_U8 pixels;
};

// The format is taken from the header because the decoded bitmap is RGBA for every file and no
// longer tells whether the file itself had an alpha channel.
Picture load(const std::wstring& relative)
{
    Zelk::IO::File file(installed_path(relative), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    Picture picture;
    picture.pixel_format = BitmapMetadata(file, Zelk::Graphics::storage_any).get_pixel_format();
    Zelk::Graphics::load_bitmap(picture.pixels, file, false, Zelk::Graphics::storage_any);
    closer.close();
    return picture;
}

// Decodes straight into one channel, so that the mask test can also cover the loader's conversion
// to grey.
BitmapGREY_U8 load_grey(const std::wstring& relative)
{
    Zelk::IO::File file(installed_path(relative), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    BitmapGREY_U8 grey;
    Zelk::Graphics::load_bitmap(grey, file, false, Zelk::Graphics::storage_any);
    closer.close();
    return grey;
}

// The format numbers expected from `get_pixel_format()` for files without and with an alpha
// channel.
constexpr int BGR = 0;
constexpr int BGRA = 2;

// One rendition lookup in a common form, with a name for failure messages and the file pairs keyed
// by image id.
struct RenditionTable
{
    const char* name;
    int size; // 0: any, as long as image and mask agree
    std::map<std::wstring, PVN::StandardImageFiles> files;
};

std::vector<RenditionTable> rendition_tables()
{
    // Library preview records carry signatures as well. Only the two file names are copied, in the
    // order image, mask, to match the record type of the other lookups.
    std::map<std::wstring, PVN::StandardImageFiles> library;
    for (const auto& [id, files] : PVN::get_library_preview_images())
        library[id] = {files.image_file, files.mask_file};
    return {{"preset thumbnails", 84, PVN::get_preset_thumbnail_images()},
            {"filter thumbnails", 48, PVN::get_filter_thumbnail_images()},
            {"library previews", 512, library},
            {"download window previews", 0, PVN::get_download_form_preview_images()}};
}

// Alpha values of the picture: whether some are 0, some 255 and some in between.
void expect_shaped_alpha(const BitmapRGBA_U8& pixels)
{
    bool clear = false;
    bool solid = false;
    bool partial = false;
    for (int y = 0; y < pixels.get_height(); ++y)
        for (int x = 0; x < pixels.get_width(); ++x)
        {
            // Four bytes per pixel with alpha last: for x = 2 the offset is 4 * 2 + 3 = 11.
            const std::uint8_t alpha = pixels.get_row_data(y)[4 * x + 3];
            clear = clear || alpha == 0;
            solid = solid || alpha == 255;
            partial = partial || (alpha != 0 && alpha != 255);
        }
    // All three kinds are required: a fully opaque or fully clear picture fails, and so does a
    // hard-edged one. The flags are printed in the order clear, solid, partial to show which kind
    // was absent.
    EXPECT_TRUE(clear && solid && partial) << clear << solid << partial;
}

TEST(StandardImageFilesTest, SourceImagesDecodeInTheirVersionsFormat)
{
    for (const auto& [id, info] : PVN::get_standard_images())
    {
        SCOPED_TRACE(Zelk::Strings::narrow(info.file_name));
        const Picture picture = load(info.file_name);
        EXPECT_EQ(picture.pixels.get_width(), 512);
        EXPECT_EQ(picture.pixels.get_height(), 512);
        // The header, not the extension, tells the versions apart here, since both kinds of source
        // image are `.tga` files.
        if (PVN::is_opaque_standard_image(id))
            EXPECT_EQ(picture.pixel_format, BGR);
        else
        {
            EXPECT_EQ(picture.pixel_format, BGRA);
            expect_shaped_alpha(picture.pixels);
        }
    }
}

TEST(StandardImageFilesTest, RenditionsHaveTheirSizesAndMasksMatchTheShape)
{
    for (const RenditionTable& table : rendition_tables())
        for (const auto& [id, files] : table.files)
        {
            SCOPED_TRACE(testing::Message() << table.name << " " << Zelk::Strings::narrow(files.image_file));
            const Picture image = load(files.image_file);
            const Picture mask = load(files.mask_file);
            // The mask is decoded twice, once to compare its three colour channels and once as a
            // grey bitmap.
            const BitmapGREY_U8 grey_mask = load_grey(files.mask_file);
            // The download window previews have no fixed size in the table; for them only the
            // agreement of image and mask below counts.
            if (table.size != 0)
            {
                EXPECT_EQ(image.pixels.get_width(), table.size);
                EXPECT_EQ(image.pixels.get_height(), table.size);
            }
            // These must hold before the pixel loops, which use the image's coordinates to index
            // the mask.
            ASSERT_EQ(mask.pixels.get_width(), image.pixels.get_width());
            ASSERT_EQ(mask.pixels.get_height(), image.pixels.get_height());
            EXPECT_EQ(mask.pixel_format, BGR);
            if (PVN::is_opaque_standard_image(id))
            {
                EXPECT_EQ(image.pixel_format, BGR);
                // An opaque image has no alpha to compare with. Its mask is the file shared with
                // the transparent version and is compared when that one has its turn.
                continue;
            }
            EXPECT_EQ(image.pixel_format, BGRA);
            expect_shaped_alpha(image.pixels);
            // The mask is the transparent version's alpha, in grey, and reads as such into a grey bitmap.
            int differences = 0;
            // Mismatches are counted and reported once. A wrong 512 x 512 mask would otherwise
            // produce up to 262144 failures.
            for (int y = 0; y < image.pixels.get_height(); ++y)
                for (int x = 0; x < image.pixels.get_width(); ++x)
                {
                    // All three colour bytes must equal the alpha, so their order within the pixel
                    // does not matter. The grey bitmap has one byte per pixel and is indexed with
                    // x alone.
                    const std::uint8_t* m = mask.pixels.get_row_data(y) + 4 * x;
                    const std::uint8_t alpha = image.pixels.get_row_data(y)[4 * x + 3];
                    if (m[0] != alpha || m[1] != alpha || m[2] != alpha || grey_mask.get_row_data(y)[x] != alpha)
                        ++differences;
                }
            EXPECT_EQ(differences, 0);
        }
}

TEST(StandardImageFilesTest, TableSignaturesAreThoseOfTheFiles)
{
    for (const auto& [id, info] : PVN::get_standard_images())
    {
        const uint64_t actual = signature_of(info.file_name);
        // Both sides are compared as hexadecimal text, so a failure shows at once whether the size
        // half or the checksum half is off.
        EXPECT_EQ(hex(info.signature), hex(actual)) << Zelk::Strings::narrow(info.file_name);
        // The high half is the file's size as the file system reports it.
        EXPECT_EQ(info.signature >> 32, std::filesystem::file_size(installed_path(info.file_name)));
    }
    for (const auto& [id, files] : PVN::get_library_preview_images())
    {
        EXPECT_EQ(hex(files.image_signature), hex(signature_of(files.image_file)))
            << Zelk::Strings::narrow(files.image_file);
        EXPECT_EQ(hex(files.mask_signature), hex(signature_of(files.mask_file)))
            << Zelk::Strings::narrow(files.mask_file);
    }
}

// The installed files pass; a copy of the folder with one file changed, cut short or missing does not, whether
// it is a source image, a library preview image or its mask.
TEST(StandardImageFilesTest, TheFileCheckRefusesAChangedShortenedOrMissingFile)
{
    namespace fs = std::filesystem;
    // The unchanged folder has to pass first; otherwise the refusals below would prove nothing
    // about the changes.
    EXPECT_TRUE(PVN::are_standard_image_files_intact(Zelk::Strings::widen(PARVANE_CMDRENDERER_DIR)));

    // The process id keeps simultaneous runs apart, and a folder left under the same name is
    // cleared before use.
    const fs::path copy = fs::temp_directory_path() / ("parvane-previews-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(fs::path(PARVANE_CMDRENDERER_DIR) / "Previews", copy / "Previews");
    const std::wstring folder = copy.wstring();
    ASSERT_TRUE(PVN::are_standard_image_files_intact(folder));

    // Together the three files cover each kind the check has to read: a source image, a library
    // preview and a mask.
    const PVN::StandardImageSignedFiles& window = PVN::get_library_preview_images().at(L"WINDOW_TRANSPARENT");
    const std::wstring files[] = {PVN::get_standard_images().at(L"TREE_TRANSPARENT").file_name, window.image_file,
                                  window.mask_file};
    enum class Change
    {
        // Keeps the length and changes one bit, so only the checksum can reveal it.
        flip,
        // Drops the last byte, so the file is one byte shorter than its signature says.
        cut,
        remove,
        // A pipe in the file's place: its size differs, so it is not opened (opening it would wait for a writer).
        pipe
    };
    for (const std::wstring& file : files)
        for (const Change change : {Change::flip, Change::cut, Change::remove, Change::pipe})
        {
            SCOPED_TRACE(Zelk::Strings::narrow(file) + " change " + std::to_string(static_cast<int>(change)));
            const fs::path path = copy / file;
            // Read from the installed folder, not from the copy, so these bytes stay good for
            // restoring whatever was done to the copy.
            const std::vector<std::uint8_t> original = read_whole(file);
            std::vector<std::uint8_t> changed = original;
            // The division binds tighter than `&`: the middle offset is taken and its lowest bit
            // cleared. With 11 bytes, 11 / 2 = 5 becomes offset 4.
            if (change == Change::flip)
                changed[changed.size() / 2 & ~std::size_t{1}] ^= 0x01; // the checksum reads the even offsets
            else
                changed.pop_back();
            // Removal and the pipe do not use `changed`; its contents matter only for the two
            // cases that write a file.
            if (change == Change::remove)
                fs::remove(path);
            else if (change == Change::pipe)
            {
                // `mkfifo` fails when the path already exists, so the regular file has to go
                // first.
                fs::remove(path);
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            }
            else
                std::ofstream(path, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
            // The temporary `ofstream` above is destroyed at the end of its statement, so the
            // changed bytes are flushed and the file closed before the check reads it.
            EXPECT_FALSE(PVN::are_standard_image_files_intact(folder));
            // The pipe must be gone before the restore, because opening it for writing would wait
            // for a reader.
            if (change == Change::pipe)
                fs::remove(path);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
            // Passing again shows that the restore worked, so the next refusal can be caused only
            // by the next change.
            ASSERT_TRUE(PVN::are_standard_image_files_intact(folder));
        }
    fs::remove_all(copy);
}

} // namespace
