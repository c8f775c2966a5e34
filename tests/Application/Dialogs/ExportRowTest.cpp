// The export row's rules (thumbnail fit, progress text, the typed name parts) as tables, and the row itself
// offscreen on a form: format choice and warning marks, the options form of the chosen format, and clicks on
// the thumbnail and on the warning mark's place.
#include "Application/Dialogs/ExportItemControl.h"
#include "Application/Dialogs/ExportNameRules.h"
#include "Application/Dialogs/ExportRowRules.h"
#include "Application/Documents/Export/ExportItem.h"

#include "Application/DialogTestSupport.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

TEST(ExportRowRulesTest, ThumbnailsFitTheFrameAndTinyOrEmptyPreviewsGiveNone)
{
    struct Case
    {
        std::int32_t width, height;
        bool made;
        std::int32_t bitmap_width, bitmap_height;
        double left, top, picture_width, picture_height;
    };
    const Case cases[] = {
        {15, 500, false, 0, 0, 0, 0, 0, 0},
        {0, 1000, false, 0, 0, 0, 0, 0, 0},
        {1000, 0, false, 0, 0, 0, 0, 0, 0},
        // Halved four times; 1.333 gives ceil(36) rows, centred.
        {1600, 1200, true, 100, 75, 0, 6, 48, 36},
        // Halved twice, then 16 < 32 stops; a portrait picture sits at the frame's left edge.
        {64, 200, true, 16, 50, 0, 0, 16, 48},
        {16, 16, true, 16, 16, 0, 0, 48, 48},
        // Never more than four halvings.
        {100000, 50000, true, 6250, 3125, 0, 12, 48, 24},
        // A very wide picture keeps at least one row.
        {20000, 16, true, 20000, 16, 0, 23, 48, 1},
    };
    for (const Case& test : cases)
    {
        const auto fit = PVN::fit_export_thumbnail(test.width, test.height);
        ASSERT_EQ(fit.has_value(), test.made) << test.width << "x" << test.height;
        if (!fit)
            continue;
        EXPECT_EQ(fit->bitmap_width, test.bitmap_width) << test.width << "x" << test.height;
        EXPECT_EQ(fit->bitmap_height, test.bitmap_height) << test.width << "x" << test.height;
        EXPECT_DOUBLE_EQ(fit->left, test.left);
        EXPECT_DOUBLE_EQ(fit->top, test.top) << test.width << "x" << test.height;
        EXPECT_DOUBLE_EQ(fit->width, test.picture_width) << test.width << "x" << test.height;
        EXPECT_DOUBLE_EQ(fit->height, test.picture_height) << test.width << "x" << test.height;
    }
    EXPECT_EQ(PVN::export_progress_text(250), L"100%");
    EXPECT_EQ(PVN::export_progress_text(37), L"37%");
    EXPECT_EQ(PVN::export_progress_text(-1), L"--");
}

TEST(ExportRowRulesTest, TypedNamePartsLoseOuterSpacesAndForbiddenCharacters)
{
    using PVN::ExportNamePart;
    struct Case
    {
        std::wstring typed;
        ExportNamePart part;
        std::wstring stored;
    };
    const Case cases[] = {
        {L"  pre  ", ExportNamePart::prefix, L"pre  "},
        {L"  - x -  ", ExportNamePart::separator, L"- x -"},
        {L"  post  ", ExportNamePart::postfix, L"  post"},
        {L"    ", ExportNamePart::prefix, L""},
        {L"    ", ExportNamePart::separator, L""},
        {L"    ", ExportNamePart::postfix, L""},
        {L"a/b:c", ExportNamePart::prefix, L"abc"},
        {L"\\*?\"<>|", ExportNamePart::separator, L""},
        {std::wstring(L"a\0b\tc\x7f", 6), ExportNamePart::postfix, L"abc"},
        {L"..", ExportNamePart::prefix, L".."},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PVN::clean_export_name_part(test.typed, test.part), test.stored)
            << Zelk::Strings::to_utf8(test.typed);
}

