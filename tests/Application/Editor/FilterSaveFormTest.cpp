#include "Application/Editor/FilterSaveForm.h"

#include "../Browser/BrowserWindowFixture.h"

#include "Controls/Lists/TreeView.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "support/ControlEvents.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;

class FilterSaveFormTest : public BrowserMessagesTest
{
};

TEST_F(FilterSaveFormTest, ListsTheUserCategoriesRefusesAnEmptyNameAndGivesARootsDefaultCategory)
{
    PVN::FilterSaveForm dialog(&window->get_form(), storage());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    const std::int32_t mode = storage().get_root_mode();
    dialog.fill(*filter, my_filters());
    EXPECT_EQ(storage().get_root_mode(), mode);

    // Only the user's own categories: the user root and what lies under it, the chosen one selected.
    Controls::TreeModel& model = dialog.get_tree().model();
    ASSERT_NE(model.get_selected_item(), nullptr);
    EXPECT_EQ(model.get_selected_item()->data, my_filters());
    ASSERT_NE(model.find_item_by_data(storage().get_user_root()), nullptr);
    EXPECT_EQ(model.find_item_by_data(storage().get_library_root()), nullptr);

    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Please specify the filter name."});

    dialog.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Sunset"));
    EXPECT_TRUE(dialog.confirm());
    model.select_item(model.find_item_by_data(storage().get_user_root()));
    EXPECT_EQ(dialog.take_result(*filter), my_filters());
    EXPECT_EQ(filter->get_name(), L"Sunset");
    dialog.release();
}

TEST_F(FilterSaveFormTest, TheTreeDrawsItsRowsWithTheChosenCategorySelected)
{
    PVN::FilterSaveForm dialog(&window->get_form(), storage());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    dialog.fill(*filter, my_filters());
    dialog.get_form().show(Controls::SHOW_NORMAL);
    Controls::TreeView& tree = dialog.get_tree();
    const QImage image = tree.get_handle().get_view()->get_native_view()->grab().toImage();
    dialog.get_form().show(Controls::SHOW_HIDE);
    const double scale = double(image.width()) / tree.get_client_rect().width();
    Controls::TreeModel& model = tree.model();
    const auto row_pixels = [&](const void* data) {
        const double top = model.get_item_top(model.find_item_by_data(data));
        std::vector<std::array<int, 3>> pixels;
        for (int y = int((top + 2) * scale); y < int((top + 18) * scale); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels.push_back(ParvaneTest::rgb_at(image, x, y));
        return pixels;
    };
    const auto rgb = [](Controls::RGBColor colour) { return std::array<int, 3>{colour.red, colour.green, colour.blue}; };
    const std::array<int, 3> empty = rgb(Controls::Utils::get_system_color(0));
    const auto drawn = [&](const std::vector<std::array<int, 3>>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const auto& pixel) { return pixel != empty; });
    };
    // The root's row shows its picture and its name; the chosen category's row stands out as selected.
    EXPECT_GT(drawn(row_pixels(storage().get_user_root())), 40);
    const std::vector<std::array<int, 3>> chosen = row_pixels(my_filters());
    const std::array<int, 3> selected =
        rgb(Controls::Utils::blend_colors(Controls::Utils::get_system_color(0), Controls::Utils::get_system_color(4), 20));
    EXPECT_GT(std::count(chosen.begin(), chosen.end(), selected), static_cast<long>(chosen.size() / 2));
    // Below the rows the tree is empty.
    EXPECT_EQ(ParvaneTest::rgb_at(image, image.width() / 2, image.height() - 3), empty);
    dialog.release();
}

TEST_F(FilterSaveFormTest, AProjectFolderListsTheProjectsCategoriesOnly)
{
    window->new_project();
    PVN::FilterSaveForm dialog(&window->get_form(), storage());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    PVNLib::FilterCategory* folder =
        static_cast<PVNLib::FilterCategoryProjectRoot*>(storage().get_project_root())->get_default_category();
    dialog.fill(*filter, folder);
    Controls::TreeModel& model = dialog.get_tree().model();
    ASSERT_EQ(model.get_root_count(), 1u);
    EXPECT_EQ(model.get_root(0)->data, storage().get_project_root());
    ASSERT_NE(model.get_selected_item(), nullptr);
    EXPECT_EQ(model.get_selected_item()->data, folder);
    EXPECT_EQ(dialog.take_result(*filter), folder);
    dialog.release();
}

} // namespace
