#include "Application/Panels/EditorMapImageMenu.h"

#include "PVNCommon/StandardImages.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Menu = PVN::EditorMapImageMenu;

const Menu::Row& row_of(const std::vector<Menu::Row>& rows, std::uint32_t id)
{
    for (const Menu::Row& row : rows)
        if (row.id == id)
            return row;
    throw std::runtime_error("no row " + std::to_string(id));
}

bool has_row(const std::vector<Menu::Row>& rows, std::uint32_t id)
{
    for (const Menu::Row& row : rows)
        if (row.id == id)
            return true;
    return false;
}

const std::wstring& opaque_id(std::size_t index)
{
    return PVN::get_opaque_standard_image_list().at(index).id;
}
const std::wstring& transparent_id(std::size_t index)
{
    return PVN::get_transparent_standard_image_list().at(index).id;
}

TEST(EditorMapImageMenuTest, AProjectsFilterTakesProjectImagesOnlyAndAChoiceMarksTheProjectChanged)
{
    Menu::State state;
    state.project = true;
    state.image_id = L"77";
    state.recent = {L"/a/one.png"};
    state.project_images = {{L"Wall", 640, 480, 77}, {L"Sky", 32, 16, 4000000000u}};
    const auto rows = Menu::rows(state);
    struct Case
    {
        std::uint32_t id;
        bool enabled;
    };
    for (const Case& expected :
         {Case{Menu::OPEN, false}, Case{Menu::RECENT_IMAGES, false}, Case{Menu::BUILT_IN_PREVIEWS, false},
          Case{Menu::RELOAD, false}, Case{Menu::PROJECT_IMAGES, true}, Case{Menu::UNLOAD, true},
          Case{Menu::PLACEMENT, true}})
        EXPECT_EQ(row_of(rows, expected.id).enabled, expected.enabled) << expected.id;
    EXPECT_EQ(row_of(rows, Menu::PROJECT_FIRST + 1).caption, L"Sky - 32 x 16 px");
    EXPECT_EQ(row_of(rows, Menu::PROJECT_FIRST + 1).parent, Menu::PROJECT_IMAGES);

    const Menu::Choice choice = Menu::resolve(Menu::PROJECT_FIRST + 1, state);
    EXPECT_EQ(choice.action, Menu::Action::LOAD);
    EXPECT_EQ(choice.image, L"4000000000");
    EXPECT_TRUE(choice.project_changed);
    EXPECT_THROW(Menu::resolve(Menu::PROJECT_FIRST + 2, state), Zelk::ArgumentError);

    // Without an image, unloading and placing are not offered; outside a project no project images are listed.
    state.image_id.clear();
    EXPECT_FALSE(row_of(Menu::rows(state), Menu::UNLOAD).enabled);
    EXPECT_FALSE(row_of(Menu::rows(state), Menu::PLACEMENT).enabled);
    state.project = false;
    EXPECT_FALSE(has_row(Menu::rows(state), Menu::PROJECT_FIRST));
    EXPECT_FALSE(row_of(Menu::rows(state), Menu::PROJECT_IMAGES).enabled);
}

TEST(EditorMapImageMenuTest, UseTransparencyFollowsTheBuiltInImageOrTheFormsChoice)
{
    Menu::State state;
    // A transparent built-in image: its row and Use Transparency are checked; the choice loads the opaque one.
    state.image_id = transparent_id(2);
    auto rows = Menu::rows(state);
    EXPECT_TRUE(row_of(rows, Menu::BUILT_IN_FIRST + 2).checked);
    EXPECT_FALSE(row_of(rows, Menu::BUILT_IN_FIRST + 1).checked);
    EXPECT_TRUE(row_of(rows, Menu::USE_TRANSPARENCY).checked);
    Menu::Choice choice = Menu::resolve(Menu::USE_TRANSPARENCY, state);
    EXPECT_EQ(choice.action, Menu::Action::LOAD);
    EXPECT_EQ(choice.image, opaque_id(2));
    // A built-in image picked now comes transparent, as the control's image is.
    EXPECT_EQ(Menu::resolve(Menu::BUILT_IN_FIRST + 5, state).image, transparent_id(5));
    // Unloading keeps the variant as the form's choice.
    EXPECT_TRUE(Menu::resolve(Menu::UNLOAD, state).use_transparency);

    // An opaque built-in image overrides the form's choice.
    state.image_id = opaque_id(0);
    state.use_transparency = true;
    rows = Menu::rows(state);
    EXPECT_TRUE(row_of(rows, Menu::BUILT_IN_FIRST).checked);
    EXPECT_FALSE(row_of(rows, Menu::USE_TRANSPARENCY).checked);
    EXPECT_EQ(Menu::resolve(Menu::USE_TRANSPARENCY, state).image, transparent_id(0));

    // A file on the control: the form's choice decides, and the choice flips it.
    state.image_id = L"/pictures/brick.png";
    rows = Menu::rows(state);
    EXPECT_TRUE(row_of(rows, Menu::USE_TRANSPARENCY).checked);
    for (std::size_t index = 0; index < PVN::get_opaque_standard_image_list().size(); ++index)
        EXPECT_FALSE(row_of(rows, Menu::BUILT_IN_FIRST + static_cast<std::uint32_t>(index)).checked);
    EXPECT_EQ(Menu::resolve(Menu::USE_TRANSPARENCY, state).action, Menu::Action::FLIP_TRANSPARENCY);
    EXPECT_EQ(Menu::resolve(Menu::BUILT_IN_FIRST + 3, state).image, transparent_id(3));
    state.use_transparency = false;
    EXPECT_EQ(Menu::resolve(Menu::BUILT_IN_FIRST + 3, state).image, opaque_id(3));
    const auto past = static_cast<std::uint32_t>(Menu::BUILT_IN_FIRST + PVN::get_opaque_standard_image_list().size());
    EXPECT_THROW(Menu::resolve(past, state), Zelk::LogicError);
}

