// Fuzz target: the OpenEXR reader; the last byte's low bit chooses the hdr flag.
#include "FuzzImage.h"
#include "Zelk_Graphics/FileFormatEXR.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool hdr = size > 0 && (data[size - 1] & 1) != 0;
    ParvaneFuzz::run_image_reader(
        data, size, [&](Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only) {
            return Zelk::Graphics::read_openexr(bitmap, stream, hdr, metadata_only);
        });
    return 0;
}
