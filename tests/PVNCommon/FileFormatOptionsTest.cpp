// The per-format saving options: names and lookups, the option items of each format with their errors, the
// settings file, change requests, and pictures written with every option and read back.
#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include "Zelk_Core/Object.h"

#include "support/FileSizeLimit.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using ParvaneTest::read_text;
using ParvaneTest::write_text;

namespace fs = std::filesystem;
using namespace PVNCommon;
using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::DataParameter;
namespace Ser = PVNLib::Serialization;

// Releases an object that the test did not release itself.
using Zelk::ReleaseGuard;

// An object created by the options and owned by the test.
struct OwnedOptions
{
    explicit OwnedOptions(BitmapFormatOptions* options) : object(options) {}
    ~OwnedOptions()
    {
        object->release();
        delete object;
    }
    BitmapFormatOptions* object;
};

template <class Exception>
std::wstring message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Exception& error)
    {
        return error.get_message();
    }
    return L"<no error>";
}

class FileFormatOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-formats-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_file = m_folder / "FileFormatOptions.xml";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    fs::path m_file;
};

// ---------------------------------------------------------------------------------------------
// Names and lookups

TEST(FileFormatNamesTest, ShortAndLongNamesAndTheDialogFilter)
{
    const std::vector<std::wstring> short_names = {L"PNG", L"JPG", L"EXR", L"PFM", L"BMP", L"TIF", L"TGA"};
    const std::vector<std::wstring> long_names = {L"PNG", L"JPEG", L"OpenEXR", L"PFM", L"BMP", L"TIFF", L"TGA"};
    for (int32_t index = 1; index <= 7; ++index)
    {
        const std::wstring& name = short_names[static_cast<std::size_t>(index - 1)];
        EXPECT_EQ(FileFormatOptions::get_format_name(index), name);
        EXPECT_EQ(FileFormatOptions::get_format_index(name), index);
        EXPECT_EQ(FileFormatOptions::get_long_format_index(long_names[static_cast<std::size_t>(index - 1)]), index);
    }
    EXPECT_EQ(FileFormatOptions::get_long_formats_list(), long_names);
    EXPECT_EQ(FileFormatOptions::get_file_dialog_filter(),
              L"PNG|.png|JPEG|.jpg;.jpeg;.jpe|OpenEXR|.exr|PFM|.pfm|BMP|.bmp;.dib|TIFF|.tif;.tiff|TGA|.tga");

    // The n-th label of the filter is format n.
    const std::wstring filter = FileFormatOptions::get_file_dialog_filter();
    std::size_t at = 0;
    for (int32_t index = 1; index <= 7; ++index)
    {
        const std::size_t bar = filter.find(L'|', at);
        EXPECT_EQ(FileFormatOptions::get_long_format_index(filter.substr(at, bar - at)), index);
        at = filter.find(L'|', bar + 1) + 1;
    }

    std::vector<std::wstring> names;
    FileFormatOptions::get_format_names(names);
    FileFormatOptions::get_format_names(names, true);
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names[2], L"EXR");
    EXPECT_EQ(names[9], L"exr");

    for (int32_t index : {0, 8, -1})
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { FileFormatOptions::get_format_name(index); }),
                  L"Unknown file saving format index " + std::to_wstring(index) + L".");
    // Names are compared exactly.
    for (const wchar_t* name : {L"png", L"JPEG", L"", L"TIFF"})
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { FileFormatOptions::get_format_index(name); }),
                  std::wstring(L"Unknown file saving format index ") + name + L".");
    for (const wchar_t* name : {L"JPG", L"openexr", L"TIF"})
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { FileFormatOptions::get_long_format_index(name); }),
                  std::wstring(L"Unknown file saving format index ") + name + L".");
}

TEST(FileFormatNamesTest, QueriesOfEachFormat)
{
    struct Case
    {
        const char* name;
        std::function<BitmapFormatOptions*()> make;
        bool high_bit_depth;
        bool alpha;
        bool hdr;
    };
    const auto bmp = [](uint32_t pixel_format) {
        return [=] {
            auto* o = new BMPOptionsType();
            o->pixel_format = pixel_format;
            return o;
        };
    };
    const auto tiff = [](uint32_t transparency, uint32_t pixel_type) {
        return [=] {
            auto* o = new TIFFOptionsType();
            o->transparency = transparency;
            o->pixel_type = pixel_type;
            return o;
        };
    };
    const auto tga = [](uint32_t pixel_format) {
        return [=] {
            auto* o = new TGAOptionsType();
            o->pixel_format = pixel_format;
            return o;
        };
    };
    const auto png = [](uint32_t transparency, uint32_t bit_depth) {
        return [=] {
            auto* o = new PNGOptionsType();
            o->transparency = transparency;
            o->bit_depth = bit_depth;
            return o;
        };
    };
    const auto exr = [](uint32_t transparency, uint32_t bit_depth) {
        return [=] {
            auto* o = new EXROptionsType();
            o->transparency = transparency;
            o->bit_depth = bit_depth;
            return o;
        };
    };
    const Case cases[] = {
        {"BMP 24", bmp(1), false, false, false},
        {"BMP 32", bmp(2), false, true, false},
        {"JPEG", [] { return new JPEGOptionsType(); }, false, false, false},
        {"TIFF 8 alpha", tiff(2, 2), false, true, false},
        {"TIFF 16", tiff(1, 3), true, false, false},
        {"TIFF half", tiff(2, 4), true, true, false},
        {"TIFF float", tiff(2, 5), true, true, false},
        {"TGA 24", tga(1), false, false, false},
        {"TGA 32", tga(2), false, false, false},
        {"TGA 32 alpha", tga(3), false, true, false},
        {"PNG 8", png(2, 1), false, true, false},
        {"PNG 16", png(1, 2), true, false, false},
        {"EXR half", exr(2, 1), true, true, true},
        {"EXR float", exr(1, 2), true, false, true},
        {"PFM", [] { return new PFMOptionsType(); }, true, false, true},
    };
    for (const Case& c : cases)
    {
        OwnedOptions options(c.make());
        EXPECT_EQ(options.object->is_high_bit_depth(), c.high_bit_depth) << c.name;
        EXPECT_EQ(options.object->supports_alpha(), c.alpha) << c.name;
        EXPECT_EQ(options.object->supports_hdr(), c.hdr) << c.name;
    }

    FileFormatOptions options;
    ReleaseGuard guard(options);
    EXPECT_TRUE(options.is_high_bit_depth(L"EXR"));
    EXPECT_FALSE(options.is_high_bit_depth(1));
    EXPECT_TRUE(options.is_high_bit_depth(4));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.is_high_bit_depth(L"png"); }),
              L"Unknown file saving format png.");
    options.release();
}

