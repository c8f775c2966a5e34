// Writes an image file without ever leaving it half written: the bytes go to a temporary file beside the target,
// which takes the target's place only once the whole image was written and closed. A failure or a cancellation
// at any point (also in the last row, or while the file is closed) leaves the file at the path as it was, and
// only the temporary file is deleted.
#pragma once

#include <functional>
#include <string>

namespace Zelk::IO
{
class Stream;
}

namespace PVN
{

// NotRegularFile when something at the path is neither a regular file, a link nor nothing (a folder, a device).
// before_commit runs once the file is written and closed, right before it takes the target's place; it may throw
// to cancel, which keeps the file at the path.
void write_image_file(const std::wstring& path, const std::function<void(Zelk::IO::Stream& stream)>& write,
                      const std::function<void()>& before_commit = {});

} // namespace PVN
