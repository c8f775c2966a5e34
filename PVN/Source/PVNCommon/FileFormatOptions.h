// The options with which images are saved in each of the seven file formats, the default format, the
// settings file "FileFormatOptions.xml" and the hand-over of a bitmap to the framework's image writers.
#pragma once

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/ImageFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
} // namespace PVNLib::Serialization

namespace Zelk::IO
{
class Stream;
}

namespace PVNCommon
{

class BitmapFormatOptions : public Zelk::Object
{
public:
    struct RequestChangesEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
        static constexpr bool answers_raiser = true;
        explicit RequestChangesEventArgs(BitmapFormatOptions& options) : options(options) {}
        BitmapFormatOptions& options;
        bool accepted = false;
    };

    BitmapFormatOptions() = default;
    BitmapFormatOptions(const BitmapFormatOptions& other);
    BitmapFormatOptions& operator=(const BitmapFormatOptions& other);
    ~BitmapFormatOptions() override;

    void release() override;
    void dispose() override;

    // Applies the option items present among the unique children of the item.
    virtual void read(const PVNLib::Serialization::DataItem& item) = 0;
    // Adds an item named by the format's short name holding the option items.
    virtual void write(PVNLib::Serialization::DataItem& parent) const = 0;
    virtual void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                             const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const = 0;
    virtual bool is_high_bit_depth() const { return false; }
    virtual bool supports_alpha() const { return false; }
    virtual bool supports_hdr() const { return false; }
    virtual BitmapFormatOptions* clone() const = 0;

    // Takes ownership; replaces and deletes the previous handler.
    void set_request_changes_handler(Zelk::Events::BaseEventInvokeAdapter* handler);
    // Hands the current handler over (none afterwards), so that a window can put it back later.
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> take_request_changes_handler()
    {
        return std::move(m_handler);
    }
    bool has_request_changes_handler() const { return m_handler != nullptr; }
    void set_handler_disabled(bool disabled) { m_handler_disabled = disabled; }
    bool request_changes();

private:
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_handler;
    bool m_handler_disabled = false;
};

class BMPOptionsType : public BitmapFormatOptions
{
public:
    ~BMPOptionsType() override;
    uint32_t pixel_format = 2;
    bool flip_row_order = false;
    bool write_file_header = true;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool supports_alpha() const override { return pixel_format == 2; }
    BMPOptionsType* clone() const override { return new BMPOptionsType(*this); }
    uint64_t get_file_size(Zelk::Graphics::BitmapBase& bitmap) const;
};

class JPEGOptionsType : public BitmapFormatOptions
{
public:
    ~JPEGOptionsType() override;
    uint32_t quality = 98;
    bool full_precision = true;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    JPEGOptionsType* clone() const override { return new JPEGOptionsType(*this); }
};

class TIFFOptionsType : public BitmapFormatOptions
{
public:
    ~TIFFOptionsType() override;
    uint32_t transparency = 2;
    uint32_t pixel_type = 2;
    uint32_t compression = 1;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool is_high_bit_depth() const override { return pixel_type != 2; }
    bool supports_alpha() const override { return transparency == 2; }
    TIFFOptionsType* clone() const override { return new TIFFOptionsType(*this); }
};

class TGAOptionsType : public BitmapFormatOptions
{
public:
    ~TGAOptionsType() override;
    uint32_t pixel_format = 3;
    bool flip_row_order = false;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool supports_alpha() const override { return pixel_format == 3; }
    TGAOptionsType* clone() const override { return new TGAOptionsType(*this); }
};

class PNGOptionsType : public BitmapFormatOptions
{
public:
    ~PNGOptionsType() override;
    uint32_t transparency = 2;
    uint32_t bit_depth = 1;
    uint32_t compression = 3;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool is_high_bit_depth() const override { return bit_depth == 2; }
    bool supports_alpha() const override { return transparency == 2; }
    PNGOptionsType* clone() const override { return new PNGOptionsType(*this); }
};

class EXROptionsType : public BitmapFormatOptions
{
public:
    ~EXROptionsType() override;
    uint32_t transparency = 2;
    uint32_t bit_depth = 2;
    uint32_t compression = 3;
    bool flip_row_order = false;