TEST(FileFormatNamesTest, DefaultsClonesAndTheDefaultFormat)
{
    FileFormatOptions options;
    ReleaseGuard guard(options);
    EXPECT_EQ(options.get_default_format(), L"PNG");
    EXPECT_EQ(options.get_default_format(true), L"png");
    EXPECT_EQ(options.get_bmp_options().pixel_format, 2u);
    EXPECT_FALSE(options.get_bmp_options().flip_row_order);
    EXPECT_TRUE(options.get_bmp_options().write_file_header);
    EXPECT_EQ(options.get_jpeg_options().quality, 98u);
    EXPECT_TRUE(options.get_jpeg_options().full_precision);
    EXPECT_EQ(options.get_tiff_options().transparency, 2u);
    EXPECT_EQ(options.get_tiff_options().pixel_type, 2u);
    EXPECT_EQ(options.get_tiff_options().compression, 1u);
    EXPECT_EQ(options.get_tga_options().pixel_format, 3u);
    EXPECT_FALSE(options.get_tga_options().flip_row_order);
    EXPECT_EQ(options.get_png_options().transparency, 2u);
    EXPECT_EQ(options.get_png_options().bit_depth, 1u);
    EXPECT_EQ(options.get_png_options().compression, 3u);
    EXPECT_EQ(options.get_exr_options().transparency, 2u);
    EXPECT_EQ(options.get_exr_options().bit_depth, 2u);
    EXPECT_EQ(options.get_exr_options().compression, 3u);
    EXPECT_FALSE(options.get_exr_options().flip_row_order);
    EXPECT_NE(dynamic_cast<PNGOptionsType*>(&options.get_default_format_options()), nullptr);

    options.get_png_options().bit_depth = 2;
    options.get_exr_options().compression = 4;
    {
        // Lower-case names are accepted after upper-casing.
        OwnedOptions clone(options.clone_format_options(L"png"));
        auto* png = dynamic_cast<PNGOptionsType*>(clone.object);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->bit_depth, 2u);
        OwnedOptions fresh(FileFormatOptions::create_default_format_options(L"png"));
        ASSERT_NE(dynamic_cast<PNGOptionsType*>(fresh.object), nullptr);
        EXPECT_EQ(dynamic_cast<PNGOptionsType*>(fresh.object)->bit_depth, 1u);
    }
    const std::pair<const wchar_t*, const std::type_info*> classes[] = {
        {L"jpg", &typeid(JPEGOptionsType)}, {L"Exr", &typeid(EXROptionsType)},  {L"pfm", &typeid(PFMOptionsType)},
        {L"bmp", &typeid(BMPOptionsType)},  {L"tif", &typeid(TIFFOptionsType)}, {L"tga", &typeid(TGAOptionsType)}};
    for (const auto& [name, type] : classes)
    {
        OwnedOptions clone(options.clone_format_options(name));
        EXPECT_EQ(typeid(*clone.object), *type);
        OwnedOptions fresh(FileFormatOptions::create_default_format_options(name));
        EXPECT_EQ(typeid(*fresh.object), *type);
    }
    {
        OwnedOptions clone(options.clone_format_options(L"exr"));
        EXPECT_EQ(dynamic_cast<EXROptionsType*>(clone.object)->compression, 4u);
    }
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { delete options.clone_format_options(L"JPEG"); }),
              L"Unknown file saving format index JPEG.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { delete FileFormatOptions::create_default_format_options(L"gif"); }),
              L"Unknown file saving format index GIF.");

    // Each index chooses its own member.
    const std::pair<int32_t, const std::type_info*> by_index[] = {
        {1, &typeid(PNGOptionsType)}, {2, &typeid(JPEGOptionsType)}, {3, &typeid(EXROptionsType)},
        {4, &typeid(PFMOptionsType)}, {5, &typeid(BMPOptionsType)},  {6, &typeid(TIFFOptionsType)},
        {7, &typeid(TGAOptionsType)}};
    for (const auto& [index, type] : by_index)
    {
        options.set_default_format(index);
        EXPECT_EQ(typeid(options.get_default_format_options()), *type) << index;
    }
    EXPECT_EQ(&options.get_default_format_options(), &options.get_tga_options());
    // The default format is not checked when set, only when used.
    options.set_default_format(L"XYZ");
    EXPECT_EQ(options.get_default_format(), L"XYZ");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.get_default_format_options(); }),
              L"Unknown file saving format index XYZ.");
    options.release();
}

TEST(FileFormatNamesTest, CopiesOwnTheirMembers)
{
    FileFormatOptions original;
    ReleaseGuard original_guard(original);
    original.get_png_options().bit_depth = 2;
    original.set_default_format(L"TGA");
    FileFormatOptions copy(original);
    ReleaseGuard copy_guard(copy);
    EXPECT_EQ(copy.get_default_format(), L"TGA");
    EXPECT_TRUE(copy.is_high_bit_depth(L"PNG"));
    copy.get_png_options().bit_depth = 1;
    EXPECT_FALSE(copy.is_high_bit_depth(L"PNG"));
    EXPECT_TRUE(original.is_high_bit_depth(L"PNG"));
    EXPECT_EQ(&copy.get_default_format_options(), &copy.get_tga_options());

    FileFormatOptions assigned;
    ReleaseGuard assigned_guard(assigned);
    assigned = original;
    EXPECT_TRUE(assigned.is_high_bit_depth(L"PNG"));
    original.get_png_options().bit_depth = 1;
    EXPECT_TRUE(assigned.is_high_bit_depth(L"PNG"));
    EXPECT_EQ(&assigned.get_default_format_options(), &assigned.get_tga_options());
    assigned.release();
    copy.release();
    original.release();
}

// ---------------------------------------------------------------------------------------------
// Change requests

struct Dialog
{
    bool answer = true;
    int calls = 0;
    BitmapFormatOptions* seen = nullptr;
    void on_request(BitmapFormatOptions::RequestChangesEventArgs& arguments)
    {
        ++calls;
        seen = &arguments.options;
        EXPECT_FALSE(arguments.accepted);
        arguments.accepted = answer;
    }
};

