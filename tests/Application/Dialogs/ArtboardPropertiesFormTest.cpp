// The artboard properties dialog offscreen on a temporary project: a new artboard with the new-image defaults,
// the name and size refusals that keep the dialog open (an image the caches cannot hold among them, with
// nothing written), an edit that keeps its own name, Cancel writing nothing, and an import of three files of
// which two are one picture and one is broken.
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Dialogs/ArtboardPropertiesForm.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "support/ControlEvents.h"

#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;

class ArtboardPropertiesFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        project = std::make_unique<PVN::XProject>(PVN::DocumentServices::get(), wide(home.root() / "project"));
        fs::create_directories(home.root() / "pictures");
    }
    void TearDown() override
    {
        project->release();
        project.reset();
        ApplicationFixture::TearDown();
    }
    fs::path write_picture(const std::string& name, int width, int height)
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint8_t* pixel = bitmap.get_row_data(y) + x * 4;
                pixel[0] = static_cast<std::uint8_t>(x * 5);
                pixel[1] = static_cast<std::uint8_t>(y * 7);
                pixel[2] = 90;
                pixel[3] = 255;
            }
        const fs::path path = home.root() / "pictures" / name;
        Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_fast);
        closer.close();
        return path;
    }
    // Clicks OK and answers whether the dialog stayed open.
    static bool refused(PVN::ArtboardPropertiesForm& form)
    {
        click_native(form.get_ok_button());
        return form.get_form().get_modal_result() == 0;
    }

    std::unique_ptr<PVN::XProject> project;
};

TEST_F(ArtboardPropertiesFormTest, ANewArtboardGetsTheDefaultsAndEveryRefusalKeepsTheDialog)
{
    ScriptedAlerts alerts;
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_new_image_width(320);
    preferences.set_new_image_height(200);
    preferences.set_new_image_color({0.25, 0.5, 0.75, 1});
    project->add_artboard(std::make_unique<PVN::Artboard>(project.get(), L"Sky"));
    PVN::Artboard artboard(project.get(), L"Fresh");
    Zelk::ReleaseGuard artboard_guard(artboard);
    PVN::ArtboardPropertiesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);

    const std::wstring forbidden = L"The artboard name must not contain the following characters: \\/:*?\"<>|";
    const std::wstring too_large = L"The image dimensions must not exceed 65536x65536 pixels.";
    struct Case
    {
        std::wstring name;
        std::int32_t width;
        std::int32_t height;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {L"Artboard name", 10, 10, L"Please enter the artboard name."},
        {L"a:b", 10, 10, forbidden},
        {L"tab\there", 10, 10, forbidden},
        {L"Sky", 10, 10, L"There's already an artboard named Sky in the project. The artboard name must be unique."},
        {L"sky", 0, 100, L"The image must have the dimensions of 1x1 pixels or larger."},
        {L"sky", 65537, 1, too_large},
        {L"sky", INT32_MAX, 1, too_large},
    };
    later({[&] {
               EXPECT_EQ(form.get_form().get_text(), L"New Artboard");
               EXPECT_EQ(form.get_ok_button().get_text(), L"Create");
               EXPECT_EQ(form.get_name_edit().get_text(), L"Fresh");
               EXPECT_TRUE(form.get_blank_button().is_checked());
               EXPECT_EQ(form.get_width_edit().get_integer_value(), 320);
               EXPECT_EQ(form.get_height_edit().get_integer_value(), 200);
               EXPECT_EQ(form.get_swatch().get_color().green, 0.5);
               EXPECT_FALSE(form.get_image_list().is_enabled());
               ASSERT_EQ(form.get_image_list().get_count(), 1);
               EXPECT_EQ(form.get_image_list().get_item_text(0), L"No imported images");

               for (const Case& test : cases)
               {
                   form.get_name_edit().set_text(test.name);
                   form.get_width_edit().set_integer_value(test.width);
                   form.get_height_edit().set_integer_value(test.height);
                   const std::size_t before = alerts.requests().size();
                   EXPECT_TRUE(refused(form)) << test.name;
                   ASSERT_EQ(alerts.requests().size(), before + 1) << test.name;
                   EXPECT_EQ(alerts.requests().back().message, test.message) << test.name;
               }
               // Nothing of a refused request reached the artboard.
               EXPECT_EQ(artboard.get_name(), L"Fresh");
               EXPECT_EQ(artboard.get_width(), 320);

               click_native(form.get_imported_button());
               EXPECT_TRUE(form.get_image_list().is_enabled());
               EXPECT_FALSE(form.get_width_edit().is_enabled());
               EXPECT_TRUE(refused(form));
               EXPECT_EQ(alerts.requests().back().message,
                         L"There are no images in the project. Use the Import button to import them.");

               click_native(form.get_blank_button());
               form.get_name_edit().set_text(std::wstring(200, L'n'));
               form.get_width_edit().set_integer_value(65536);
               form.get_height_edit().set_integer_value(1);
               form.get_dithering_box().set_checked(false);
               form.get_gamma_edit().set_real_value(1.8);
           },
           [&] {
               // Room for 65536 x 1 is there; Return in the height field reaches OK.
               form.get_height_edit().set_focus();
               press_key(form.get_form(), Qt::Key_Return);
           }});
    EXPECT_TRUE(form.execute(&artboard, true));
    guard.release();
    EXPECT_EQ(artboard.get_name(), std::wstring(200, L'n'));
    EXPECT_EQ(artboard.get_width(), 65536);
    EXPECT_EQ(artboard.get_height(), 1);
    EXPECT_EQ(artboard.get_source(), PVN::Artboard::SOURCE_COLOR);
    EXPECT_FALSE(artboard.get_settings().UseOutputDithering);
    EXPECT_EQ(artboard.get_settings().Gamma, 1.8);
    EXPECT_EQ(preferences.get_new_image_width(), 65536u);
    EXPECT_EQ(preferences.get_new_image_height(), 1u);
    artboard_guard.release();
}

