#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
namespace Ser = PVNLib::Serialization;
using Zelk::Strings::format;

namespace
{

const std::vector<std::wstring>& short_names()
{
    static const std::vector<std::wstring> names = {L"PNG", L"JPG", L"EXR", L"PFM", L"BMP", L"TIF", L"TGA"};
    return names;
}

const Ser::DataParameter* find_value(const DataItem& item, const wchar_t* name)
{
    return item.has_item(name) ? &item.get_item(name).get_parameter(L"value") : nullptr;
}

// The value of a key that another key's value requires: the data item's not-found error when absent.
const Ser::DataParameter& required_value(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value");
}

[[noreturn]] void bad_bit_depth(uint32_t value)
{
    throw Zelk::ArgumentError(format(L"Unexpected BitDepth value %u.", value));
}

// Formats with two depths keep 1 for the lower and 2 for the higher one; "BitDepth" may be absent.
void read_two_depths(const DataItem& item, uint32_t lower, uint32_t higher, uint32_t& code)
{
    if (const auto* value = find_value(item, L"BitDepth"))
    {
        const uint32_t depth = value->get_unsigned();
        if (depth == lower)
            code = 1;
        else if (depth == higher)
            code = 2;
        else
            bad_bit_depth(depth);
    }
}

// Index of the upper-cased id among the names, or ArgumentError "Unexpected ImageCompression value %ls.".
uint32_t compression_code(const Ser::DataParameter& value, std::initializer_list<const wchar_t*> names,
                          uint32_t first_code)
{
    const std::wstring text = Zelk::Strings::to_upper(value.get_id());
    uint32_t code = first_code;
    for (const wchar_t* name : names)
    {
        if (text == name)
            return code;
        ++code;
    }
    throw Zelk::ArgumentError(format(L"Unexpected ImageCompression value %ls.", text.c_str()));
}

DataItem& put_group(DataItem& parent, const wchar_t* name)
{
    return parent.add_unique_item(name);
}

void put_unsigned(DataItem& parent, const wchar_t* name, uint32_t value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_UNSIGNED, L"value").set_unsigned(value);
}

void put_flag(DataItem& parent, const wchar_t* name, bool value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_BOOLEAN, L"value").set_boolean(value);
}

void put_id(DataItem& parent, const wchar_t* name, const wchar_t* value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_ID, L"value").set_id(value);
}

void add_value(Schema& parent, const wchar_t* name, uint32_t mode, void (*declare)(Schema&))
{
    Schema child(name, mode);
    declare(child);
    parent.add_item(std::move(child));
}

const Schema& get_file_schema()
{
    static const Schema schema = [] {
        Schema root(L"FileFormats", Ser::ITEM_REQUIRED_UNIQUE);
        FileFormatOptions::build_schema(root);
        return root;
    }();
    return schema;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BitmapFormatOptions

BitmapFormatOptions::BitmapFormatOptions(const BitmapFormatOptions& other)
    : Zelk::Object(other), m_handler(other.m_handler ? other.m_handler->clone() : nullptr)
{
}

BitmapFormatOptions& BitmapFormatOptions::operator=(const BitmapFormatOptions& other)
{
    if (this != &other)
    {
        m_handler.reset(other.m_handler ? other.m_handler->clone() : nullptr);
        m_handler_disabled = false;
    }
    return *this;
}

BitmapFormatOptions::~BitmapFormatOptions()
{
    prepare_destruction();
}

void BitmapFormatOptions::release()
{
    m_handler.reset();
    Zelk::Object::release();
}

void BitmapFormatOptions::dispose()
{
    m_handler.reset();
}

void BitmapFormatOptions::set_request_changes_handler(Zelk::Events::BaseEventInvokeAdapter* handler)
{
    m_handler.reset(handler);
}

bool BitmapFormatOptions::request_changes()
{
    if (!m_handler)
        return true;
    if (m_handler_disabled)
        return false;
    RequestChangesEventArgs arguments(*this);
    m_handler->invoke(arguments);
    return arguments.accepted;
}

// ---------------------------------------------------------------------------------------------
// The seven formats

BMPOptionsType::~BMPOptionsType()
{
    prepare_destruction();
}

void BMPOptionsType::read(const DataItem& item)
{
    if (const auto* value = find_value(item, L"FlipRowOrder"))
        flip_row_order = value->get_boolean();
    read_two_depths(item, 24, 32, pixel_format);
}

void BMPOptionsType::write(DataItem& parent) const
{
    DataItem& item = put_group(parent, L"BMP");
    put_unsigned(item, L"BitDepth", pixel_format == 1 ? 24 : 32);
    put_flag(item, L"FlipRowOrder", flip_row_order);
}

void BMPOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                 const Zelk::Graphics::ImageMetaDataPtr&, bool) const
{
    Zelk::Graphics::write_bmp(bitmap, stream, static_cast<int>(pixel_format), flip_row_order, write_file_header);
}