TEST(FileFormatRequestTest, HandlersAnswerChangeRequests)
{
    FileFormatOptions options;
    ReleaseGuard guard(options);
    // No handler: the request is granted.
    for (int32_t index = 1; index <= 7; ++index)
        EXPECT_TRUE(options.request_changes(index));
    EXPECT_TRUE(options.request_changes(L"PFM"));

    Dialog dialog;
    options.get_jpeg_options().set_request_changes_handler(
        Zelk::Events::make_invoke_adapter(&dialog, &Dialog::on_request));
    EXPECT_TRUE(options.get_jpeg_options().has_request_changes_handler());
    EXPECT_TRUE(options.request_changes(L"JPG"));
    EXPECT_EQ(dialog.seen, &options.get_jpeg_options());
    dialog.answer = false;
    EXPECT_FALSE(options.request_changes(2));
    EXPECT_EQ(dialog.calls, 2);

    // A disabled handler is not asked.
    options.get_jpeg_options().set_handler_disabled(true);
    dialog.answer = true;
    EXPECT_FALSE(options.request_changes(L"JPG"));
    EXPECT_EQ(dialog.calls, 2);

    // A copy carries a clone of the handler, enabled again.
    FileFormatOptions copy(options);
    ReleaseGuard copy_guard(copy);
    EXPECT_TRUE(copy.request_changes(L"JPG"));
    EXPECT_EQ(dialog.calls, 3);
    EXPECT_EQ(dialog.seen, &copy.get_jpeg_options());

    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.request_changes(L"jpg"); }),
              L"Unknown file saving format jpg.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.request_changes(9); }),
              L"Unknown file saving format index 9.");
    copy.release();
    options.release();
    EXPECT_FALSE(options.get_jpeg_options().has_request_changes_handler());
}

// ---------------------------------------------------------------------------------------------
// Option items

DataParameter unsigned_value(uint32_t value)
{
    DataParameter parameter(Ser::TYPE_UNSIGNED, L"value");
    parameter.set_unsigned(value);
    return parameter;
}

DataParameter flag_value(bool value)
{
    DataParameter parameter(Ser::TYPE_BOOLEAN, L"value");
    parameter.set_boolean(value);
    return parameter;
}

DataParameter id_value(const wchar_t* value)
{
    DataParameter parameter(Ser::TYPE_ID, L"value");
    parameter.set_id(value);
    return parameter;
}

using Keys = std::vector<std::pair<std::wstring, DataParameter>>;

DataItem settings_with(const std::wstring& format, const Keys& keys)
{
    DataItem root(L"FileFormats");
    DataItem& group = root.add_unique_item(format);
    for (const auto& [name, value] : keys)
        group.add_unique_item(name).add_parameter(value);
    return root;
}

TEST(FileFormatItemsTest, EachFormatReadsItsItems)
{
    struct Case
    {
        const char* name;
        const wchar_t* format;
        Keys keys;
        std::function<uint32_t(const FileFormatOptions&)> field;
        uint32_t expected;
    };
    const auto bmp_format = [](const FileFormatOptions& o) { return o.get_bmp_options().pixel_format; };
    const auto bmp_flip = [](const FileFormatOptions& o) { return uint32_t(o.get_bmp_options().flip_row_order); };
    const auto jpeg_quality = [](const FileFormatOptions& o) { return o.get_jpeg_options().quality; };
    const auto jpeg_full = [](const FileFormatOptions& o) { return uint32_t(o.get_jpeg_options().full_precision); };
    const auto tiff_type = [](const FileFormatOptions& o) { return o.get_tiff_options().pixel_type; };
    const auto tiff_compression = [](const FileFormatOptions& o) { return o.get_tiff_options().compression; };
    const auto tiff_alpha = [](const FileFormatOptions& o) { return o.get_tiff_options().transparency; };
    const auto tga_format = [](const FileFormatOptions& o) { return o.get_tga_options().pixel_format; };
    const auto tga_flip = [](const FileFormatOptions& o) { return uint32_t(o.get_tga_options().flip_row_order); };
    const auto png_depth = [](const FileFormatOptions& o) { return o.get_png_options().bit_depth; };
    const auto png_compression = [](const FileFormatOptions& o) { return o.get_png_options().compression; };
    const auto png_alpha = [](const FileFormatOptions& o) { return o.get_png_options().transparency; };
    const auto exr_depth = [](const FileFormatOptions& o) { return o.get_exr_options().bit_depth; };
    const auto exr_compression = [](const FileFormatOptions& o) { return o.get_exr_options().compression; };
    const auto exr_alpha = [](const FileFormatOptions& o) { return o.get_exr_options().transparency; };
    const auto exr_flip = [](const FileFormatOptions& o) { return uint32_t(o.get_exr_options().flip_row_order); };
    const Case cases[] = {
        {"BMP 24", L"BMP", {{L"BitDepth", unsigned_value(24)}}, bmp_format, 1},
        {"BMP 32", L"BMP", {{L"BitDepth", unsigned_value(32)}}, bmp_format, 2},
        {"BMP flip", L"BMP", {{L"FlipRowOrder", flag_value(true)}}, bmp_flip, 1},
        {"JPG 0", L"JPG", {{L"Quality", unsigned_value(0)}}, jpeg_quality, 0},
        {"JPG 100", L"JPG", {{L"Quality", unsigned_value(100)}}, jpeg_quality, 100},
        {"JPG subsampled", L"JPG", {{L"FullPrecision", flag_value(false)}}, jpeg_full, 0},
        {"TIF 8", L"TIF", {{L"BitDepth", unsigned_value(8)}, {L"FloatFormat", flag_value(true)}}, tiff_type, 2},
        {"TIF 16", L"TIF", {{L"BitDepth", unsigned_value(16)}, {L"FloatFormat", flag_value(false)}}, tiff_type, 3},
        {"TIF half", L"TIF", {{L"BitDepth", unsigned_value(16)}, {L"FloatFormat", flag_value(true)}}, tiff_type, 4},
        {"TIF 32", L"TIF", {{L"BitDepth", unsigned_value(32)}, {L"FloatFormat", flag_value(false)}}, tiff_type, 5},
        {"TIF 32 alone", L"TIF", {{L"BitDepth", unsigned_value(32)}}, tiff_type, 5},
        {"TIF none", L"TIF", {{L"ImageCompression", id_value(L"NONE")}}, tiff_compression, 0},
        {"TIF lzw", L"TIF", {{L"ImageCompression", id_value(L"lzw")}}, tiff_compression, 1},
        {"TIF deflate", L"TIF", {{L"ImageCompression", id_value(L"Deflate")}}, tiff_compression, 2},
        {"TIF opaque", L"TIF", {{L"IncludeTransparency", flag_value(false)}}, tiff_alpha, 1},
        {"TGA 24",
         L"TGA",
         {{L"BitDepth", unsigned_value(24)}, {L"IncludeTransparency", flag_value(true)}},
         tga_format,
         1},
        {"TGA 32",
         L"TGA",
         {{L"BitDepth", unsigned_value(32)}, {L"IncludeTransparency", flag_value(false)}},
         tga_format,
         2},
        {"TGA 32 alpha",
         L"TGA",
         {{L"BitDepth", unsigned_value(32)}, {L"IncludeTransparency", flag_value(true)}},
         tga_format,
         3},
        {"TGA transparency alone", L"TGA", {{L"IncludeTransparency", flag_value(false)}}, tga_format, 3},
        {"TGA flip", L"TGA", {{L"FlipRowOrder", flag_value(true)}}, tga_flip, 1},
        {"PNG 16", L"PNG", {{L"BitDepth", unsigned_value(16)}}, png_depth, 2},
        {"PNG 8", L"PNG", {{L"BitDepth", unsigned_value(8)}}, png_depth, 1},
        {"PNG none", L"PNG", {{L"ImageCompression", id_value(L"none")}}, png_compression, 1},
        {"PNG fast", L"PNG", {{L"ImageCompression", id_value(L"FAST")}}, png_compression, 2},
        {"PNG best", L"PNG", {{L"ImageCompression", id_value(L"Best")}}, png_compression, 3},
        {"PNG opaque", L"PNG", {{L"IncludeTransparency", flag_value(false)}}, png_alpha, 1},
        {"EXR 16", L"EXR", {{L"BitDepth", unsigned_value(16)}}, exr_depth, 1},
        {"EXR 32", L"EXR", {{L"BitDepth", unsigned_value(32)}}, exr_depth, 2},
        {"EXR none", L"EXR", {{L"ImageCompression", id_value(L"NONE")}}, exr_compression, 0},
        {"EXR rle", L"EXR", {{L"ImageCompression", id_value(L"rle")}}, exr_compression, 1},
        {"EXR zip", L"EXR", {{L"ImageCompression", id_value(L"ZIP")}}, exr_compression, 2},
        {"EXR piz", L"EXR", {{L"ImageCompression", id_value(L"PIZ")}}, exr_compression, 3},
        {"EXR pxr24", L"EXR", {{L"ImageCompression", id_value(L"pxr24")}}, exr_compression, 4},
        {"EXR opaque", L"EXR", {{L"IncludeTransparency", flag_value(false)}}, exr_alpha, 1},
        {"EXR flip", L"EXR", {{L"FlipRowOrder", flag_value(true)}}, exr_flip, 1},
    };
    for (const Case& c : cases)
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        // Start away from the expected value where the field allows it.
        options.get_tiff_options().compression = 1;
        options.get_png_options().compression = 3;
        options.read(settings_with(c.format, c.keys));
        EXPECT_EQ(c.field(options), c.expected) << c.name;
        options.release();
    }
}