TEST_F(ArtboardPropertiesFormTest, AnEditKeepsItsOwnNameAndCancelWritesNothing)
{
    ScriptedAlerts alerts;
    project->add_image(101, L"first.png", 40, 30, 1000);
    project->add_image(102, L"second.png", 64, 48, 1000);
    PVN::Artboard* other = project->add_artboard(std::make_unique<PVN::Artboard>(project.get(), L"Other"));
    PVN::Artboard* board = project->add_artboard(std::make_unique<PVN::Artboard>(project.get(), L"Board"));
    board->set_image(102);
    board->set_size(64, 48);
    ASSERT_NE(other, nullptr);

    {
        PVN::ArtboardPropertiesForm form(nullptr, PVN::ServicesHost::get(), project.get());
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            EXPECT_EQ(form.get_form().get_text(), L"Artboard Properties");
            EXPECT_EQ(form.get_ok_button().get_text(), L"Ok");
            EXPECT_TRUE(form.get_imported_button().is_checked());
            EXPECT_EQ(form.get_image_list().get_item_text(0), L"first.png - 40 x 30 px");
            EXPECT_EQ(form.get_image_list().get_selected_index(), 1);
            form.get_name_edit().set_text(L"Other");
            EXPECT_TRUE(refused(form));
            form.get_name_edit().set_text(L"Renamed");
            form.get_image_list().set_selected_index(0);
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.execute(board, false));
        guard.release();
    }
    EXPECT_EQ(board->get_name(), L"Board");
    EXPECT_EQ(board->get_image_id(), 102u);
    ASSERT_EQ(alerts.messages().size(), 1u);

    PVN::ArtboardPropertiesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        // Its own name passes; a name differing only in case is another name.
        EXPECT_EQ(form.get_name_edit().get_text(), L"Board");
        form.get_image_list().set_selected_index(0);
        click_native(form.get_ok_button());
    }});
    EXPECT_TRUE(form.execute(board, false));
    guard.release();
    EXPECT_EQ(board->get_name(), L"Board");
    EXPECT_EQ(board->get_image_id(), 101u);
    EXPECT_EQ(board->get_width(), 40);
    EXPECT_EQ(board->get_height(), 30);
    EXPECT_EQ(alerts.messages().size(), 1u);
}

// The dialog opens centred over the window that opened it, wherever that window is on the display.
TEST_F(ArtboardPropertiesFormTest, OpensCentredOnItsParentWindow)
{
    ScriptedAlerts alerts;
    Controls::Form owner(&application->get_environment(), Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(owner);
    owner.set_bounds({20, 30, 620, 530});
    PVN::Artboard artboard(project.get(), L"Fresh");
    Zelk::ReleaseGuard artboard_guard(artboard);
    PVN::ArtboardPropertiesForm form(&owner, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        const Controls::ControlRect parent = owner.get_bounds();
        const Controls::ControlRect shown = form.get_form().get_bounds();
        EXPECT_NEAR((shown.left + shown.right) / 2, (parent.left + parent.right) / 2, 1.0);
        EXPECT_NEAR((shown.top + shown.bottom) / 2, (parent.top + parent.bottom) / 2, 1.0);
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.execute(&artboard, true));
    guard.release();
    artboard_guard.release();
}

TEST_F(ArtboardPropertiesFormTest, AnImportReportsEachKindAndSelectsTheNewImage)
{
    ScriptedAlerts alerts;
    const fs::path picture = write_picture("photo.png", 40, 30);
    const fs::path broken = home.root() / "pictures" / "broken.png";
    std::ofstream(broken) << "not a picture";
    PVN::Artboard artboard(project.get(), L"Board");
    Zelk::ReleaseGuard artboard_guard(artboard);
    PVN::ArtboardPropertiesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    form.set_file_chooser([&](Controls::Control*, std::vector<std::wstring>& paths) {
        paths = {wide(picture), wide(picture), wide(broken)};
        return true;
    });
    later({[&] {
        click_native(form.get_imported_button());
        click_native(form.get_import_button());
        for (int pass = 0; pass < 500 && !form.get_form().is_enabled(); ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.01);
        EXPECT_TRUE(form.get_form().is_enabled());
        ASSERT_EQ(form.get_image_list().get_count(), 1);
        EXPECT_EQ(form.get_image_list().get_item_text(0), L"photo.png - 40 x 30 px");
        EXPECT_EQ(form.get_image_list().get_selected_index(), 0);
        click_native(form.get_ok_button());
    }});
    EXPECT_TRUE(form.execute(&artboard, false));
    guard.release();
    ASSERT_EQ(alerts.messages().size(), 1u);
    EXPECT_EQ(alerts.messages()[0], L"Import results:\n- Successfully imported: photo.png\n"
                                    L"- Skipped (duplicate path): photo.png\n"
                                    L"- Import failed due to errors: broken.png\n");
    EXPECT_EQ(alerts.requests()[0].headline, L"Import Results");
    ASSERT_EQ(project->get_image_count(), 1u);
    EXPECT_EQ(artboard.get_source(), PVN::Artboard::SOURCE_IMAGE);
    EXPECT_EQ(artboard.get_image_id(), project->get_image_at(0).get_image_id());
    EXPECT_EQ(artboard.get_width(), 40);
    artboard_guard.release();
}

} // namespace