TEST(EditorMapImageMenuTest, RecentEntriesAreNumberedAndNamedByTheirFileUnlessTheNameRepeats)
{
    Menu::State state;
    // Names that differ only in letter case count as one name.
    state.recent = {L"/one/Brick.png", L"/two/brick.PNG", L"/three/sky.jpg"};
    EXPECT_EQ(Menu::recent_labels(state.recent),
              (std::vector<std::wstring>{L"1 /one/Brick.png", L"2 /two/brick.PNG", L"3 sky.jpg"}));
    // The window shortens the full paths it shows; a name shown alone is never shortened.
    const auto shorten = [](const std::wstring& path) { return L"..." + path.substr(path.size() - 5); };
    EXPECT_EQ(Menu::recent_labels(state.recent, shorten),
              (std::vector<std::wstring>{L"1 ...k.png", L"2 ...k.PNG", L"3 sky.jpg"}));
    state.shorten_path = shorten;
    EXPECT_EQ(row_of(Menu::rows(state), Menu::RECENT_BASE + 1).caption, L"1 ...k.png");
    state.shorten_path = nullptr;
    Menu::Choice choice = Menu::resolve(Menu::RECENT_BASE + 2, state);
    EXPECT_EQ(choice.action, Menu::Action::LOAD);
    EXPECT_EQ(choice.image, L"/two/brick.PNG");
    EXPECT_TRUE(choice.from_recent);
    EXPECT_THROW(Menu::resolve(Menu::RECENT_BASE + 4, state), Zelk::StateError);

    // Nine entries take 11 to 19 and no placeholder; more are not listed.
    state.recent.clear();
    for (int index = 0; index < 11; ++index)
        state.recent.push_back(L"/p/" + std::to_wstring(index) + L".png");
    auto rows = Menu::rows(state);
    EXPECT_TRUE(has_row(rows, Menu::RECENT_BASE + 9));
    EXPECT_FALSE(has_row(rows, Menu::RECENT_BASE + 10));
    EXPECT_EQ(row_of(rows, Menu::RECENT_BASE + 9).caption, L"9 8.png");
    EXPECT_TRUE(row_of(rows, Menu::RECENT_IMAGES).enabled);

    // An empty list: one disabled "Empty" and a disabled submenu.
    state.recent.clear();
    rows = Menu::rows(state);
    EXPECT_EQ(row_of(rows, Menu::RECENT_BASE + 10).caption, L"Empty");
    EXPECT_FALSE(row_of(rows, Menu::RECENT_BASE + 10).enabled);
    EXPECT_FALSE(has_row(rows, Menu::RECENT_BASE + 1));
    EXPECT_FALSE(row_of(rows, Menu::RECENT_IMAGES).enabled);
    EXPECT_THROW(Menu::resolve(Menu::RECENT_BASE + 10, state), Zelk::StateError);
    // The submenu rows choose nothing.
    for (std::uint32_t id : {Menu::LOAD_IMAGE, Menu::RECENT_IMAGES, Menu::BUILT_IN_PREVIEWS, Menu::PROJECT_IMAGES})
        EXPECT_EQ(Menu::resolve(id, state).action, Menu::Action::NONE) << id;
}

} // namespace
