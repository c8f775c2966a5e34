#include "Application/Dialogs/ExportNameRules.h"

#include <algorithm>

namespace PVN
{

std::wstring clean_export_name_part(const std::wstring& typed, ExportNamePart part)
{
    std::wstring text = typed;
    if (part != ExportNamePart::prefix)
        text.erase(text.find_last_not_of(L' ') + 1);
    if (part != ExportNamePart::postfix)
        text.erase(0, std::min(text.find_first_not_of(L' '), text.size()));
    std::erase_if(text, [](wchar_t c) {
        return c < 32 || c == 127 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
    });
    return text;
}

} // namespace PVN
