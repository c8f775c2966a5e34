// What the main window's paste and copy decide without a window: which of the clipboard's image types a paste
// reads, the types a copy writes, how a notice's text is cut, and how much memory a copy's stream reserves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PVN::ClipboardImageRules
{

// The clipboard image types (the numbers of Zelk::IO::ClipboardFormat) in the order a paste tries them:
// OpenEXR, PNG, TIFF, TGA, PFM, JPEG, BMP.
const std::vector<int>& read_order();
// The first type of the read order that the clipboard offers; 0 when it offers none.
int first_offered(const std::function<bool(int type)>& offers);
// The types a copy writes, in this order: OpenEXR, then PNG.
const std::vector<int>& written_types();

// A notice's text: texts of 160 characters or more are cut to their first 160 characters and "...".
std::wstring cut_notice_text(const std::wstring& text);
constexpr std::size_t NOTICE_TEXT_LIMIT = 160;

// The bytes a copy's memory stream reserves for an image: half its size as an uncompressed 32-bit BMP, counted
// in 64 bits and never more than RESERVATION_CAP (a larger image lets the stream grow as it is written).
std::uint64_t copy_stream_reservation(std::uint64_t width, std::uint64_t height);
constexpr std::uint64_t RESERVATION_CAP = std::uint64_t(256) << 20;

} // namespace PVN::ClipboardImageRules
