#include "Controls/Private/ScaledImages.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Private/BitmapImages.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"

namespace Controls
{

namespace
{

// The picture at the scale; nothing when that scale has no file of its own.
std::optional<QImage> read_image(const std::wstring& path, int scale)
{
    int resolved_scale = scale;
    const std::wstring resolved = Zelk::Graphics::get_scaled_image_path(path, resolved_scale);
    if (resolved_scale != scale)
        return std::nullopt;
    Zelk::IO::File file(resolved, Zelk::IO::File::mode_read);
    Zelk::ReleaseGuard file_guard(file);
    BitmapWrapper picture(file, static_cast<unsigned>(scale), true);
    Zelk::ReleaseGuard picture_guard(picture);
    return create_image(picture);
}

} // namespace

ScaledImages read_scaled_images(const std::wstring& path)
{
    ScaledImages images;
    images.single = *read_image(path, 1);
    images.twice = read_image(path, 2);
    return images;
}

} // namespace Controls
