// File-name cleaning, interface pictures of a fixed size and image ids.
#include "Application/Services/CategoryTree.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/ImageIdConverter.h"

#include "Application/ApplicationTestSupport.h"

#include "Controls/Form.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/MaskedBitmap.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;

TEST(UserInterfaceHelpers, FileNameCleaning)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\\/:*?\"<>|", L""}, {L"a/b:c", L"abc"}, {L"Sky 2.0 (copy)", L"Sky 2.0 (copy)"}, {L"", L""}};
    for (auto [text, cleaned] : cases)
    {
        PVN::remove_invalid_file_name_chars(text);
        EXPECT_EQ(text, cleaned);
    }
}

// A browser that cannot be started is told to the user and the opening counts as failed (the message box's own
// answer, its Ok, is not taken for an opened page).
TEST(UserInterfaceHelpers, ABrowserThatCannotStartIsToldAndTheOpeningFails)
{
    TemporaryHome home;
    auto scripted = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Ok"});
    PVNCommon::ScriptedMessageBoxPresenter* presenter = scripted.get();
    auto previous = PVNCommon::set_message_box_presenter(std::move(scripted));
    // No xdg-open on the search path.
    const char* search_path = std::getenv("PATH");
    const std::string kept = search_path != nullptr ? search_path : "";
    ::setenv("PATH", home.root().c_str(), 1);
    const bool opened = PVN::open_url(L"https://example.org/page", Controls::NativeHandle(), true);
    ::setenv("PATH", kept.c_str(), 1);
    auto restored = PVNCommon::set_message_box_presenter(std::move(previous));
    EXPECT_FALSE(opened);
    ASSERT_EQ(presenter->get_requests().size(), 1u);
    EXPECT_EQ(presenter->get_requests()[0].message, L"Could not open a web browser.");
    EXPECT_EQ(presenter->get_requests()[0].icon, PVNCommon::MessageBoxIcon::information);
}

// A message box shows the message it is given as its text, an engine message naming an object in its debug form
// and a failed system call included, under the title it is given.
TEST(MessageBoxes, TheMessageIsShownAsItIsGiven)
{
    auto scripted = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Ok"});
    PVNCommon::ScriptedMessageBoxPresenter* presenter = scripted.get();
    auto previous = PVNCommon::set_message_box_presenter(std::move(scripted));
    const std::wstring messages[] = {
        L"Cannot sample 'blend6 01'(<PVNLib::Blend6>@0x556c6830dea0).",
        L"::open(file '/opt/parvane/Resources/Workspace/Hand.bmp') failed with error code 13: Permission denied.",
    };
    for (const std::wstring& message : messages)
        PVN::show_message_box_titled(Controls::NativeHandle(), message, L"Filter Library",
                                     PVNCommon::MESSAGE_BUTTONS_OK, PVNCommon::MESSAGE_ICON_CAUTION,
                                     PVNCommon::MESSAGE_NO_FLAGS, PVNCommon::MESSAGE_DEFAULT_FIRST);
    auto restored = PVNCommon::set_message_box_presenter(std::move(previous));
    ASSERT_EQ(presenter->get_requests().size(), 2u);
    for (std::size_t index = 0; index < 2; ++index)
    {
        EXPECT_EQ(presenter->get_requests()[index].message, messages[index]);
        EXPECT_EQ(presenter->get_requests()[index].headline, L"Filter Library");
    }
}

void write_picture(const fs::path& path, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        std::memset(bitmap.get_row_data(y), 0, static_cast<std::size_t>(width) * 4);
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_tga(bitmap, file, Zelk::Graphics::tga_32_bits_alpha, true);
    closer.close();
}

// A category of the test tree: a kind of its own, and optionally one whose tree entry has space above it.
class TreeCategory : public PVNLib::FilterCategory
{
public:
    TreeCategory(const std::wstring& name, PVNLib::FilterCategory* parent, bool spaced = false)
        : PVNLib::FilterCategory(nullptr, name, parent, std::wstring()), m_spaced(spaced)
    {
        if (parent != nullptr)
            parent->add_subcategory(this);
    }
    std::uint32_t get_type() const override { return PVNLib::CATEGORY_USER; }
    void store_reference(PVNLib::Serialization::DataItem&) const override {}
    bool is_spaced_above() const override { return m_spaced; }

private:
    bool m_spaced;
};

class CategoryTreeTest : public ParvaneApplicationTest::ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment(), Controls::FORM_CLOSABLE);
        tree = new Controls::TreeView(form.get(), Controls::TreeModel::STYLE_FIXED);
    }
    void TearDown() override
    {
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }

    std::unique_ptr<Controls::Form> form;
    Controls::TreeView* tree = nullptr;
};

