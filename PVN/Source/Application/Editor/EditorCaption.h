// The editor window's caption and the rule whether saving needs a name first.
#pragma once

#include <string>

namespace PVN
{

// "Filter Editor" outside an edit; else "Filter Editor - <name>" ("New Filter" for an empty name), with "*"
// after the name while the filter is modified.
std::wstring make_editor_caption(bool editing, const std::wstring& name, bool modified);

// A filter without a name in the current language, or without an author, is saved through the save dialog.
bool needs_save_as(const std::wstring& name, const std::wstring& author);

} // namespace PVN