TEST(FileFormatItemsTest, BadValuesFailWithTheirMessagesAndKeepEarlierKeys)
{
    struct Case
    {
        const char* name;
        const wchar_t* format;
        Keys keys;
        std::wstring message;
    };
    const Case cases[] = {
        {"BMP 16", L"BMP", {{L"BitDepth", unsigned_value(16)}}, L"Unexpected BitDepth value 16."},
        {"JPG 101", L"JPG", {{L"Quality", unsigned_value(101)}}, L"Unexpected Quality value 101."},
        {"TIF 12", L"TIF", {{L"BitDepth", unsigned_value(12)}}, L"Unexpected BitDepth value 12."},
        {"TIF zip", L"TIF", {{L"ImageCompression", id_value(L"zip")}}, L"Unexpected ImageCompression value ZIP."},
        {"TGA 16", L"TGA", {{L"BitDepth", unsigned_value(16)}}, L"Unexpected BitDepth value 16."},
        {"PNG 24", L"PNG", {{L"BitDepth", unsigned_value(24)}}, L"Unexpected BitDepth value 24."},
        {"PNG lzw", L"PNG", {{L"ImageCompression", id_value(L"lzw")}}, L"Unexpected ImageCompression value LZW."},
        {"EXR 8", L"EXR", {{L"BitDepth", unsigned_value(8)}}, L"Unexpected BitDepth value 8."},
        {"EXR b44", L"EXR", {{L"ImageCompression", id_value(L"b44")}}, L"Unexpected ImageCompression value B44."},
    };
    for (const Case& c : cases)
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.read(settings_with(c.format, c.keys)); }), c.message)
            << c.name;
        options.release();
    }

    // A key whose value another key requires: the data item's not-found error.
    for (const auto& [format, keys] : {std::pair<const wchar_t*, Keys>{L"TIF", {{L"BitDepth", unsigned_value(16)}}},
                                       std::pair<const wchar_t*, Keys>{L"TGA", {{L"BitDepth", unsigned_value(32)}}}})
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        EXPECT_THROW(options.read(settings_with(format, keys)), Ser::DataItemNotFound);
        options.release();
    }

    // Keys are applied in turn: FullPrecision comes before Quality, FlipRowOrder before BitDepth.
    FileFormatOptions options;
    ReleaseGuard guard(options);
    EXPECT_THROW(
        options.read(settings_with(L"JPG", {{L"Quality", unsigned_value(101)}, {L"FullPrecision", flag_value(false)}})),
        Zelk::ArgumentError);
    EXPECT_FALSE(options.get_jpeg_options().full_precision);
    EXPECT_EQ(options.get_jpeg_options().quality, 98u);
    EXPECT_THROW(
        options.read(settings_with(L"TGA", {{L"BitDepth", unsigned_value(8)}, {L"FlipRowOrder", flag_value(true)}})),
        Zelk::ArgumentError);
    EXPECT_TRUE(options.get_tga_options().flip_row_order);

    // The default format is upper-cased and must be a short name.
    DataItem root(L"FileFormats");
    root.add_unique_item(L"DefaultFormat").add_parameter(id_value(L"jpg"));
    options.read(root);
    EXPECT_EQ(options.get_default_format(), L"JPG");
    root.get_item(L"DefaultFormat").get_parameter(L"value").set_id(L"Jpeg");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.read(root); }), L"Unexpected DefaultFormat value JPEG.");
    EXPECT_EQ(options.get_default_format(), L"JPG");
    options.release();
}

