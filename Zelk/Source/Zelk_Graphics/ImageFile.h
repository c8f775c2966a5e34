// Reading pictures from streams into bitmaps: the format dispatcher, the
// size-only bitmap that learns what a picture file holds, and the readers' and
// writers' declarations of every supported file format.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zelk
{

// Raised by the progress report of a picture's loading once the user cancelled it;
// readers pass it on instead of answering "not read".
ZELK_DECLARE_EXCEPTION(FileProcessingCanceled, RuntimeError);
// Raised by a mask bitmap whose size differs from its image's; readers pass it on.
ZELK_DECLARE_EXCEPTION(MaskBitmapSizeMismatch, RuntimeError);

} // namespace Zelk

namespace Zelk::Graphics
{

// load_bitmap with a storage format above 7.
ZELK_DECLARE_EXCEPTION(InvalidBitmapStorageFormat, Zelk::RuntimeError);
// No reader accepted the data.
ZELK_DECLARE_EXCEPTION(UnknownBitmapStorageFormat, Zelk::RuntimeError);
// The PNG, JPEG and TIFF readers, which know their data by a signature, refuse a picture larger than the image
// memory budget with this (a picture not read, as above); load_bitmap's message is the line above with the
// budget's message under it.
ZELK_DECLARE_EXCEPTION(ImageMemoryBudgetExceeded, UnknownBitmapStorageFormat);

// Extra data a file reader hands back with a picture (the EXIF data of JPEG files).
class IImageMetaData
{
public:
    virtual ~IImageMetaData() = default;
};

using ImageMetaDataPtr = std::shared_ptr<IImageMetaData>;

// Storage formats of load_bitmap.
enum StorageFormat : int
{
    storage_any = 0,
    storage_bmp = 1,
    storage_tga = 2,
    storage_jpeg = 3,
    storage_tiff = 4,
    storage_png = 5,
    storage_pfm = 6,
    storage_openexr = 7,
};

// Memory that the pixels of one picture being read may take, for the whole
// process. Every reader compares width x height x the bytes per pixel of the
// pixel format it hands to reset (with 64-bit arithmetic that cannot
// overflow) against it after reading the header and refuses a larger picture
// with its own error, before any bitmap is sized or any pixel decoded. A
// budget of 0 refuses every picture.
constexpr std::uint64_t default_image_memory_budget = std::uint64_t(4) << 30;
void set_image_memory_budget(std::uint64_t bytes);
std::uint64_t get_image_memory_budget();
// True when width x height pixels of the pixel format fit the budget; false
// for negative sizes and unknown pixel formats.
bool fits_image_memory_budget(std::int64_t width, std::int64_t height, int pixel_format);
// The text of the readers' refusal: "Image of %llux%llu pixels exceeds the
// image memory budget of %llu bytes."
std::wstring image_memory_budget_message(std::int64_t width, std::int64_t height);

// Reads a picture from the stream's current position into the bitmap, in the
// given storage format or, for 0, in the first format whose reader accepts it.
// The hdr flag goes to the TIFF, PFM and OpenEXR readers; `hdr_applied` (may be
// null) is set to that flag after one of them read the picture. With
// `metadata_only` the readers stop after giving the bitmap its size.
// Any failure seeks the stream back to where it started.
ImageMetaDataPtr load_bitmap(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int storage_format,
                             bool metadata_only = false, bool* hdr_applied = nullptr);

// A bitmap without pixels recording the size and pixel format of a picture file.
class BitmapMetadata : public BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    // Reads the picture's header at the stream's position and seeks back there.
    BitmapMetadata(Zelk::IO::Stream& stream, int storage_format);

    int get_channel_format() const override;
    int get_channel_size() const override;
    bool has_alpha() const override;
    bool has_pixel_format(int pixel_format) const override;
    void reset(int width, int height, int pixel_format, bool floating_point) override;
    void fetch_scanline(const void* buffer, int pixel_format, int row, bool hdr) override;
    void store_scanline(void* buffer, int pixel_format, int row, bool hdr) override;

    int get_pixel_format() const { return m_pixel_format; }
    bool is_floating_point() const { return m_floating_point; }

private:
    int m_pixel_format = -1;
    bool m_floating_point = false;
};

} // namespace Zelk::Graphics

// The readers and writers of every format.
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_Graphics/FileFormatJPG.h"
#include "Zelk_Graphics/FileFormatPFM.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/FileFormatTGA.h"
#include "Zelk_Graphics/FileFormatTIFF.h"