    void read(const PVNLib::Serialization::DataItem& item) override;
    void write(PVNLib::Serialization::DataItem& parent) const override;
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool is_high_bit_depth() const override { return true; }
    bool supports_alpha() const override { return transparency == 2; }
    bool supports_hdr() const override { return true; }
    EXROptionsType* clone() const override { return new EXROptionsType(*this); }
};

class PFMOptionsType : public BitmapFormatOptions
{
public:
    ~PFMOptionsType() override;
    void read(const PVNLib::Serialization::DataItem& item) override {}
    void write(PVNLib::Serialization::DataItem& parent) const override {}
    void save_bitmap(Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const override;
    bool is_high_bit_depth() const override { return true; }
    bool supports_hdr() const override { return true; }
    PFMOptionsType* clone() const override { return new PFMOptionsType(*this); }
};

class FileFormatOptions : public Zelk::Object
{
public:
    FileFormatOptions();
    FileFormatOptions(const FileFormatOptions& other);
    FileFormatOptions& operator=(const FileFormatOptions& other);
    ~FileFormatOptions() override;

    // Saves (when bound to a file) and releases the seven options objects.
    void release() override;
    void dispose() override {}

    // ArgumentError "File name already assigned to options %p." on a second call.
    void set_file_name(const std::wstring& path);
    const std::wstring& get_file_name() const { return m_file_name; }
    void save();

    std::wstring get_default_format(bool lower = false) const;
    void set_default_format(const std::wstring& name);
    void set_default_format(int32_t index);
    BitmapFormatOptions& get_default_format_options();

    static const std::wstring& get_format_name(int32_t index);
    static int32_t get_format_index(const std::wstring& name);
    static bool is_known_format(const std::wstring& name);
    static void get_format_names(std::vector<std::wstring>& names, bool lower = false);
    static const std::vector<std::wstring>& get_long_formats_list();
    static bool is_known_long_format(const std::wstring& name);
    static int32_t get_long_format_index(const std::wstring& name);
    static const std::wstring& get_file_dialog_filter();

    BMPOptionsType& get_bmp_options() { return m_bmp; }
    const BMPOptionsType& get_bmp_options() const { return m_bmp; }
    JPEGOptionsType& get_jpeg_options() { return m_jpeg; }
    const JPEGOptionsType& get_jpeg_options() const { return m_jpeg; }
    TIFFOptionsType& get_tiff_options() { return m_tiff; }
    const TIFFOptionsType& get_tiff_options() const { return m_tiff; }
    TGAOptionsType& get_tga_options() { return m_tga; }
    const TGAOptionsType& get_tga_options() const { return m_tga; }
    PNGOptionsType& get_png_options() { return m_png; }
    const PNGOptionsType& get_png_options() const { return m_png; }
    EXROptionsType& get_exr_options() { return m_exr; }
    const EXROptionsType& get_exr_options() const { return m_exr; }

    void save_bitmap(const std::wstring& format, Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const;
    void save_bitmap(int32_t format, Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream,
                     const Zelk::Graphics::ImageMetaDataPtr& metadata, bool gamma_correction) const;
    bool request_changes(const std::wstring& format);
    bool request_changes(int32_t format);
    bool is_high_bit_depth(const std::wstring& format) const;
    bool is_high_bit_depth(int32_t format) const;

    // New objects owned by the caller, who releases them before deleting them.
    BitmapFormatOptions* clone_format_options(const std::wstring& name) const;
    static BitmapFormatOptions* create_default_format_options(const std::wstring& name);

    // The settings content (DefaultFormat and the per-format items) below a schema item.
    static void build_schema(PVNLib::Serialization::Schema& schema_item);
    void read(const PVNLib::Serialization::DataItem& item);
    // The per-task option items below a schema item.
    static void declare_option_items(PVNLib::Serialization::Schema& schema_item);

private:
    void rebuild_map();
    BitmapFormatOptions& find_options(const std::wstring& name) const;
    BitmapFormatOptions& get_options_by_index(int32_t index) const;

    std::wstring m_file_name;
    BMPOptionsType m_bmp;
    JPEGOptionsType m_jpeg;
    TIFFOptionsType m_tiff;
    TGAOptionsType m_tga;
    PNGOptionsType m_png;
    EXROptionsType m_exr;
    PFMOptionsType m_pfm;
    std::wstring m_default_format = L"PNG";
    std::map<std::wstring, BitmapFormatOptions*> m_format_map;
};

} // namespace PVNCommon
