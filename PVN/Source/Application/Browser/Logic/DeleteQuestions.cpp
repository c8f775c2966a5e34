/*
 * Words a confirmation and decides whether its default button goes ahead, from a category kind and
 * what is inside or selected. for_category takes the kind as the thing acted on, for_selection as
 * the place that holds the selected rows, so one kind can lead to different words in the two.
 * for_selection counts the rows and hands on to the wording for one filter, one folder or several
 * items. Questions about user and project filters and about unlinking storage have ok_default off;
 * those about library, favorites and history have it on.
 */
#include "Application/Browser/Logic/DeleteQuestions.h"

#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN::DeleteQuestions
{

using Zelk::Strings::format;

namespace
{

constexpr const wchar_t* LIBRARY_CATEGORY =
    L"Delete the '%ls' category? All filters inside will be deleted, but you can always download them again from the "
    L"Filter Library.";
// The tails begin with a space because they are joined straight onto a finished sentence.
constexpr const wchar_t* FILTERS_GONE = L" Warning: all filters inside will be permanently deleted.";
constexpr const wchar_t* FILTERS_STAY = L" Filters and folders inside it will not be affected.";
constexpr const wchar_t* SHORTCUTS_GONE =
    L" This will remove all favorite shortcuts inside it. The filters themselves will not be deleted.";

// Marked noreturn so that the functions below may end in this call without returning a Question
// after it.
[[noreturn]] void unexpected(std::uint32_t kind)
{
    throw Zelk::StateError(format(L"Unexpected category kind (%i)", static_cast<int>(kind)));
}

std::wstring with(const std::wstring& text, bool add, const wchar_t* tail)
{
    return add ? text + tail : text;
}

// Kinds whose selected folders are deleted together with what they hold. The project root passes
// here, but one_filter does not list it, so a single filter selected there raises the error.
bool is_folder_kind(std::uint32_t kind)
{
    return kind == PVNLib::CATEGORY_USER || kind == PVNLib::CATEGORY_USER_STORAGE || kind == PVNLib::CATEGORY_PROJECT ||
           kind == PVNLib::CATEGORY_PROJECT_ROOT;
}

Question one_filter(std::uint32_t kind, const std::wstring& name)
{
    // The name goes in as an argument and not as part of the format, so a percent sign in it is
    // shown as typed.
    if (kind == PVNLib::CATEGORY_LIBRARY)
        return {
            format(L"Delete '%ls'? You can always download this filter again from the Filter Library.", name.c_str()),
            true};
    if (kind == PVNLib::CATEGORY_USER || kind == PVNLib::CATEGORY_USER_STORAGE || kind == PVNLib::CATEGORY_PROJECT)
        return {format(L"Delete '%ls'? Warning: once deleted, it cannot be restored.", name.c_str()), false};
    if (kind == PVNLib::CATEGORY_SHORTCUTS)
        return {format(L"Delete '%ls' from Favorites? This will not remove the filter itself, just the shortcut from "
                       L"Favorites.",
                       name.c_str()),
                true};
    unexpected(kind);
}

Question one_folder(std::uint32_t kind, const std::wstring& name, bool holds)
{
    if (kind == PVNLib::CATEGORY_LIBRARY_GROUP || kind == PVNLib::CATEGORY_LIBRARY_ROOT)
        return {format(LIBRARY_CATEGORY, name.c_str()), true};
    if (is_folder_kind(kind))
        return {with(format(L"Delete '%ls'?", name.c_str()), holds, FILTERS_GONE), false};
    // Rows of the user root are storage folders, which are unlinked and not deleted. The tail
    // therefore reassures instead of warning, yet the default button stays off.
    if (kind == PVNLib::CATEGORY_USER_ROOT)
        return {with(format(L"Unlink the '%ls' storage folder from Parvane?", name.c_str()), holds, FILTERS_STAY),
                false};
    if (kind == PVNLib::CATEGORY_SHORTCUTS || kind == PVNLib::CATEGORY_FAVORITES_ROOT)
        return {with(format(L"Delete '%ls'?", name.c_str()), holds, SHORTCUTS_GONE), true};
    if (kind == PVNLib::CATEGORY_RECENT_ROOT)
        return {format(L"Clear the history for %ls?", name.c_str()), true};
    unexpected(kind);
}

Question several(std::uint32_t kind, const Selection& selection)
{
    const int count = static_cast<int>(selection.filters + selection.folders);
    // holds_filters speaks of the selected folders, so it counts only when there is one: with
    // three filters and no folder, holds is false whatever the caller set.
    const bool holds = selection.holds_filters && selection.folders > 0;
    if (kind == PVNLib::CATEGORY_LIBRARY)
        return {
            format(L"Delete %d filters? You can always download these filters again from the Filter Library.", count),
            true};
    if (kind == PVNLib::CATEGORY_LIBRARY_GROUP || kind == PVNLib::CATEGORY_LIBRARY_ROOT)
        return {format(L"Delete %d categories? All filters inside will be deleted, but you can always download them "
                       L"again from the Filter Library.",
                       count),
                true};
    if (is_folder_kind(kind))
    {
        // The wording follows the mix: 3 filters ask "Delete 3 filters?", 2 folders "Delete 2
        // folders?", 2 filters and 1 folder "Delete 3 items?". Only the last two can gain a tail,
        // since holds needs a folder.
        if (selection.folders == 0)
            return {format(L"Delete %d filters? Warning: once deleted, they cannot be restored.", count), false};
        if (selection.filters == 0)
            return {with(format(L"Delete %d folders?", count), holds,
                         L" Warning: all filters inside them will be permanently deleted."),
                    false};
        return {with(format(L"Delete %d items? Warning: once deleted, they cannot be restored.", count), holds,
                     L" This also applies to filters inside selected folders."),
                false};
    }
    if (kind == PVNLib::CATEGORY_USER_ROOT)
        return {with(format(L"Unlink %d storage folders from Parvane?", count), holds,
                     L" Filters and folders inside them will not be affected."),
                false};
    if (kind == PVNLib::CATEGORY_SHORTCUTS || kind == PVNLib::CATEGORY_FAVORITES_ROOT)
    {
        if (selection.folders == 0)
            return {format(L"Delete %d filters from Favorites? This will not remove the filters themselves, just the "
                           L"shortcuts from Favorites.",
                           count),
                    true};
        if (selection.filters == 0)
            return {with(format(L"Delete %d folders?", count), holds,
                         L" This will remove all favorite shortcuts inside them. The filters themselves will not be "
                         L"deleted."),
                    true};
        return {
            format(L"Delete %d items? The filters themselves will not be removed, just the shortcuts from Favorites",
                   count),
            true};
    }
    if (kind == PVNLib::CATEGORY_RECENT_ROOT)
        return {L"Clear the history for selected periods?", true};
    unexpected(kind);
}

} // namespace

Question for_category(std::uint32_t kind, const std::wstring& name, bool holds_filters)
{
    switch (kind)
    {
    case PVNLib::CATEGORY_LIBRARY:
    case PVNLib::CATEGORY_LIBRARY_GROUP:
        return {format(LIBRARY_CATEGORY, name.c_str()), true};
    case PVNLib::CATEGORY_USER:
    case PVNLib::CATEGORY_PROJECT:
        return {with(format(L"Delete '%ls'?", name.c_str()), holds_filters, FILTERS_GONE), false};
    // A storage folder that is itself the current category is unlinked, whereas rows selected
    // inside one are deleted: for_selection with this same kind uses the delete wording.
    case PVNLib::CATEGORY_USER_STORAGE:
        return {
            with(format(L"Unlink the '%ls' storage folder from Parvane?", name.c_str()), holds_filters, FILTERS_STAY),
            false};
    case PVNLib::CATEGORY_SHORTCUTS:
        return {with(format(L"Delete '%ls'?", name.c_str()), holds_filters, SHORTCUTS_GONE), true};
    case PVNLib::CATEGORY_SEARCH_RESULT:
        return {L"", true};
    case PVNLib::CATEGORY_RECENT:
        return {format(L"Clear the history for %ls?", name.c_str()), true};
    case PVNLib::CATEGORY_RECENT_ROOT:
        return {L"Clear the entire history?", true};
    // Roots other than the history's have no question of their own as the current category and end
    // here.
    default:
        unexpected(kind);
    }
}

Question for_selection(std::uint32_t kind, const Selection& selection)
{
    // Comes before the count is checked, so an empty selection raises no error for these two
    // kinds.
    if (kind == PVNLib::CATEGORY_SEARCH_ROOT || kind == PVNLib::CATEGORY_RECENT)
        return {L"", true};
    const std::uint32_t count = selection.filters + selection.folders;
    if (count == 0)
        unexpected(kind);
    if (count > 1)
        return several(kind, selection);
    // The count is 1 here, so a selection without a filter is exactly one folder.
    return selection.filters == 1 ? one_filter(kind, selection.name)
                                  : one_folder(kind, selection.name, selection.holds_filters);
}

} // namespace PVN::DeleteQuestions