uint64_t BMPOptionsType::get_file_size(Zelk::Graphics::BitmapBase& bitmap) const
{
    return Zelk::Graphics::get_bmp_size(bitmap, static_cast<int>(pixel_format), write_file_header);
}

JPEGOptionsType::~JPEGOptionsType()
{
    prepare_destruction();
}

void JPEGOptionsType::read(const DataItem& item)
{
    if (const auto* value = find_value(item, L"FullPrecision"))
        full_precision = value->get_boolean();
    if (const auto* value = find_value(item, L"Quality"))
    {
        if (value->get_unsigned() > 100)
            throw Zelk::ArgumentError(format(L"Unexpected Quality value %u.", value->get_unsigned()));
        quality = value->get_unsigned();
    }
}

void JPEGOptionsType::write(DataItem& parent) const
{
    DataItem& item = put_group(parent, L"JPG");
    put_unsigned(item, L"Quality", quality);
    put_flag(item, L"FullPrecision", full_precision);
}

void JPEGOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                  const Zelk::Graphics::ImageMetaDataPtr& metadata, bool) const
{
    Zelk::Graphics::write_jpeg(bitmap, stream, metadata, static_cast<int>(quality), full_precision);
}

TIFFOptionsType::~TIFFOptionsType()
{
    prepare_destruction();
}

void TIFFOptionsType::read(const DataItem& item)
{
    if (const auto* value = find_value(item, L"BitDepth"))
    {
        const uint32_t depth = value->get_unsigned();
        if (depth == 8)
            pixel_type = 2;
        else if (depth == 16)
            pixel_type = required_value(item, L"FloatFormat").get_boolean() ? 4 : 3;
        else if (depth == 32)
            pixel_type = 5;
        else
            bad_bit_depth(depth);
    }
    if (const auto* value = find_value(item, L"ImageCompression"))
        compression = compression_code(*value, {L"NONE", L"LZW", L"DEFLATE"}, 0);
    if (const auto* value = find_value(item, L"IncludeTransparency"))
        transparency = value->get_boolean() ? 2 : 1;
}

void TIFFOptionsType::write(DataItem& parent) const
{
    static const wchar_t* const compressions[] = {L"NONE", L"LZW", L"DEFLATE"};
    DataItem& item = put_group(parent, L"TIF");
    put_unsigned(item, L"BitDepth", pixel_type == 2 ? 8 : pixel_type == 5 ? 32 : 16);
    put_flag(item, L"FloatFormat", pixel_type == 4 || pixel_type == 5);
    put_flag(item, L"IncludeTransparency", transparency == 2);
    put_id(item, L"ImageCompression", compressions[std::min<uint32_t>(compression, 2)]);
}

void TIFFOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                  const Zelk::Graphics::ImageMetaDataPtr&, bool gamma_correction) const
{
    Zelk::Graphics::write_tiff(bitmap, stream, gamma_correction, static_cast<int>(transparency),
                               static_cast<int>(pixel_type), static_cast<int>(compression));
}

TGAOptionsType::~TGAOptionsType()
{
    prepare_destruction();
}

