// Uniform type identifiers of the image file formats.
#include "Zelk_IO/PasteboardType.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Zelk
{

std::string get_image_type_uti(int image_format)
{
    static const char* const types[] = {
        "com.microsoft.bmp", "public.jpeg",           "public.tiff", "com.truevision.tga-image",
        "public.png",        "com.ilm.openexr-image", "public.pfm"};
    // The format id is the table index, so 4 gives "public.png". The bound 6 is the last index and
    // must change with the table, or valid ids throw or reads overrun.
    if (image_format < 0 || image_format > 6)
        throw ArgumentError(Strings::format(L"Unsupported convertion to uti of type %d", image_format));
    return types[image_format];
}

} // namespace Zelk