// The root's own children become the top level, each with its name, its first expanded flag, itself as the data
// and the space above that it asks for; their children follow under them, and an entry is found by its category.
TEST_F(CategoryTreeTest, EachCategoryBecomesAnItemUnderItsParent)
{
    TreeCategory root(L"Root", nullptr);
    auto* plain = new TreeCategory(L"Plain", &root);
    plain->set_expanded(true, 0);
    auto* spaced = new TreeCategory(L"Spaced", &root, true);
    auto* inner = new TreeCategory(L"Inner", spaced);
    PVN::fill_category_tree(*tree, nullptr, root);

    const Controls::TreeModel& model = tree->model();
    ASSERT_EQ(model.get_root_count(), 2u);
    const Controls::TreeModel::Item* first = model.get_root(0);
    const Controls::TreeModel::Item* second = model.get_root(1);
    EXPECT_EQ(first->text, L"Plain");
    EXPECT_EQ(first->data, plain);
    EXPECT_TRUE(first->expanded);
    EXPECT_FALSE(first->separator_above);
    EXPECT_FALSE(first->separator_below);
    EXPECT_TRUE(first->children.empty());
    EXPECT_EQ(second->text, L"Spaced");
    EXPECT_FALSE(second->expanded);
    EXPECT_TRUE(second->separator_above);
    EXPECT_FALSE(second->separator_below);
    ASSERT_EQ(second->children.size(), 1u);
    EXPECT_EQ(second->children[0]->text, L"Inner");
    EXPECT_FALSE(second->children[0]->separator_above);

    EXPECT_EQ(PVN::find_category_entry(*tree, inner), second->children[0].get());
    EXPECT_EQ(PVN::find_category_entry(*tree, &root), nullptr);
    EXPECT_EQ(PVN::find_category_entry(*tree, nullptr), nullptr);
}

TEST(UserInterfaceHelpers, CheckedImageSizesPerScale)
{
    TemporaryHome home;
    write_picture(home.root() / "Plus.tga", 10, 10);
    write_picture(home.root() / "Plus@2x.tga", 10, 10);
    write_picture(home.root() / "Dot.tga", 5, 5);
    std::unique_ptr<Controls::MaskedBitmap> slot;
    const std::wstring plus = wide(home.root() / "Plus.tga");
    // 10 by 10 pixels is 5 by 5 points only at scale 2.
    EXPECT_NO_THROW(PVN::load_checked_image(slot, plus, 5, 5, 2, L"wrong size"));
    ASSERT_NE(slot, nullptr);
    const Controls::MaskedBitmap* kept = slot.get();
    EXPECT_THROW(PVN::load_checked_image(slot, plus, 5, 5, 1, L"wrong size"), Zelk::RuntimeError);
    EXPECT_EQ(slot.get(), kept);
    // Without an "@2x" file the single-density picture is checked at scale 1.
    EXPECT_NO_THROW(PVN::load_checked_image(slot, wide(home.root() / "Dot.tga"), 5, 5, 2, L"wrong size"));
    EXPECT_THROW(PVN::load_checked_image(slot, wide(home.root() / "Missing.tga"), 5, 5, 1, L"wrong size"),
                 Zelk::Exception);
}

class Project : public PVN::ProjectImages
{
public:
    bool find_image(std::uint32_t hash, std::wstring& path, std::wstring& name) const override
    {
        if (hash != 123)
            return false;
        path = L"/projects/sky/images/123.png";
        name = L"Sky.png";
        return true;
    }
};

// A project whose lookup fails with a failure of any kind.
class FailingProject : public PVN::ProjectImages
{
public:
    bool find_image(std::uint32_t, std::wstring&, std::wstring&) const override
    {
        throw std::runtime_error("the project's image table is unreadable");
    }
};

TEST(ImageIdConverter, StandardProjectAndPathIds)
{
    PVN::PVNImageIDConverter converter(L"/opt/parvane");
    const std::wstring standard = PVN::get_default_standard_image_id();
    const PVN::StandardImageInfo& info = PVN::get_standard_images().at(standard);
    EXPECT_EQ(converter.convert(standard), L"/opt/parvane/" + info.file_name);
    EXPECT_EQ(converter.get_image_display_name(standard), L"'" + info.display_name + L"'");
    // Without a project, digits are a path.
    EXPECT_EQ(converter.convert(L"123"), L"123");

    Project project;
    converter.set_project_images(&project);
    EXPECT_EQ(converter.convert(L"123"), L"/projects/sky/images/123.png");
    EXPECT_EQ(converter.convert(L"123abc"), L"/projects/sky/images/123.png");
    EXPECT_EQ(converter.get_image_display_name(L"123"), L"Sky.png");
    EXPECT_EQ(converter.convert(L"99999999999999999999"), L"99999999999999999999");
    // 2^32 + 123 is no hash: its digits do not wrap round to the image of 123.
    EXPECT_EQ(converter.convert(L"4294967419"), L"4294967419");
    EXPECT_EQ(converter.get_image_display_name(L"4294967419"), L"4294967419");
    EXPECT_EQ(converter.get_image_display_name(L"/pictures/night.png"), L"night.png");
    // The path's last component, also behind a trailing separator.
    EXPECT_EQ(converter.get_image_display_name(L"/pictures/night.png/"), L"night.png");
    EXPECT_THROW(converter.get_image_display_name(L""), Zelk::ArgumentError);
    EXPECT_THROW(converter.get_standard_image_path(L"123"), Zelk::ArgumentError);

    // A failing lookup is no match: the id is taken to be a path.
    FailingProject failing;
    converter.set_project_images(&failing);
    EXPECT_EQ(converter.convert(L"123"), L"123");
    EXPECT_EQ(converter.get_image_display_name(L"123"), L"123");
}

} // namespace