void TGAOptionsType::read(const DataItem& item)
{
    if (const auto* value = find_value(item, L"FlipRowOrder"))
        flip_row_order = value->get_boolean();
    if (const auto* value = find_value(item, L"BitDepth"))
    {
        const uint32_t depth = value->get_unsigned();
        if (depth == 24)
            pixel_format = 1;
        else if (depth == 32)
            pixel_format = required_value(item, L"IncludeTransparency").get_boolean() ? 3 : 2;
        else
            bad_bit_depth(depth);
    }
}

void TGAOptionsType::write(DataItem& parent) const
{
    DataItem& item = put_group(parent, L"TGA");
    put_unsigned(item, L"BitDepth", pixel_format == 1 ? 24 : 32);
    put_flag(item, L"IncludeTransparency", pixel_format == 3);
    put_flag(item, L"FlipRowOrder", flip_row_order);
}

void TGAOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                 const Zelk::Graphics::ImageMetaDataPtr&, bool) const
{
    Zelk::Graphics::write_tga(bitmap, stream, static_cast<int>(pixel_format), flip_row_order);
}

PNGOptionsType::~PNGOptionsType()
{
    prepare_destruction();
}

void PNGOptionsType::read(const DataItem& item)
{
    read_two_depths(item, 8, 16, bit_depth);
    if (const auto* value = find_value(item, L"ImageCompression"))
        compression = compression_code(*value, {L"NONE", L"FAST", L"BEST"}, 1);
    if (const auto* value = find_value(item, L"IncludeTransparency"))
        transparency = value->get_boolean() ? 2 : 1;
}

void PNGOptionsType::write(DataItem& parent) const
{
    static const wchar_t* const compressions[] = {L"NONE", L"FAST", L"BEST"};
    DataItem& item = put_group(parent, L"PNG");
    put_unsigned(item, L"BitDepth", bit_depth == 2 ? 16 : 8);
    put_flag(item, L"IncludeTransparency", transparency == 2);
    put_id(item, L"ImageCompression", compressions[std::clamp<uint32_t>(compression, 1, 3) - 1]);
}

void PNGOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                 const Zelk::Graphics::ImageMetaDataPtr&, bool) const
{
    Zelk::Graphics::write_png(bitmap, stream, static_cast<int>(transparency), static_cast<int>(bit_depth),
                              static_cast<int>(compression));
}

EXROptionsType::~EXROptionsType()
{
    prepare_destruction();
}

void EXROptionsType::read(const DataItem& item)
{
    read_two_depths(item, 16, 32, bit_depth);
    if (const auto* value = find_value(item, L"ImageCompression"))
        compression = compression_code(*value, {L"NONE", L"RLE", L"ZIP", L"PIZ", L"PXR24"}, 0);
    if (const auto* value = find_value(item, L"IncludeTransparency"))
        transparency = value->get_boolean() ? 2 : 1;
    if (const auto* value = find_value(item, L"FlipRowOrder"))
        flip_row_order = value->get_boolean();
}

void EXROptionsType::write(DataItem& parent) const
{
    static const wchar_t* const compressions[] = {L"NONE", L"RLE", L"ZIP", L"PIZ", L"PXR24"};
    DataItem& item = put_group(parent, L"EXR");
    put_unsigned(item, L"BitDepth", bit_depth == 1 ? 16 : 32);
    put_flag(item, L"IncludeTransparency", transparency == 2);
    put_id(item, L"ImageCompression", compressions[std::min<uint32_t>(compression, 4)]);
    put_flag(item, L"FlipRowOrder", flip_row_order);
}

void EXROptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                 const Zelk::Graphics::ImageMetaDataPtr&, bool gamma_correction) const
{
    Zelk::Graphics::write_openexr(bitmap, stream, gamma_correction, static_cast<int>(transparency),
                                  static_cast<int>(bit_depth), static_cast<int>(compression), flip_row_order);
}

PFMOptionsType::~PFMOptionsType()
{
    prepare_destruction();
}

void PFMOptionsType::save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                 const Zelk::Graphics::ImageMetaDataPtr&, bool gamma_correction) const
{
    Zelk::Graphics::write_pfm(bitmap, stream, gamma_correction);
}

