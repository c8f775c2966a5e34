// Text on the general pasteboard (the system clipboard): written as one UTF-8 plain-text item and
// read from UTF-8 or UTF-16 plain text.
#pragma once

#include <optional>
#include <string>

namespace Controls
{

void set_pasteboard_text(const std::wstring& text);
// The text of the pasteboard; nothing when it holds none.
std::optional<std::wstring> get_pasteboard_text();
bool pasteboard_has_text();

} // namespace Controls
