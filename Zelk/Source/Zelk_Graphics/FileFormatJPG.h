// JPEG through libjpeg (IJG 6b interface), carrying EXIF data from read files
// into written ones.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Zelk::Graphics
{

// Errors of the codec and of the reader and writer.
ZELK_DECLARE_EXCEPTION(JPEGError, Zelk::RuntimeError);

// The EXIF data of a JPEG file: the image directories (0 the main image, 1 the
// thumbnail, ...), the Exif directory (34665) and the GPS directory (34853).
class JPEGMetaData : public IImageMetaData
{
public:
    static constexpr std::uint32_t exif_directory = 34665;
    static constexpr std::uint32_t gps_directory = 34853;

    // One field: values hold one element per byte for types 1, 2 and 7, one per
    // value for types 3, 4 and 9, one per fraction for types 5 and 10
    // (numerator in the low 32 bits); other types keep no values.
    struct Entry
    {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::vector<std::uint64_t> values;
    };
    using Directory = std::map<std::uint16_t, Entry>;
    using Directories = std::map<std::uint32_t, Directory>;

    // True for little-endian ("II") structures.
    bool little_endian = false;
    Directories directories;

    // Parses the TIFF structure of an APP1 "Exif" segment (the bytes after
    // "Exif" and two zero bytes). Never reads outside `size` bytes; directories
    // and tags met again keep their first contents.
    void parse(const std::uint8_t* data, std::size_t size);
    // The TIFF structure with directory 0 and the Exif and GPS directories;
    // empty when there is no directory 0.
    std::vector<std::uint8_t> build() const;
};

// Reads a JPEG picture as RGB; `extra` receives its JPEGMetaData. False when
// the data are not a JPEG picture the codec can decode to RGB.
bool read_jpeg(BitmapBase& bitmap, Zelk::IO::Stream& stream, ImageMetaDataPtr& extra, bool metadata_only);

// Quality 0..100, or -1 for 75; `full_precision` turns chroma subsampling off.
// The EXIF data of a JPEGMetaData `extra` are written after the JFIF header.
void write_jpeg(BitmapBase& bitmap, Zelk::IO::Stream& stream, const ImageMetaDataPtr& extra, int quality,
                bool full_precision);

} // namespace Zelk::Graphics
