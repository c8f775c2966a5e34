// Fuzz target: the library client's decoding of preview pictures the service
// sends, PNG or JPEG bytes checked against the pixel cap before decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "PVNLib/Online/LibraryServiceClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParvaneFuzz::expect_clear_error([&] {
        const auto bitmap = PVNLib::LibraryServiceClient::decode_preview_bitmap(data, static_cast<std::int64_t>(size));
        if (!bitmap || static_cast<std::int64_t>(bitmap->get_width()) * bitmap->get_height() >
                           PVNLib::LibraryServiceClient::MAX_PREVIEW_PIXELS)
            std::abort();
    });
    return 0;
}
