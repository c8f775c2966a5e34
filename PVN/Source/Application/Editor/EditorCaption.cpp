#include "Application/Editor/EditorCaption.h"

namespace PVN
{

std::wstring make_editor_caption(bool editing, const std::wstring& name, bool modified)
{
    if (!editing)
        return L"Filter Editor";
    return L"Filter Editor - " + (name.empty() ? std::wstring(L"New Filter") : name) + (modified ? L"*" : L"");
}

bool needs_save_as(const std::wstring& name, const std::wstring& author)
{
    return name.empty() || author.empty();
}

} // namespace PVN
