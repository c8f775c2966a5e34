// The abstract bitmap with its row interface and shared copy checks, and the
// typed in-memory bitmaps over the pixel types of Pixel.h.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Pixel.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace Zelk::IO
{
class Stream;
}

namespace Zelk::Graphics
{

// A pixel format outside 0..26: "Invalid bitmap pixel format %i."
ZELK_DECLARE_EXCEPTION(InvalidBitmapPixelFormat, ArgumentError);
// A width or height outside 1..65536: "Invalid bitmap dimensions %ix%i."
ZELK_DECLARE_EXCEPTION(InvalidBitmapDimensions, ArgumentError);
// Rectangle, size and scanline checks of copies between bitmaps.
ZELK_DECLARE_EXCEPTION(InvalidBlitParameters, ArgumentError);

class IImageMetaData;

// Every picture of the system: a size and a row interface that converts rows
// from and to any pixel format.
class BitmapBase : public virtual Zelk::Features::NonAssignable
{
public:
    static constexpr int max_dimension = 65536;

    virtual ~BitmapBase() = default;

    // Channel format (0..5), bytes per channel and alpha of the own pixel format.
    virtual int get_channel_format() const = 0;
    virtual int get_channel_size() const = 0;
    virtual bool has_alpha() const = 0;
    // Whether the own layout is that pixel format; raises for a number outside 0..26.
    virtual bool has_pixel_format(int pixel_format) const = 0;
    // Prepares the bitmap for a picture of that size whose rows will arrive in
    // that pixel format; floating_point tells that the source samples are reals.
    virtual void reset(int width, int height, int pixel_format, bool floating_point) = 0;
    // Converts one row of width pixels from the buffer into the bitmap's row.
    virtual void fetch_scanline(const void* buffer, int pixel_format, int row, bool hdr) = 0;
    // Converts the bitmap's row into width pixels of the wanted format at the buffer.
    virtual void store_scanline(void* buffer, int pixel_format, int row, bool hdr) = 0;

    int get_width() const { return m_width; }
    int get_height() const { return m_height; }

    // Stores both when each lies in 1..max_dimension, else raises
    // InvalidBitmapDimensions and keeps the old size.
    void set_dimensions(int width, int height);

    // Checks of copies into this bitmap. Those answering bool answer false for
    // an empty rectangle, in which case nothing is to be copied.
    bool check_fetch_target(const IntRect& target) const;
    void check_fetch_not_self(const BitmapBase& source) const;
    void check_fetch(const BitmapBase& source) const;
    bool check_fetch_region_at_origin(const BitmapBase& source, const IntRect& target) const;
    bool check_fetch_region(const BitmapBase& source, const IntRect& target, int source_x, int source_y) const;
    [[noreturn]] void raise_invalid_scanline(int row) const;

protected:
    BitmapBase() = default;
    BitmapBase(const BitmapBase&) = default;

    // Raises InvalidBitmapDimensions unless both lie in 1..max_dimension.
    static void check_dimensions(int width, int height);
    // Bytes of width × height pixels of pixel_size bytes, in 64-bit arithmetic;
    // raises InvalidBitmapDimensions for invalid sizes or a size beyond the
    // address space.
    static std::size_t get_storage_size(int width, int height, int pixel_size);

private:
    int m_width = 0;
    int m_height = 0;
};

// Defined with the picture file readers (ImageFile.cpp).
std::shared_ptr<IImageMetaData> load_bitmap(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int storage_format,
                                            bool metadata_only, bool* hdr_applied);

// The path of the double-resolution ("@2x") variant of a picture when scale is
// 2 and that file exists; otherwise scale becomes 1 and the path is returned.
std::wstring get_scaled_image_path(const std::wstring& path, int& scale);

// In-memory bitmap of one pixel type; its pixel format number is
// PixelType::pixel_format.
template <class PixelType>
class Bitmap : public BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    using pixel_type = PixelType;
    static constexpr int pixel_format = PixelType::pixel_format;
    static constexpr int pixel_size = static_cast<int>(sizeof(PixelType));
    static_assert(pixel_format >= 0, "the pixel type has no pixel format number");

    Bitmap() = default;

    // Owned rows of width × height pixels, contents undefined.
    Bitmap(int width, int height) { reset(width, height, pixel_format, false); }

    // Rows lying over memory the caller owns, pitch bytes apart.
    Bitmap(int width, int height, void* data, int pitch)
    {
        set_dimensions(width, height);
        m_data = static_cast<uint8_t*>(data);
        m_pitch = pitch;
    }

    // Loads a picture from the stream (storage format as for load_bitmap).
    Bitmap(Zelk::IO::Stream& stream, int display_scale, int storage_format) : m_display_scale(display_scale)
    {
        try
        {
            load_bitmap(*this, stream, false, storage_format, false, nullptr);
        }
        catch (...)
        {
            free_data();
            throw;
        }
    }

    // A converted copy of another typed bitmap (or a plain copy of one of this type).
    template <class OtherPixel>
    explicit Bitmap(const Bitmap<OtherPixel>& source)
    {
        copy_from(source);
    }

    Bitmap(const Bitmap& source) : Zelk::Features::NonAssignable(), BitmapBase() { copy_from(source); }

    ~Bitmap() override { free_data(); }

    int get_channel_format() const override { return PixelType::channel_format; }
    int get_channel_size() const override { return static_cast<int>(sizeof(typename PixelType::channel_type)); }
    bool has_alpha() const override { return PixelType::has_alpha; }