// ---------------------------------------------------------------------------------------------
// The settings file

// Sets each format's fields to the round-th choice of its values.
void choose_values(FileFormatOptions& options, uint32_t round)
{
    static const wchar_t* const formats[] = {L"PNG", L"JPG", L"EXR", L"PFM", L"BMP", L"TIF", L"TGA"};
    options.set_default_format(formats[round % 7]);
    options.get_bmp_options().pixel_format = 1 + round % 2;
    options.get_bmp_options().flip_row_order = round % 3 == 1;
    options.get_jpeg_options().quality = round * 37 % 101;
    options.get_jpeg_options().full_precision = round % 2 == 0;
    options.get_tiff_options().transparency = 1 + (round + 1) % 2;
    options.get_tiff_options().pixel_type = 2 + round % 4;
    options.get_tiff_options().compression = round % 3;
    options.get_tga_options().pixel_format = 1 + round % 3;
    options.get_tga_options().flip_row_order = round % 2 == 1;
    options.get_png_options().transparency = 1 + round % 2;
    options.get_png_options().bit_depth = 1 + (round / 2) % 2;
    options.get_png_options().compression = 1 + round % 3;
    options.get_exr_options().transparency = 1 + (round / 2) % 2;
    options.get_exr_options().bit_depth = 1 + round % 2;
    options.get_exr_options().compression = round % 5;
    options.get_exr_options().flip_row_order = round % 4 == 3;
}

void expect_same_values(const FileFormatOptions& a, const FileFormatOptions& b, uint32_t round)
{
    EXPECT_EQ(a.get_default_format(), b.get_default_format()) << round;
    EXPECT_EQ(a.get_bmp_options().pixel_format, b.get_bmp_options().pixel_format) << round;
    EXPECT_EQ(a.get_bmp_options().flip_row_order, b.get_bmp_options().flip_row_order) << round;
    EXPECT_EQ(a.get_jpeg_options().quality, b.get_jpeg_options().quality) << round;
    EXPECT_EQ(a.get_jpeg_options().full_precision, b.get_jpeg_options().full_precision) << round;
    EXPECT_EQ(a.get_tiff_options().transparency, b.get_tiff_options().transparency) << round;
    EXPECT_EQ(a.get_tiff_options().pixel_type, b.get_tiff_options().pixel_type) << round;
    EXPECT_EQ(a.get_tiff_options().compression, b.get_tiff_options().compression) << round;
    EXPECT_EQ(a.get_tga_options().pixel_format, b.get_tga_options().pixel_format) << round;
    EXPECT_EQ(a.get_tga_options().flip_row_order, b.get_tga_options().flip_row_order) << round;
    EXPECT_EQ(a.get_png_options().transparency, b.get_png_options().transparency) << round;
    EXPECT_EQ(a.get_png_options().bit_depth, b.get_png_options().bit_depth) << round;
    EXPECT_EQ(a.get_png_options().compression, b.get_png_options().compression) << round;
    EXPECT_EQ(a.get_exr_options().transparency, b.get_exr_options().transparency) << round;
    EXPECT_EQ(a.get_exr_options().bit_depth, b.get_exr_options().bit_depth) << round;
    EXPECT_EQ(a.get_exr_options().compression, b.get_exr_options().compression) << round;
    EXPECT_EQ(a.get_exr_options().flip_row_order, b.get_exr_options().flip_row_order) << round;
}

TEST_F(FileFormatOptionsTest, EveryOptionSurvivesSaveAndLoad)
{
    // Twelve rounds visit every value of every field.
    for (uint32_t round = 0; round < 12; ++round)
    {
        const fs::path path = m_folder / ("round" + std::to_string(round) + ".xml");
        FileFormatOptions saved;
        ReleaseGuard saved_guard(saved);
        saved.set_file_name(path.wstring());
        EXPECT_EQ(saved.get_file_name(), path.wstring());
        choose_values(saved, round);
        FileFormatOptions expected(saved);
        ReleaseGuard expected_guard(expected);
        // Changes stay in memory until release.
        EXPECT_FALSE(fs::exists(path));
        saved.release();
        ASSERT_TRUE(fs::exists(path));

        FileFormatOptions loaded;
        ReleaseGuard loaded_guard(loaded);
        loaded.set_file_name(path.wstring());
        expect_same_values(loaded, expected, round);
        loaded.release();
        expected.release();
    }
}

TEST_F(FileFormatOptionsTest, TheFileHoldsTheWrittenForms)
{
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        options.release();
    }
    // Without a file the defaults are written at release.
    const std::string defaults = read_text(m_file);
    for (const char* line : {"<DefaultFormat value=\"PNG\"/>", "<TIF>", "<ImageCompression value=\"LZW\"/>",
                             "<ImageCompression value=\"BEST\"/>", "<ImageCompression value=\"PIZ\"/>", "<PFM/>",
                             "<Quality value=\"98\"/>"})
        EXPECT_NE(defaults.find(line), std::string::npos) << line << "\n" << defaults;

    FileFormatOptions options;
    ReleaseGuard guard(options);
    options.set_file_name(m_file.wstring());
    options.get_tiff_options().pixel_type = 4;
    options.get_tga_options().pixel_format = 2;
    options.get_png_options().bit_depth = 2;
    options.get_exr_options().bit_depth = 1;
    options.get_bmp_options().pixel_format = 1;
    options.release();
    const std::string text = read_text(m_file);
    const auto section = [&](const std::string& name) {
        const std::size_t begin = text.find("<" + name + ">");
        return text.substr(begin, text.find("</" + name + ">") - begin);
    };
    EXPECT_NE(section("TIF").find("<BitDepth value=\"16\"/>"), std::string::npos) << text;
    EXPECT_NE(section("TIF").find("<FloatFormat value=\"true\"/>"), std::string::npos) << text;
    EXPECT_NE(section("TGA").find("<BitDepth value=\"32\"/>"), std::string::npos) << text;
    EXPECT_NE(section("TGA").find("<IncludeTransparency value=\"false\"/>"), std::string::npos) << text;
    EXPECT_NE(section("PNG").find("<BitDepth value=\"16\"/>"), std::string::npos) << text;
    EXPECT_NE(section("EXR").find("<BitDepth value=\"16\"/>"), std::string::npos) << text;
    EXPECT_NE(section("BMP").find("<BitDepth value=\"24\"/>"), std::string::npos) << text;
}

