#include "Application/Editor/FilterSaveForm.h"

#include "../Browser/BrowserWindowFixture.h"

#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/UserStorages.h"

#include <gtest/gtest.h>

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

} // namespace