// ---------------------------------------------------------------------------------------------
// FileFormatOptions

FileFormatOptions::FileFormatOptions()
{
    rebuild_map();
}

FileFormatOptions::FileFormatOptions(const FileFormatOptions& other)
    : Zelk::Object(other), m_file_name(other.m_file_name), m_bmp(other.m_bmp), m_jpeg(other.m_jpeg),
      m_tiff(other.m_tiff), m_tga(other.m_tga), m_png(other.m_png), m_exr(other.m_exr), m_pfm(other.m_pfm),
      m_default_format(other.m_default_format)
{
    rebuild_map();
}

FileFormatOptions& FileFormatOptions::operator=(const FileFormatOptions& other)
{
    if (this != &other)
    {
        m_file_name = other.m_file_name;
        m_bmp = other.m_bmp;
        m_jpeg = other.m_jpeg;
        m_tiff = other.m_tiff;
        m_tga = other.m_tga;
        m_png = other.m_png;
        m_exr = other.m_exr;
        m_pfm = other.m_pfm;
        m_default_format = other.m_default_format;
        rebuild_map();
    }
    return *this;
}

FileFormatOptions::~FileFormatOptions()
{
    prepare_destruction();
}

void FileFormatOptions::rebuild_map()
{
    m_format_map = {{L"PNG", &m_png}, {L"JPG", &m_jpeg}, {L"EXR", &m_exr}, {L"PFM", &m_pfm},
                    {L"BMP", &m_bmp}, {L"TIF", &m_tiff}, {L"TGA", &m_tga}};
}