TEST_F(FileFormatOptionsTest, BadFilesAreRewrittenBeforeTheErrorPropagates)
{
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        options.release();
    }
    const std::string defaults = read_text(m_file);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = defaults;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };

    // A lower-case default format is taken upper-cased; a long name is refused.
    write_text(m_file, replaced("<DefaultFormat value=\"PNG\"/>", "<DefaultFormat value=\"jpg\"/>"));
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        EXPECT_EQ(options.get_default_format(), L"JPG");
        options.release();
    }
    write_text(m_file, replaced("<DefaultFormat value=\"PNG\"/>", "<DefaultFormat value=\"Jpeg\"/>"));
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.set_file_name(m_file.wstring()); }),
                  L"Unexpected DefaultFormat value JPEG.");
        EXPECT_EQ(read_text(m_file), defaults);
        options.release();
    }

    // PNG is read after BMP, JPG, TIF and TGA: their values stay and the rewritten file holds them.
    std::string text = replaced("<Quality value=\"98\"/>", "<Quality value=\"40\"/>");
    const std::string png_depth = "<PNG>\r\n\t\t<BitDepth value=\"8\"/>";
    ASSERT_NE(text.find(png_depth), std::string::npos) << text;
    text.replace(text.find(png_depth), png_depth.size(), "<PNG>\r\n\t\t<BitDepth value=\"24\"/>");
    const std::string exr_compression = "<ImageCompression value=\"PIZ\"/>";
    text.replace(text.find(exr_compression), exr_compression.size(), "<ImageCompression value=\"RLE\"/>");
    write_text(m_file, text);
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { options.set_file_name(m_file.wstring()); }),
                  L"Unexpected BitDepth value 24.");
        EXPECT_EQ(options.get_jpeg_options().quality, 40u);
        EXPECT_EQ(options.get_exr_options().compression, 3u);
        EXPECT_EQ(read_text(m_file), replaced("<Quality value=\"98\"/>", "<Quality value=\"40\"/>"));
        // The file name stays bound.
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                      options.set_file_name(m_file.wstring());
                  }).rfind(L"File name already assigned to options ", 0),
                  0u);
        options.release();
    }

    // Files the reader refuses: not XML, a missing required item, a value of the wrong type.
    const std::string broken[] = {
        "garbage",
        "",
        replaced("\t<PFM/>\r\n", ""),
        replaced("<Quality value=\"98\"/>", "<Quality value=\"high\"/>"),
    };
    for (const std::string& content : broken)
    {
        fs::remove(m_file.string() + ".bad");
        write_text(m_file, content);
        FileFormatOptions options;
        ReleaseGuard guard(options);
        EXPECT_THROW(options.set_file_name(m_file.wstring()), Zelk::Exception) << content;
        EXPECT_EQ(read_text(m_file), defaults) << content;
        // The refused file is kept for the user.
        EXPECT_EQ(read_text(m_file.string() + ".bad"), content) << content;
        options.release();
    }
}

TEST_F(FileFormatOptionsTest, TheReadingErrorWinsWhenTheRewriteFailsToo)
{
    {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        options.release();
    }
    std::string text = read_text(m_file);
    const std::string format = "<DefaultFormat value=\"PNG\"/>";
    ASSERT_NE(text.find(format), std::string::npos);
    write_text(m_file, text.replace(text.find(format), format.size(), "<DefaultFormat value=\"Jpeg\"/>"));

    // A file-size limit of 0 makes the rewrite fail, whoever runs the test.
    FileFormatOptions options;
    ReleaseGuard guard(options);
    std::wstring message;
    {
        ParvaneTest::FileSizeLimit none(0);
        ASSERT_TRUE(none.applied());
        try
        {
            options.set_file_name(m_file.wstring());
        }
        catch (const Zelk::Exception& error)
        {
            message = error.get_message();
        }
    }
    EXPECT_EQ(message, L"Unexpected DefaultFormat value JPEG.");
    options.release();
}

// ---------------------------------------------------------------------------------------------
// Pictures written with the options

constexpr int width = 8;
constexpr int height = 6;

// Distinct rows and columns, so that a picture read upside down or mirrored differs; opaque.
Zelk::Graphics::BitmapRGBA_F32 test_picture()
{
    Zelk::Graphics::BitmapRGBA_F32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<float*>(bitmap.get_row_data(y));
        for (int x = 0; x < width; ++x)
        {
            row[4 * x + 0] = static_cast<float>(x) / (width - 1);
            row[4 * x + 1] = static_cast<float>(y) / (height - 1);
            row[4 * x + 2] = 0.5f;
            row[4 * x + 3] = 1.0f;
        }
    }
    return bitmap;
}

struct Written
{
    std::string bytes;
    fs::path path;
};

Written write_picture(const FileFormatOptions& options, const std::wstring& format, const fs::path& path)
{
    Zelk::Graphics::BitmapRGBA_F32 bitmap = test_picture();
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    try
    {
        options.save_bitmap(format, bitmap, file, nullptr, false);
    }
    catch (...)
    {
        file.release();
        throw;
    }
    file.release();
    return {read_text(path), path};
}

struct ReadBack
{
    int pixel_format = -1;
    bool floating_point = false;
    Zelk::Graphics::BitmapRGBA_F32 bitmap;
};

ReadBack read_picture(const fs::path& path)
{
    ReadBack result;
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
    try
    {
        Zelk::Graphics::BitmapMetadata metadata(file, Zelk::Graphics::storage_any);
        result.pixel_format = metadata.get_pixel_format();
        result.floating_point = metadata.is_floating_point();
        Zelk::Graphics::load_bitmap(result.bitmap, file, false, Zelk::Graphics::storage_any);
    }
    catch (...)
    {
        file.release();
        throw;
    }
    file.release();
    return result;
}