    bool has_pixel_format(int format) const override
    {
        if (!is_valid_pixel_format(format))
            raise_invalid_pixel_format(format);
        return format == pixel_format;
    }

    // Owned rows for the new size; nothing happens when the size is unchanged.
    // The rows keep their own layout whatever the format and flag say.
    void reset(int width, int height, int /*pixel_format*/, bool /*floating_point*/) override
    {
        if (width == get_width() && height == get_height())
            return;
        const std::size_t bytes = get_storage_size(width, height, pixel_size);
        auto* fresh = static_cast<uint8_t*>(::operator new(bytes));
        free_data();
        set_dimensions(width, height);
        m_data = fresh;
        m_pitch = width * pixel_size;
        m_owns_data = true;
    }

    void fetch_scanline(const void* buffer, int format, int row, bool /*hdr*/) override
    {
        if (row < 0 || row >= get_height())
            raise_invalid_scanline(row);
        row_converter_from<pixel_format>(format)(buffer, get_row_data(row), get_width());
    }

    void store_scanline(void* buffer, int format, int row, bool /*hdr*/) override { store_row(buffer, format, row); }

    // store_scanline of a const bitmap.
    void store_row(void* buffer, int format, int row) const
    {
        if (row < 0 || row >= get_height())
            raise_invalid_scanline(row);
        row_converter_to<pixel_format>(format)(get_row_data(row), buffer, get_width());
    }

    uint8_t* get_data() { return m_data; }
    const uint8_t* get_data() const { return m_data; }
    int get_pitch() const { return m_pitch; }
    bool owns_data() const { return m_owns_data; }

    // Start of a row (no range check).
    uint8_t* get_row_data(int row) { return m_data + static_cast<std::ptrdiff_t>(row) * m_pitch; }
    const uint8_t* get_row_data(int row) const { return m_data + static_cast<std::ptrdiff_t>(row) * m_pitch; }
    PixelType* get_row(int row) { return reinterpret_cast<PixelType*>(get_row_data(row)); }
    const PixelType* get_row(int row) const { return reinterpret_cast<const PixelType*>(get_row_data(row)); }

    // 1 or 2: pixels per point of a picture resource.
    int get_display_scale() const { return m_display_scale; }
    void set_display_scale(int scale) { m_display_scale = scale; }
    // Whether the picture is meant to be drawn with transparency; 0 after loading.
    int get_transparency_flag() const { return m_transparency_flag; }
    void set_transparency_flag(int flag) { m_transparency_flag = flag; }

private:
    template <class OtherPixel>
    friend class Bitmap;

    template <class OtherPixel>
    void copy_from(const Bitmap<OtherPixel>& source)
    {
        m_display_scale = source.m_display_scale;
        m_transparency_flag = source.m_transparency_flag;
        if (source.get_width() == 0)
            return; // an empty bitmap copies to an empty one
        reset(source.get_width(), source.get_height(), pixel_format, false);
        check_fetch(source);
        for (int row = 0; row < get_height(); ++row)
            source.store_row(get_row_data(row), pixel_format, row);
    }

    void free_data()
    {
        if (m_owns_data)
            ::operator delete(m_data);
        m_data = nullptr;
        m_owns_data = false;
    }

    uint8_t* m_data = nullptr;
    int m_pitch = 0;
    int m_display_scale = 1;
    int m_transparency_flag = 0;
    bool m_owns_data = false;
};

// The typed bitmaps the system uses, by pixel format.
using BitmapBGR_U8 = Bitmap<PixelOfFormat<PixelFormat::BGR_U8>>;
using BitmapBGRA_U8 = Bitmap<PixelOfFormat<PixelFormat::BGRA_U8>>;
using BitmapRGB_U8 = Bitmap<PixelOfFormat<PixelFormat::RGB_U8>>;
using BitmapRGBX_U8 = Bitmap<PixelOfFormat<PixelFormat::RGBX_U8>>;
using BitmapRGBA_U8 = Bitmap<PixelOfFormat<PixelFormat::RGBA_U8>>;
using BitmapGREY_U8 = Bitmap<PixelOfFormat<PixelFormat::GREY_U8>>;
using BitmapRGBA_U15 = Bitmap<PixelOfFormat<PixelFormat::RGBA_U15>>;
using BitmapGREY_U15 = Bitmap<PixelOfFormat<PixelFormat::GREY_U15>>;
using BitmapRGBA_U16 = Bitmap<PixelOfFormat<PixelFormat::RGBA_U16>>;
using BitmapGREY_U16 = Bitmap<PixelOfFormat<PixelFormat::GREY_U16>>;
using BitmapRGBA_F16 = Bitmap<PixelOfFormat<PixelFormat::RGBA_F16>>;
using BitmapGREY_F16 = Bitmap<PixelOfFormat<PixelFormat::GREY_F16>>;
using BitmapRGB_F32 = Bitmap<PixelOfFormat<PixelFormat::RGB_F32>>;
using BitmapRGBA_F32 = Bitmap<PixelOfFormat<PixelFormat::RGBA_F32>>;
using BitmapGREY_F32 = Bitmap<PixelOfFormat<PixelFormat::GREY_F32>>;
using BitmapRGBA_F64 = Bitmap<PixelOfFormat<PixelFormat::RGBA_F64>>;
using BitmapGREY_F64 = Bitmap<PixelOfFormat<PixelFormat::GREY_F64>>;

} // namespace Zelk::Graphics
