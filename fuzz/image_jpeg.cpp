// Fuzz target: the JPEG reader with its EXIF segment parser.
#include "FuzzImage.h"
#include "Zelk_Graphics/FileFormatJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParvaneFuzz::run_image_reader(
        data, size, [&](Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only) {
            Zelk::Graphics::ImageMetaDataPtr extra;
            const bool read = Zelk::Graphics::read_jpeg(bitmap, stream, extra, metadata_only);
            // The EXIF data kept from the file must build a segment again.
            if (auto* exif = dynamic_cast<Zelk::Graphics::JPEGMetaData*>(extra.get()))
                (void)exif->build();
            return read;
        });
    return 0;
}