void expect_same_picture(const Zelk::Graphics::BitmapRGBA_F32& bitmap, float tolerance, const std::string& name)
{
    ASSERT_EQ(bitmap.get_width(), width) << name;
    ASSERT_EQ(bitmap.get_height(), height) << name;
    const Zelk::Graphics::BitmapRGBA_F32 expected = test_picture();
    float worst = 0;
    for (int y = 0; y < height; ++y)
    {
        const auto* got =
            reinterpret_cast<const float*>(const_cast<Zelk::Graphics::BitmapRGBA_F32&>(bitmap).get_row_data(y));
        const auto* want =
            reinterpret_cast<const float*>(const_cast<Zelk::Graphics::BitmapRGBA_F32&>(expected).get_row_data(y));
        for (int i = 0; i < 3 * width; ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::fabs(got[i] - want[i]));
    }
    EXPECT_LE(worst, tolerance) << name;
}

int32_t little_i32(const std::string& bytes, std::size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The sampling factors of the first component of a baseline frame, or -1.
int jpeg_luma_sampling(const std::string& bytes)
{
    for (std::size_t at = 2; at + 4 < bytes.size();)
    {
        if (static_cast<uint8_t>(bytes[at]) != 0xFF)
            return -1;
        const auto marker = static_cast<uint8_t>(bytes[at + 1]);
        const std::size_t length = (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return static_cast<uint8_t>(bytes[at + 11]);
        at += 2 + length;
    }
    return -1;
}

TEST_F(FileFormatOptionsTest, PicturesCarryTheirFormatsOptions)
{
    using Zelk::Graphics::pixel_format_channel_size;
    using Zelk::Graphics::pixel_format_has_alpha;
    struct Case
    {
        std::string name;
        const wchar_t* format;
        std::function<void(FileFormatOptions&)> set;
        std::function<void(const Written&)> check;
        int channel_size;
        bool alpha;
        float tolerance;
    };
    const float byte = 0.5f / 255 + 1e-6f;
    std::vector<Case> cases;

    for (uint32_t depth : {1u, 2u})
        for (uint32_t transparency : {1u, 2u})
            cases.push_back({"PNG depth " + std::to_string(depth) + " transparency " + std::to_string(transparency),
                             L"PNG",
                             [=](FileFormatOptions& o) {
                                 o.get_png_options().bit_depth = depth;
                                 o.get_png_options().transparency = transparency;
                             },
                             [=](const Written& w) {
                                 EXPECT_EQ(static_cast<uint8_t>(w.bytes[24]), depth == 1 ? 8 : 16);
                                 EXPECT_EQ(static_cast<uint8_t>(w.bytes[25]), transparency == 2 ? 6 : 2);
                             },
                             depth == 1 ? 1 : 2, transparency == 2, depth == 1 ? byte : 1e-4f});

    for (bool full : {true, false})
        cases.push_back({std::string("JPEG full precision ") + (full ? "on" : "off"), L"JPG",
                         [=](FileFormatOptions& o) { o.get_jpeg_options().full_precision = full; },
                         [=](const Written& w) {
                             const int sampling = jpeg_luma_sampling(w.bytes);
                             EXPECT_EQ(sampling == 0x11, full) << sampling;
                         },
                         1, false, 0.15f});

    const Imf::Compression exr_compressions[] = {Imf::NO_COMPRESSION, Imf::RLE_COMPRESSION, Imf::ZIPS_COMPRESSION,
                                                 Imf::PIZ_COMPRESSION, Imf::PXR24_COMPRESSION};
    for (uint32_t compression = 0; compression < 5; ++compression)
    {
        const uint32_t depth = 1 + compression % 2;
        const uint32_t transparency = 1 + (compression / 2) % 2;
        const bool flip = compression >= 3;
        cases.push_back({"EXR compression " + std::to_string(compression), L"EXR",
                         [=](FileFormatOptions& o) {
                             o.get_exr_options().compression = compression;
                             o.get_exr_options().bit_depth = depth;
                             o.get_exr_options().transparency = transparency;
                             o.get_exr_options().flip_row_order = flip;
                         },
                         [=](const Written& w) {
                             Imf::InputFile file(w.path.c_str());
                             const Imf::Header& header = file.header();
                             EXPECT_EQ(header.compression(), exr_compressions[compression]);
                             EXPECT_EQ(header.lineOrder(), flip ? Imf::DECREASING_Y : Imf::INCREASING_Y);
                             const Imf::Channel* red = header.channels().findChannel("R");
                             ASSERT_NE(red, nullptr);
                             EXPECT_EQ(red->type, depth == 1 ? Imf::HALF : Imf::FLOAT);
                             EXPECT_EQ(header.channels().findChannel("A") != nullptr, transparency == 2);
                         },
                         depth == 1 ? 2 : 4, transparency == 2,
                         depth == 1 ? 1e-3f : (compression == 4 ? 1e-4f : 0.0f)});
    }

    for (uint32_t pixel_type = 2; pixel_type <= 5; ++pixel_type)
    {
        const uint32_t compression = pixel_type % 3;
        const uint32_t transparency = pixel_type % 2 == 0 ? 2 : 1;
        cases.push_back({"TIFF pixel type " + std::to_string(pixel_type), L"TIF",
                         [=](FileFormatOptions& o) {
                             o.get_tiff_options().pixel_type = pixel_type;
                             o.get_tiff_options().compression = compression;
                             o.get_tiff_options().transparency = transparency;
                         },
                         [=](const Written& w) {
                             TIFF* tiff = TIFFOpen(w.path.c_str(), "r");
                             ASSERT_NE(tiff, nullptr);
                             uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, scheme = 0;
                             TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
                             TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
                             TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &format);
                             TIFFGetField(tiff, TIFFTAG_COMPRESSION, &scheme);
                             TIFFClose(tiff);
                             const uint16_t expected_bits[] = {8, 16, 16, 32};
                             EXPECT_EQ(bits, expected_bits[pixel_type - 2]);
                             EXPECT_EQ(format, pixel_type >= 4 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
                             EXPECT_EQ(samples, transparency == 2 ? 4 : 3);
                             const bool deflate = scheme == COMPRESSION_ADOBE_DEFLATE || scheme == COMPRESSION_DEFLATE;
                             const bool expected = compression == 0   ? scheme == COMPRESSION_NONE
                                                   : compression == 1 ? scheme == COMPRESSION_LZW
                                                                      : deflate;
                             EXPECT_TRUE(expected) << scheme;
                         },
                         pixel_type == 2 ? 1 : (pixel_type == 5 ? 4 : 2), transparency == 2,
                         pixel_type == 2 ? byte : (pixel_type == 4 ? 1e-3f : 1e-4f)});
    }

    for (uint32_t pixel_format : {1u, 2u})
        for (bool flip : {false, true})
            for (bool header : {true, false})
            {
                if (!header && flip)
                    continue;
                cases.push_back({"BMP format " + std::to_string(pixel_format) + (flip ? " bottom-up" : "") +
                                     (header ? "" : " bare"),
                                 L"BMP",
                                 [=](FileFormatOptions& o) {
                                     o.get_bmp_options().pixel_format = pixel_format;
                                     o.get_bmp_options().flip_row_order = flip;
                                     o.get_bmp_options().write_file_header = header;
                                 },
                                 [=](const Written& w) {
                                     const std::size_t info = header ? 14 : 0;
                                     if (header)
                                     {
                                         EXPECT_EQ(w.bytes.substr(0, 2), "BM");
                                     }
                                     EXPECT_EQ(little_i32(w.bytes, info + 8), flip ? height : -height);
                                     EXPECT_EQ(static_cast<uint8_t>(w.bytes[info + 14]), pixel_format == 1 ? 24 : 32);
                                     BMPOptionsType sizes;
                                     sizes.pixel_format = pixel_format;
                                     sizes.write_file_header = header;
                                     Zelk::Graphics::BitmapRGBA_F32 bitmap = test_picture();
                                     EXPECT_EQ(sizes.get_file_size(bitmap), w.bytes.size());
                                     sizes.release();
                                 },
                                 // The fourth byte of a 32-bit BMP is padding, never alpha.
                                 1, false, byte});
            }

    for (uint32_t pixel_format : {1u, 2u, 3u})
        for (bool flip : {false, true})
            cases.push_back({"TGA format " + std::to_string(pixel_format) + (flip ? " bottom-up" : ""), L"TGA",
                             [=](FileFormatOptions& o) {
                                 o.get_tga_options().pixel_format = pixel_format;
                                 o.get_tga_options().flip_row_order = flip;
                             },
                             [=](const Written& w) {
                                 EXPECT_EQ(static_cast<uint8_t>(w.bytes[16]), pixel_format == 1 ? 24 : 32);
                                 const auto descriptor = static_cast<uint8_t>(w.bytes[17]);
                                 EXPECT_EQ(descriptor & 0x0F, pixel_format == 3 ? 8 : 0);
                                 EXPECT_EQ((descriptor & 0x20) != 0, !flip);
                             },
                             1, pixel_format == 3, byte});

    cases.push_back({"PFM", L"PFM", [](FileFormatOptions&) {},
                     [](const Written& w) {
                         EXPECT_EQ(w.bytes.substr(0, 3), "PF\n");
                         EXPECT_EQ(w.bytes.size() - w.bytes.rfind('\n') - 1, std::size_t(width * height * 12));
                     },
                     4, false, 0.0f});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileFormatOptions options;
        ReleaseGuard guard(options);
        c.set(options);
        const Written written = write_picture(options, c.format, m_folder / "picture");
        c.check(written);
        // The picture reads back in the written layout with its pixels in place.
        const ReadBack back = read_picture(written.path);
        ASSERT_GE(back.pixel_format, 0);
        EXPECT_EQ(pixel_format_channel_size(back.pixel_format), c.channel_size);
        if (c.format != std::wstring(L"TGA") || c.alpha)
        {
            EXPECT_EQ(pixel_format_has_alpha(back.pixel_format), c.alpha);
        }
        expect_same_picture(back.bitmap, c.tolerance, c.name);
        options.release();
    }
}

TEST_F(FileFormatOptionsTest, CompressionAndQualityChangeTheSize)
{
    // A noisy picture, so that compression and quality have something to work on.
    Zelk::Graphics::BitmapRGBA_F32 bitmap(64, 64);
    uint32_t seed = 12345;
    for (int y = 0; y < 64; ++y)
    {
        auto* row = reinterpret_cast<float*>(bitmap.get_row_data(y));
        for (int i = 0; i < 64 * 4; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            row[i] =
                (i % 4 == 3) ? 1.0f : static_cast<float>(((seed >> 8) & 0xFF) / 255.0 * 0.3 + (i / 4) / 64.0 * 0.7);
        }
    }
    const auto size_of = [&](const std::function<void(FileFormatOptions&)>& set, const wchar_t* format) {
        FileFormatOptions options;
        ReleaseGuard guard(options);
        set(options);
        Zelk::IO::File file((m_folder / "sized").wstring(), Zelk::IO::File::mode_create);
        options.save_bitmap(format, bitmap, file, nullptr, false);
        const uint64_t size = file.get_size();
        file.release();
        options.release();
        return size;
    };
    const auto png = [&](uint32_t compression) {
        return size_of([=](FileFormatOptions& o) { o.get_png_options().compression = compression; }, L"PNG");
    };
    EXPECT_GT(png(1), png(3));
    EXPECT_GE(png(2), png(3));
    const auto jpeg = [&](uint32_t quality) {
        return size_of([=](FileFormatOptions& o) { o.get_jpeg_options().quality = quality; }, L"JPG");
    };
    EXPECT_LT(jpeg(0), jpeg(50));
    EXPECT_LT(jpeg(50), jpeg(100));
    const auto tiff = [&](uint32_t compression) {
        return size_of([=](FileFormatOptions& o) { o.get_tiff_options().compression = compression; }, L"TIF");
    };
    EXPECT_GT(tiff(0), tiff(2));
    // The index form saves the same bytes as the name form.
    FileFormatOptions options;
    ReleaseGuard guard(options);
    Zelk::IO::File by_index((m_folder / "by_index").wstring(), Zelk::IO::File::mode_create);
    options.save_bitmap(1, bitmap, by_index, nullptr, false);
    by_index.release();
    EXPECT_EQ(fs::file_size(m_folder / "by_index"), png(3));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  Zelk::IO::File file((m_folder / "none").wstring(), Zelk::IO::File::mode_create);
                  try
                  {
                      options.save_bitmap(L"GIF", bitmap, file, nullptr, false);
                  }
                  catch (...)
                  {
                      file.release();
                      throw;
                  }
                  file.release();
              }),
              L"Unknown file saving format GIF.");
    options.release();
}

} // namespace
