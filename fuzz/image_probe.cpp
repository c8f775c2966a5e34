// Fuzz target: the probing dispatch (storage format 0) that tries every
// reader in turn on the same stream, and the size-only BitmapMetadata.
#include "FuzzImage.h"
#include "Zelk_Graphics/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool hdr = size > 0 && (data[size - 1] & 1) != 0;
    ParvaneFuzz::run_image_reader(
        data, size, [&](Zelk::Graphics::BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only) {
            // load_bitmap raises when no reader accepts the data.
            Zelk::Graphics::load_bitmap(bitmap, stream, hdr, Zelk::Graphics::storage_any, metadata_only);
            return true;
        });
    ParvaneFuzz::InputStream input(data, size);
    ParvaneFuzz::expect_clear_error([&] {
        // Learns size and pixel format and leaves the stream where it was.
        input.get().seek(0, Zelk::IO::Stream::seek_from_start);
        Zelk::Graphics::BitmapMetadata metadata(input.get(), Zelk::Graphics::storage_any);
        if (input.get().get_position() != 0)
            ParvaneFuzz::contract_broken("BitmapMetadata moved the stream");
    });
    return 0;
}