TEST(ExportRowRulesTest, TheComposedNameStaysOneFileName)
{
    PVNLib::ExportRenderingInfo::ExportChannelInfo info;
    PVN::ExportItem item(nullptr, 1, info);
    struct Case
    {
        std::wstring prefix, suffix, channel, name;
    };
    const Case cases[] = {
        {L"a", L"", L"_Diffuse", L"a_Diffuse.png"},
        {L"../x", L"", L"", L".._x.png"},
        {std::wstring(L"a\0b", 3), L"\n", L"", L"a_b_.png"},
    };
    for (const Case& test : cases)
    {
        item.set_prefix(test.prefix);
        item.set_suffix(test.suffix);
        item.set_channel_suffix(test.channel);
        EXPECT_EQ(item.get_file_name(), test.name);
    }
    item.release();
}

class ExportRowTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment(), Controls::FORM_CLOSABLE, nullptr);
        form->set_client_rect({0, 0, 620, 60});
        info.AlphaWarning = true;
        info.DisplayName = L"Diffuse";
        item = std::make_unique<PVN::ExportItem>(nullptr, 1, info);
        item->set_prefix(L"Image");
        row = new PVN::ExportItemControl(form.get(), 10000, item.get());
        row->layout({0, 0, 620, PVN::ExportItemControl::ROW_HEIGHT});
        row->set_visible(true);
        row->m_check_changed.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportRowTest::on_checked));
        row->m_warning_clicked.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportRowTest::on_warning));
    }
    void TearDown() override
    {
        try
        {
            form->release();
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
        form.reset();
        item->release();
        item.reset();
        ApplicationFixture::TearDown();
    }
    void on_checked(const Controls::ControlNotificationEventArgs&) { ++checked_events; }
    void on_warning(const Controls::ControlNotificationEventArgs&) { ++warning_events; }
    void choose(std::int32_t entry)
    {
        row->get_format_combo().set_selected_index(entry);
        Controls::ControlNotificationEventArgs arguments(&row->get_format_combo());
        row->get_format_combo().change_event.raise(arguments);
    }
    void click(double x, double y)
    {
        ParvaneTest::send_mouse(*row, Zelk::EC_EVENT_MOUSE_DOWN, x, y, ParvaneTest::LEFT);
        ParvaneTest::send_mouse(*row, Zelk::EC_EVENT_MOUSE_UP, x, y, ParvaneTest::LEFT);
    }

    std::unique_ptr<Controls::Form> form;
    PVNLib::ExportRenderingInfo::ExportChannelInfo info;
    std::unique_ptr<PVN::ExportItem> item;
    PVN::ExportItemControl* row = nullptr;
    int checked_events = 0;
    int warning_events = 0;
};

TEST_F(ExportRowTest, FormatChoiceSetsTheExtensionTheOptionsButtonAndTheAlphaMark)
{
    EXPECT_EQ(row->get_format_combo().get_selected_index(), 0);
    EXPECT_FALSE(row->has_alpha_warning());
    EXPECT_TRUE(row->get_options_button().is_enabled());
    struct Case
    {
        std::int32_t entry;
        const wchar_t* name;
        bool options, alpha;
    };
    for (const Case& test :
         {Case{1, L"Image.jpg", true, true}, Case{3, L"Image.pfm", false, true}, Case{6, L"Image.tga", true, false},
          Case{5, L"Image.tif", true, false}, Case{4, L"Image.bmp", true, false}, Case{0, L"Image.png", true, false}})
    {
        choose(test.entry);
        EXPECT_EQ(item->get_file_name(), test.name);
        EXPECT_EQ(row->get_options_button().is_enabled(), test.options) << test.entry;
        EXPECT_EQ(row->has_alpha_warning(), test.alpha) << test.entry;
    }
    EXPECT_EQ(checked_events, 0);
}

