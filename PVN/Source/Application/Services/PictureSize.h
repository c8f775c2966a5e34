// The size checks of the pictures the windows load from the program's resources: a picture of scale s must have
// exactly s times the points it is drawn at, in both directions.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

class PictureSize
{
public:
    // Whether width / scale and height / scale equal the expected points exactly.
    static bool fits(std::uint32_t width, std::uint32_t height, double scale, double expected_width,
                     double expected_height);
    // RuntimeError with the message when the picture does not fit.
    static void check(std::uint32_t width, std::uint32_t height, double scale, double expected_width,
                      double expected_height, const std::wstring& message);
    // The message of a thumbnail or overlay icon: "Invalid dimensions for thumbnail at %ls." with the file name.
    static std::wstring thumbnail_message(const std::wstring& path);
};

} // namespace PVN
