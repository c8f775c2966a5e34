// What load_bitmap tells about data it does not read: the reason a reader that knows the data gives, and the
// image memory budget of a picture whose header alone was read.
#pragma once

#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <string>

namespace Zelk::Graphics
{

// Why a reader whose format the data are (their signature matched) does not read them: "damaged: " and the
// codec's own reason, or the property of the format that is not supported. A reader notes it before it answers
// "not read"; load_bitmap then raises UnknownBitmapStorageFormat with "The %ls picture in %ls cannot be read: %ls"
// (the format's name, the stream's description and the first reason noted) in place of the unknown format.
// Outside load_bitmap a note is dropped.
void note_unread_reason(const std::wstring& reason);

// The readers hold a picture's size against the image memory budget when they decode it, not when they read its
// header alone (metadata only; a size no bitmap can hold is still refused for the budget). A caller that refuses
// such a picture before decoding it calls this on the header's size: it raises what load_bitmap raises for a
// picture beyond the budget.
void check_image_memory_budget(std::int64_t width, std::int64_t height, int pixel_format,
                               const Zelk::IO::Stream& stream, int storage_format);

} // namespace Zelk::Graphics
