// The questions the library's delete, unlink and clear commands ask before they change anything, by the kind of
// the category they act in (the category kinds of the filter library: 1 library category up to 16 project root)
// and what is selected. A question answered with its default button goes on when ok_default is set.
#pragma once

#include <cstdint>
#include <string>

namespace PVN::DeleteQuestions
{

struct Question
{
    std::wstring text;
    bool ok_default = true;
};

// Deleting, unlinking or clearing the tree's current category of the kind; holds_filters: the category holds
// filters at any depth. A search result (9) is removed without a question: empty text. Other kinds raise
// Zelk::StateError "Unexpected category kind (%i)".
Question for_category(std::uint32_t kind, const std::wstring& name, bool holds_filters);

// The selected list items of a category of the kind. name is the single selected item's name; holds_filters:
// a selected folder holds filters at any depth. The search root (10) and a history period (11) ask nothing:
// empty text. Combinations the commands never offer raise Zelk::StateError "Unexpected category kind (%i)".
struct Selection
{
    std::uint32_t filters = 0;
    std::uint32_t folders = 0;
    std::wstring name;
    bool holds_filters = false;
};
Question for_selection(std::uint32_t kind, const Selection& selection);

} // namespace PVN::DeleteQuestions