void FileFormatOptions::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { save(); });
    for (BitmapFormatOptions* options :
         {static_cast<BitmapFormatOptions*>(&m_bmp), static_cast<BitmapFormatOptions*>(&m_jpeg),
          static_cast<BitmapFormatOptions*>(&m_tiff), static_cast<BitmapFormatOptions*>(&m_tga),
          static_cast<BitmapFormatOptions*>(&m_png), static_cast<BitmapFormatOptions*>(&m_exr),
          static_cast<BitmapFormatOptions*>(&m_pfm)})
        deferred.run([&] { options->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FileFormatOptions::set_file_name(const std::wstring& path)
{
    if (!m_file_name.empty())
        throw Zelk::ArgumentError(format(L"File name already assigned to options %p.", static_cast<const void*>(this)));
    m_file_name = path;
    try
    {
        if (Zelk::IO::file_exists(path))
        {
            PVNLib::Serialization::XMLSerializer serializer(get_file_schema());
            std::unique_ptr<DataItem> root;
            {
                Zelk::IO::File file(path, Zelk::IO::File::mode_read);
                Zelk::IO::StreamCloser closer(file);
                root = serializer.read(file, false);
                closer.close();
            }
            read(*root);
        }
    }
    catch (...)
    {
        // The unreadable file is kept beside the new one and replaced by the defaults; the reading error is the
        // one the caller sees, also when the replacement cannot be written.
        try
        {
            if (Zelk::IO::file_exists(path))
                Zelk::IO::keep_unreadable_file(path, L".bad");
            save();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"[FileFormatOptions] " + error.get_message() + L"\n");
        }
        throw;
    }
}

void FileFormatOptions::save()
{
    if (m_file_name.empty())
        return;
    DataItem root(L"FileFormats");
    root.add_unique_item(L"DefaultFormat").add_parameter(Ser::TYPE_ID, L"value").set_id(m_default_format);
    m_bmp.write(root);
    m_jpeg.write(root);
    m_tiff.write(root);
    m_tga.write(root);
    m_png.write(root);
    m_exr.write(root);
    root.add_unique_item(L"PFM");
    PVNLib::Serialization::XMLSerializer serializer(get_file_schema());
    serializer.write_file(m_file_name, root);
}

std::wstring FileFormatOptions::get_default_format(bool lower) const
{
    return lower ? Zelk::Strings::to_lower(m_default_format) : m_default_format;
}

void FileFormatOptions::set_default_format(const std::wstring& name)
{
    if (name != m_default_format)
        m_default_format = name;
}

void FileFormatOptions::set_default_format(int32_t index)
{
    set_default_format(get_format_name(index));
}

BitmapFormatOptions& FileFormatOptions::get_default_format_options()
{
    return get_options_by_index(get_format_index(m_default_format));
}

const std::wstring& FileFormatOptions::get_format_name(int32_t index)
{
    if (index < 1 || index > 7)
        throw Zelk::ArgumentError(format(L"Unknown file saving format index %i.", index));
    return short_names()[static_cast<std::size_t>(index - 1)];
}

int32_t FileFormatOptions::get_format_index(const std::wstring& name)
{
    const auto& names = short_names();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        throw Zelk::ArgumentError(format(L"Unknown file saving format index %ls.", name.c_str()));
    return static_cast<int32_t>(found - names.begin()) + 1;
}

bool FileFormatOptions::is_known_format(const std::wstring& name)
{
    const auto& names = short_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void FileFormatOptions::get_format_names(std::vector<std::wstring>& names, bool lower)
{
    for (const std::wstring& name : short_names())
        names.push_back(lower ? Zelk::Strings::to_lower(name) : name);
}

const std::vector<std::wstring>& FileFormatOptions::get_long_formats_list()
{
    static const std::vector<std::wstring> names = {L"PNG", L"JPEG", L"OpenEXR", L"PFM", L"BMP", L"TIFF", L"TGA"};
    return names;
}

bool FileFormatOptions::is_known_long_format(const std::wstring& name)
{
    const auto& names = get_long_formats_list();
    return std::find(names.begin(), names.end(), name) != names.end();
}

int32_t FileFormatOptions::get_long_format_index(const std::wstring& name)
{
    const auto& names = get_long_formats_list();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        throw Zelk::ArgumentError(format(L"Unknown file saving format index %ls.", name.c_str()));
    return static_cast<int32_t>(found - names.begin()) + 1;
}

const std::wstring& FileFormatOptions::get_file_dialog_filter()
{
    static const std::wstring filter =
        L"PNG|.png|JPEG|.jpg;.jpeg;.jpe|OpenEXR|.exr|PFM|.pfm|BMP|.bmp;.dib|TIFF|.tif;.tiff|TGA|.tga";
    return filter;
}

BitmapFormatOptions& FileFormatOptions::find_options(const std::wstring& name) const
{
    const auto found = m_format_map.find(name);
    if (found == m_format_map.end())
        throw Zelk::ArgumentError(format(L"Unknown file saving format %ls.", name.c_str()));
    return *found->second;
}

BitmapFormatOptions& FileFormatOptions::get_options_by_index(int32_t index) const
{
    return find_options(get_format_name(index));
}

void FileFormatOptions::save_bitmap(const std::wstring& name, Zelk::Graphics::BitmapBase& bitmap,
                                    Zelk::IO::Stream& stream, const Zelk::Graphics::ImageMetaDataPtr& metadata,
                                    bool gamma_correction) const
{
    find_options(name).save_bitmap(bitmap, stream, metadata, gamma_correction);
}

void FileFormatOptions::save_bitmap(int32_t index, Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                                    const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const
{
    save_bitmap(get_format_name(index), bitmap, stream, metadata, gamma_correction);
}

bool FileFormatOptions::request_changes(const std::wstring& name)
{
    return find_options(name).request_changes();
}

bool FileFormatOptions::request_changes(int32_t index)
{
    return request_changes(get_format_name(index));
}

bool FileFormatOptions::is_high_bit_depth(const std::wstring& name) const
{
    return find_options(name).is_high_bit_depth();
}

bool FileFormatOptions::is_high_bit_depth(int32_t index) const
{
    return is_high_bit_depth(get_format_name(index));
}

BitmapFormatOptions* FileFormatOptions::clone_format_options(const std::wstring& name) const
{
    return get_options_by_index(get_format_index(Zelk::Strings::to_upper(name))).clone();
}

BitmapFormatOptions* FileFormatOptions::create_default_format_options(const std::wstring& name)
{
    switch (get_format_index(Zelk::Strings::to_upper(name)))
    {
    case 1:
        return new PNGOptionsType();
    case 2:
        return new JPEGOptionsType();
    case 3:
        return new EXROptionsType();
    case 4:
        return new PFMOptionsType();
    case 5:
        return new BMPOptionsType();
    case 6:
        return new TIFFOptionsType();
    default:
        return new TGAOptionsType();
    }
}

void FileFormatOptions::build_schema(Schema& schema_item)
{
    using namespace PVNLib::Utils;
    const uint32_t mode = Ser::ITEM_REQUIRED_UNIQUE;
    add_value(schema_item, L"DefaultFormat", mode, create_id_value_schema);
    Schema& bmp = schema_item.add_item(Schema(L"BMP", mode));
    add_value(bmp, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(bmp, L"FlipRowOrder", mode, create_bool_value_schema);
    Schema& jpg = schema_item.add_item(Schema(L"JPG", mode));
    add_value(jpg, L"Quality", mode, create_unsigned_value_schema);
    add_value(jpg, L"FullPrecision", mode, create_bool_value_schema);
    Schema& tif = schema_item.add_item(Schema(L"TIF", mode));
    add_value(tif, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(tif, L"FloatFormat", mode, create_bool_value_schema);
    add_value(tif, L"IncludeTransparency", mode, create_bool_value_schema);
    add_value(tif, L"ImageCompression", mode, create_id_value_schema);
    Schema& tga = schema_item.add_item(Schema(L"TGA", mode));
    add_value(tga, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(tga, L"IncludeTransparency", mode, create_bool_value_schema);
    add_value(tga, L"FlipRowOrder", mode, create_bool_value_schema);
    Schema& png = schema_item.add_item(Schema(L"PNG", mode));
    add_value(png, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(png, L"IncludeTransparency", mode, create_bool_value_schema);
    add_value(png, L"ImageCompression", mode, create_id_value_schema);
    Schema& exr = schema_item.add_item(Schema(L"EXR", mode));
    add_value(exr, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(exr, L"IncludeTransparency", mode, create_bool_value_schema);
    add_value(exr, L"ImageCompression", mode, create_id_value_schema);
    add_value(exr, L"FlipRowOrder", mode, create_bool_value_schema);
    schema_item.add_item(Schema(L"PFM", mode));
}

void FileFormatOptions::read(const DataItem& item)
{
    if (const auto* value = find_value(item, L"DefaultFormat"))
    {
        const std::wstring name = Zelk::Strings::to_upper(value->get_id());
        if (!is_known_format(name))
            throw Zelk::ArgumentError(format(L"Unexpected DefaultFormat value %ls.", name.c_str()));
        m_default_format = name;
    }
    const std::pair<const wchar_t*, BitmapFormatOptions*> formats[] = {
        {L"BMP", &m_bmp}, {L"JPG", &m_jpeg}, {L"TIF", &m_tiff}, {L"TGA", &m_tga}, {L"PNG", &m_png}, {L"EXR", &m_exr}};
    for (const auto& [name, options] : formats)
        if (item.has_item(name))
            options->read(item.get_item(name));
}

void FileFormatOptions::declare_option_items(Schema& schema_item)
{
    using namespace PVNLib::Utils;
    const uint32_t mode = Ser::ITEM_UNIQUE;
    add_value(schema_item, L"BitDepth", mode, create_unsigned_value_schema);
    add_value(schema_item, L"IncludeTransparency", mode, create_bool_value_schema);
    add_value(schema_item, L"ImageCompression", mode, create_id_value_schema);
    add_value(schema_item, L"FlipRowOrder", mode, create_bool_value_schema);
    add_value(schema_item, L"FloatFormat", mode, create_bool_value_schema);
    add_value(schema_item, L"Quality", mode, create_unsigned_value_schema);
    add_value(schema_item, L"FullPrecision", mode, create_bool_value_schema);
}

} // namespace PVNCommon
