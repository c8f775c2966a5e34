// One pasteboard type identifier, made from an image file format id (see get_image_type_uti).
#pragma once

#include "Zelk_IO/Pasteboard.h"

#include <string>

namespace Zelk
{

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
