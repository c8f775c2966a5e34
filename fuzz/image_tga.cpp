// Fuzz target: the TGA reader.
#include "FuzzImage.h"
#include "Zelk_Graphics/FileFormatTGA.h"

// The runner supplies the bitmap, the stream and metadata_only; the callback passes them on and
// returns read_tga's result unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{

    ParvaneFuzz::run_image_reader(
        data, size, [&](Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only) {
            return Zelk::Graphics::read_tga(bitmap, stream, metadata_only);
        });
    return 0;
}
