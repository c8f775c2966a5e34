#include "Application/Panels/ScriptText.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

std::wstring script_bytes_to_text(const std::string& bytes)
{
    return Zelk::Strings::from_utf8_escaped(bytes);
}

std::string script_text_to_bytes(const std::wstring& text)
{
    return Zelk::Strings::to_utf8_escaped(text);
}

} // namespace PVN
