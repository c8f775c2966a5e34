// Fuzz target: the EXIF structure of a JPEG APP1 segment, parsed, built again
// and the built structure parsed once more.
#include <vector>

#include "FuzzSupport.h"
#include "Zelk_Graphics/FileFormatJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Segments keep at most 64000 bytes; a heap copy of exactly the input's
    // size lets an over-read show.
    const std::vector<std::uint8_t> bytes(data, data + size);
    ParvaneFuzz::expect_clear_error([&] {
        Zelk::Graphics::JPEGMetaData first;
        first.parse(bytes.data(), bytes.size());
        const std::vector<std::uint8_t> built = first.build();
        Zelk::Graphics::JPEGMetaData second;
        second.parse(built.data(), built.size());
    });
    return 0;
}
