/*
 * Maps the kinds of a drag's source and target to an effect number, and sorts dropped files by
 * their path. tree_drag_effect and list_drag_effect branch on the target's kind before they look
 * at the source's, then narrow by flags and row counts, so a pairing that no branch accepts gives
 * 0. Where a move is allowed, option picks between 1 and 2; a few pairings give 2 whatever option
 * says. The functions work on their arguments alone and share no state.
 */
#include "Application/Browser/Logic/DragRules.h"

#include "Zelk_Core/Strings.h"

namespace PVN::DragRules
{

namespace
{

std::int32_t move_or_copy(bool option)
{
    return option ? 2 : 1;
}

bool is_user_folder(int kind)
{
    return kind == 4 || kind == 5;
}

bool is_favorites(int kind)
{
    return kind == 7 || kind == 8;
}

bool is_project(int kind)
{
    return kind == 15 || kind == 16;
}

bool is_found_list(int kind)
{
    return kind == 7 || kind == 9 || kind == 11;
}

bool is_separator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

std::wstring trimmed(const std::wstring& path)
{
    std::wstring result = path;
    while (!result.empty() && is_separator(result.back()))
        result.pop_back();
    return result;
}

} // namespace

std::int32_t tree_drag_effect(const TreeDrag& d, bool option)
{
    if (d.target_is_dragged || d.target_inside_dragged)
        return 0;
    if (is_user_folder(d.target_kind))
        return d.dragged_kind == 4 ? move_or_copy(option) : 0;
    // The default favorites folder may be copied but not moved, so it needs option; another folder
    // of kind 7 takes either effect.
    if (is_favorites(d.target_kind))
        return d.dragged_kind == 7 && (!d.dragged_is_default_favorites || option) ? move_or_copy(option) : 0;
    if (is_project(d.target_kind))
        return d.dragged_kind == 15 ? move_or_copy(option) : 0;
    return 0;
}

std::int32_t list_drag_effect(const ListDrag& d, bool option)
{
    if (d.items <= 0)
        return 0;
    const std::int32_t either = move_or_copy(option);
    const bool one_filter = d.items == 1 && d.filters == 1;
    const bool one_not_folder = d.items == 1 && d.folders == 0;
    if (is_user_folder(d.target_kind))
    {
        if (d.source_kind == 1)
            return either;
        if (is_user_folder(d.source_kind))
            return d.folder_is_or_holds_target ? 0 : either;
        // One folder among the rows, or one filter of the user's own, refuses the whole drag.
        if (is_found_list(d.source_kind))
            return d.folders == 0 && d.all_library_filters ? either : 0;
        // Out of a project folder only a copy is offered, one filter at a time, even while option
        // is false.
        if (d.source_kind == 15)
            return one_filter ? 2 : 0;
        return 0;
    }
    if (is_favorites(d.target_kind))
    {
        if (is_favorites(d.source_kind))
        {
            if (d.folder_is_or_holds_target || (d.default_favorites_out_of_root && !option) ||
                (d.target_is_favorites_root && d.filters > 0))
                return 0;
            return either;
        }
        return d.target_kind == 7 && d.folders == 0 ? either : 0;
    }
    if (d.target_kind == 15)
    {
        if (is_project(d.source_kind))
            return either;
        if (d.source_kind == 1 || is_user_folder(d.source_kind) || is_found_list(d.source_kind))
            return one_not_folder ? 2 : 0;
        return 0;
    }
    if (d.target_kind == 16)
        return is_project(d.source_kind) && d.filters == 0 && d.folders > 0 ? either : 0;
    return 0;
}

std::int32_t filter_list_drag_effect(bool from_tree_or_list, bool option)
{
    return from_tree_or_list ? move_or_copy(option) : 0;
}

bool is_inside(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring inner = trimmed(path);
    const std::wstring outer = trimmed(folder);
    if (outer.empty() || inner.size() < outer.size())
        return false;
    for (std::size_t i = 0; i < outer.size(); ++i)
    {
        const bool both_separators = is_separator(inner[i]) && is_separator(outer[i]);
        if (inner[i] != outer[i] && !both_separators)
            return false;
    }
    // The loop has shown only a common beginning, so the longer path must also have a separator
    // where the folder ends. "A\B\C" against "A/B/" passes: the folder is trimmed to 3 characters
    // and inner[3] is a separator.
    return inner.size() == outer.size() || is_separator(inner[outer.size()]);
}

DroppedFile classify_dropped_file(const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t slash = path.find_last_of(L"/\\");
    // A dot before the last separator belongs to a folder's name: "a.pvxml/readme" has no
    // extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return DroppedFile::Unknown;
    const std::wstring extension = Zelk::Strings::to_lower(path.substr(dot + 1));
    if (extension == L"pvxml")
        return DroppedFile::Filter;
    if (extension == L"pvproj")
        return DroppedFile::Project;
    return DroppedFile::Unknown;
}

std::vector<std::wstring> dropped_file_endings()
{
    std::vector<std::wstring> endings;
    for (const std::wstring extension : {L"pvxml", L"pvproj"})
    {
        // One bit for each letter: 32 spellings for five letters and 64 for six, 96 in all. Bit i
        // raises letter i, so mask 3 turns ".pvxml" into ".PVxml".
        const std::size_t spellings = std::size_t(1) << extension.size();
        for (std::size_t mask = 0; mask < spellings; ++mask)
        {
            std::wstring ending = L"." + extension;
            // The dot sits at index 0, hence i + 1. The shift to upper case relies on the
            // extensions being lower-case letters a to z.
            for (std::size_t i = 0; i < extension.size(); ++i)
                if ((mask >> i) & 1U)
                    ending[i + 1] = static_cast<wchar_t>(ending[i + 1] - L'a' + L'A');
            endings.push_back(std::move(ending));
        }
    }
    return endings;
}

} // namespace PVN::DragRules
