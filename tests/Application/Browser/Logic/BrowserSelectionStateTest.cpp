// What the side area and the selection's commands show for each selection in the library.
#include "Application/Browser/Logic/SelectionState.h"

#include <gtest/gtest.h>

namespace
{

namespace S = PVN::SelectionState;

// Each test builds an Input by value, hands it to decide together with the Show Original check,
// and compares fields of the returned Output; the tests share no state. Most start from this
// single selected filter and change a field or two, so a different answer can be put down to those
// fields. The mode is part of the Input: 2 changes the message when no filter is selected, and 3
// turns on the import texts.
S::Input one_filter(int mode = 1)
{
    // Designated initializers must follow the order in which Input declares its fields; the fields
    // left out take their defaults.
    return {.has_current_item = true,
            .current_item_is_filter = true,
            .selected_rows = 1,
            .single_filter = true,
            .selection_has_filter = true,
            .mode = mode};
}

TEST(BrowserSelectionStateTest, MessageAndPagesFollowTheSelection)
{
    S::Input category{.has_current_item = true, .selected_rows = 1, .selection_has_category = true};
    S::Input category_mode2 = category;
    category_mode2.mode = 2;
    S::Input nothing{};
    S::Input nothing_mode2{.mode = 2};
    S::Input two{.selected_rows = 2, .selection_has_filter = true};
    // The filter stays selected here, so the row shows that an empty library outranks a selection
    // that would otherwise show its properties.
    S::Input empty = one_filter();
    empty.library_empty = true;
    struct Case
    {
        const char* name;
        S::Input input;
        const wchar_t* message;
        bool properties;
    };
    const Case cases[] = {
        {"filter", one_filter(), L"", true},
        {"category", category, S::NO_PROPERTIES, false},
        {"category in mode 2", category_mode2, S::NO_ARTBOARD_FILTER, false},
        {"nothing", nothing, S::NOTHING_SELECTED, false},
        {"nothing in mode 2", nothing_mode2, S::NO_ARTBOARD_FILTER, false},
        {"two filters", two, S::SEVERAL_SELECTED, false},
        {"empty library", empty, S::EMPTY_LIBRARY, false},
    };
    for (const Case& test : cases)
    {
        const S::Output out = S::decide(test.input, false);
        EXPECT_EQ(out.message, test.message) << test.name;
        EXPECT_EQ(out.properties, test.properties) << test.name;
        // One column serves two outputs: apply is expected in exactly the rows that show the
        // properties page.
        EXPECT_EQ(out.apply, test.properties) << test.name;
        EXPECT_EQ(out.clear_view_checks, test.input.library_empty) << test.name;
    }
}

TEST(BrowserSelectionStateTest, TwoFiltersDisableEditDeleteAndAntiAliasing)
{
    // No current item and no single_filter: two rows alone must be enough to turn the single-item
    // commands off.
    const S::Output out = S::decide({.selected_rows = 2, .selection_has_filter = true}, false);
    EXPECT_FALSE(out.edit);
    EXPECT_FALSE(out.delete_item);
    EXPECT_FALSE(out.render_channels);
    // The second argument is false, yet the view mode is 1, the value a single filter gets only
    // with Show Original checked.
    EXPECT_EQ(out.view_mode, 1);
    EXPECT_TRUE(out.tool_buttons);
    // Several filters go to Favorites together; a folder among them keeps the command off.
    EXPECT_TRUE(out.add_to_favorites);
    EXPECT_FALSE(S::decide({.selected_rows = 2, .selection_has_filter = true, .selection_has_category = true}, false)
                     .add_to_favorites);

    const S::Output one = S::decide(one_filter(), true);
    EXPECT_TRUE(one.edit && one.delete_item && one.render_channels && one.save_image_as && one.copy_image);
    // Show Original shows the source image; unchecked, the result.
    EXPECT_EQ(one.view_mode, 1);
    EXPECT_EQ(S::decide(one_filter(), false).view_mode, 0);
}

TEST(BrowserSelectionStateTest, FilterMenuRulesByCategory)
{
    // The same Input is reused, so it is set back to one_filter() before each new rule; otherwise
    // a flag such as inside_favorites would leak into the next checks.
    S::Input in = one_filter();
    EXPECT_TRUE(S::decide(in, false).add_to_favorites);
    EXPECT_FALSE(S::decide(in, false).locate_category);
    EXPECT_FALSE(S::decide(in, false).submit);
    in.inside_favorites = true;
    EXPECT_FALSE(S::decide(in, false).add_to_favorites);
    in = one_filter();
    in.shortcuts_category = true;
    in.submittable_category = true;
    EXPECT_TRUE(S::decide(in, false).locate_category);
    EXPECT_TRUE(S::decide(in, false).submit);
    in = one_filter();
    in.inside_protected_root = true;
    EXPECT_FALSE(S::decide(in, false).delete_item);
    in = one_filter();
    // A plain filter may be added to Favorites, as checked first, so the refusal below comes from
    // this flag alone.
    in.project_category = true;
    EXPECT_FALSE(S::decide(in, false).locate_file);
    EXPECT_FALSE(S::decide(in, false).add_to_favorites);
    // Show Border needs a seamless filter once the document renders.
    in = one_filter();
    in.render_ready = true;
    EXPECT_FALSE(S::decide(in, false).show_border);
    in.seamless = true;
    EXPECT_TRUE(S::decide(in, false).show_border);
}

TEST(BrowserSelectionStateTest, ChoosingAFilterForAProject)
{
    const S::Output library = S::decide(one_filter(3), false);
    EXPECT_EQ(library.import_text, L"Import this Filter");
    EXPECT_TRUE(library.not_imported_notice);
    EXPECT_TRUE(library.import_enabled);

    // A filter already in the project changes the text and drops the notice. Its button stays off
    // until project_filter_differs says that choosing it would change something.
    S::Input project = one_filter(3);
    project.project_category = true;
    const S::Output same = S::decide(project, false);
    EXPECT_EQ(same.import_text, L"Select this Filter");
    EXPECT_FALSE(same.not_imported_notice);
    EXPECT_FALSE(same.import_enabled);
    project.project_filter_differs = true;
    EXPECT_TRUE(S::decide(project, false).import_enabled);

    // With nothing selected the text is the project one, but the button is off.
    const S::Output none = S::decide({.mode = 3}, false);
    EXPECT_EQ(none.import_text, L"Select this Filter");
    EXPECT_FALSE(none.not_imported_notice);
    EXPECT_FALSE(none.import_enabled);
    EXPECT_EQ(S::decide(one_filter(1), false).import_text, L"");
}

} // namespace