TEST_F(ExportRowTest, TheOptionsButtonOpensTheChosenFormatsFormAndCancelChangesNothing)
{
    choose(6);
    later({[&] {
        Controls::Form* shown = Controls::Form::get_running_form(application->get_environment());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->get_text(), L"TGA Options");
        press_key(*shown, Qt::Key_Escape);
    }});
    click_native(row->get_options_button());
    EXPECT_EQ(item->get_file_format_options().get_tga_options().pixel_format, 3u);
    EXPECT_FALSE(row->has_alpha_warning());

    // "24 bit" with OK loses the alpha channel: the mark follows.
    later({[&] {
        Controls::Form* shown = Controls::Form::get_running_form(application->get_environment());
        ASSERT_NE(shown, nullptr);
        auto* tga = dynamic_cast<Controls::Form*>(shown);
        ASSERT_NE(tga, nullptr);
        // The first radio button of the form is "24 bit".
        std::function<Controls::Control*(Controls::Control&)> first_radio =
            [&](Controls::Control& control) -> Controls::Control* {
            for (Controls::ChildControl* child : control.get_children())
            {
                if (child->get_text() == L"24 bit")
                    return child;
                if (Controls::Control* found = first_radio(*child))
                    return found;
            }
            return nullptr;
        };
        Controls::Control* radio = first_radio(*tga);
        ASSERT_NE(radio, nullptr);
        click_native(*radio);
        press_key(*shown, Qt::Key_Return);
    }});
    click_native(row->get_options_button());
    EXPECT_EQ(item->get_file_format_options().get_tga_options().pixel_format, 1u);
    EXPECT_TRUE(row->has_alpha_warning());
}

TEST_F(ExportRowTest, ClicksOnTheThumbnailToggleAndOnTheMarkPlaceReport)
{
    click(50, 20);
    EXPECT_FALSE(row->is_checked());
    EXPECT_FALSE(item->is_checked());
    EXPECT_EQ(checked_events, 1);
    // The mark's place answers even where no mark is drawn.
    click(620 - 190 + 5, 20);
    EXPECT_EQ(warning_events, 1);
    EXPECT_EQ(checked_events, 1);
    // Set from the dialog: nothing raised, the item untouched.
    row->set_checked(true);
    EXPECT_EQ(checked_events, 1);
    EXPECT_FALSE(item->is_checked());

    row->set_progress(40);
    EXPECT_EQ(row->get_progress_text(), L"40%");
    row->set_image_sizes(1600, 1200, 1600, 1200);
    EXPECT_EQ(row->get_size_text(), L"1600x1200");
    ASSERT_TRUE(row->has_thumbnail());
    EXPECT_DOUBLE_EQ(static_cast<double>(row->get_image_rect().top), 8);
    // A preview under 16 pixels on a side keeps the thumbnail as it was.
    row->set_image_sizes(1600, 0, 15, 500);
    EXPECT_EQ(row->get_size_text(), L"1600x0");
    EXPECT_TRUE(row->has_thumbnail());
    EXPECT_DOUBLE_EQ(static_cast<double>(row->get_image_rect().top), 8);
}

// Without a thumbnail the frame is grey inside one 2-unit ring in the frame colour: one unit outside the frame's
// edge and one inside it.
TEST_F(ExportRowTest, TheThumbnailFrameIsOneRingTwoUnitsWide)
{
    form->show(Controls::SHOW_NORMAL);
    const QImage image = row->get_handle().get_view()->get_native_view()->grab().toImage();
    const Controls::RGBColor ring = Controls::Utils::blend_system_colors(0, 1000, 30);
    const std::array<int, 3> frame{ring.red, ring.green, ring.blue};
    const std::array<int, 3> grey{192, 192, 192};
    // The frame spans 35 to 83 across and 2 to 50 down; probed half-way down its left and right edges.
    EXPECT_EQ(ParvaneTest::rgb_at(image, 34, 26), frame);
    EXPECT_EQ(ParvaneTest::rgb_at(image, 35, 26), frame);
    EXPECT_EQ(ParvaneTest::rgb_at(image, 36, 26), grey);
    EXPECT_EQ(ParvaneTest::rgb_at(image, 81, 26), grey);
    EXPECT_EQ(ParvaneTest::rgb_at(image, 82, 26), frame);
    EXPECT_EQ(ParvaneTest::rgb_at(image, 83, 26), frame);
}

} // namespace
