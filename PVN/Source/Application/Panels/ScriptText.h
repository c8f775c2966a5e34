// A script property's bytes as the script editor's text and back: UTF-8 decoded and encoded, with any byte
// that is not UTF-8 kept through the round trip, so that neither a show nor an edit loses a character.
#pragma once

#include <string>

namespace PVN
{

std::wstring script_bytes_to_text(const std::string& bytes);
std::string script_text_to_bytes(const std::wstring& text);

} // namespace PVN
