// A picture file read as native images: at single density and, when its "@2x" twin exists, at
// double density.
#pragma once

#include <QImage>

#include <optional>
#include <string>

namespace Controls
{

struct ScaledImages
{
    QImage single;
    std::optional<QImage> twice;
};

// Premultiplied images of the file and of its "@2x" twin; a missing or unreadable single-density
// file fails in the file and picture readers.
ScaledImages read_scaled_images(const std::wstring& path);

} // namespace Controls
