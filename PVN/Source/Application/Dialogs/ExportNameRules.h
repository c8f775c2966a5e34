// The texts the export dialog puts around the tab names: each typed text trimmed of spaces at its outer ends
// (the prefix at its start, the separator at both, the postfix at its end) and cleaned of the characters that
// file systems refuse (\ / : * ? " < > |) and of NUL and the other control characters.
#pragma once

#include <string>

namespace PVN
{

enum class ExportNamePart
{
    prefix,
    separator,
    postfix
};

std::wstring clean_export_name_part(const std::wstring& typed, ExportNamePart part);

} // namespace PVN
