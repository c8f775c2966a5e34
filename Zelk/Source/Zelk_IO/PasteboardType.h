// One pasteboard type identifier, made from an image file format id.
#pragma once

#include <string>

namespace Zelk
{

// Type identifier of image file format id 0..6 (BMP, JPEG, TIFF, TGA, PNG, OpenEXR, PFM); ArgumentError
// "Unsupported convertion to uti of type %d" for any other id.
std::string get_image_type_uti(int image_format);

class PasteboardType
{
public:
    // ArgumentError "Unsupported convertion to uti of type %d" for an id outside 0 to 6.
    explicit PasteboardType(int image_format) : m_identifier(get_image_type_uti(image_format)) {}

    const std::string& get_identifier() const { return m_identifier; }

private:
    std::string m_identifier;
};

} // namespace Zelk
