// Fuzz target: the BMP reader.
#include "FuzzImage.h"
#include "Zelk_Graphics/FileFormatBMP.h"

// Hands the input to the shared image runner; the callback forwards its three arguments and
// returns the reader's result unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{

    ParvaneFuzz::run_image_reader(
        data, size, [&](Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only) {
            return Zelk::Graphics::read_bmp(bitmap, stream, metadata_only);
        });
    return 0;
}
