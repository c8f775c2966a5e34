// The imported images window: its texts as tables (sizes at the unit edges, the status line, usage notes and
// tooltips, the import summary) and the window offscreen on a temporary project: the status and buttons by
// selection, an image in use that cannot be deleted (an artboard's background, read by a filter's preset or by an
// artboard's filter settings), renaming with F2, and an import of the same file twice.
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Dialogs/ImportedImagesForm.h"
#include "Application/Dialogs/ImportedImagesTexts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListKeys.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "support/ControlEvents.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
using Record = PVN::ProjectImportManager::ImportRecord;

// The unit changes at powers of 1000 while the number is divided by powers of 1024, hence the
// small values at the edges: 1000 bytes is 0.98 of a KB and shows as "0 KB". KB drops the fraction
// (999999 / 1024 = 976.6 gives 976), while larger units are rounded to two decimals (5000000000000
// bytes is 4.547 TB and gives 4.55). The largest 64-bit value stays in TB, as no larger unit
// follows.
TEST(ImportedImagesTextsTest, ByteSizesStatusAndUsage)
{
    struct Size
    {
        std::uint64_t bytes;
        const wchar_t* text;
    };
    for (const Size& test :
         {Size{0, L"0 B"}, Size{999, L"999 B"}, Size{1000, L"0 KB"}, Size{999999, L"976 KB"}, Size{1000000, L"0.95 MB"},
          Size{1000000000, L"0.93 GB"}, Size{5000000000000ull, L"4.55 TB"}, Size{~0ull, L"16777216.00 TB"}})
        EXPECT_EQ(PVN::format_byte_size(test.bytes), test.text) << test.bytes;

    struct Status
    {
        std::size_t count;
        std::size_t selected;
        const wchar_t* text;
    };
    // The total is 3000 bytes and the selection 999 in each case. A selection takes precedence
    // over the total, and the word "total" appears only with more than one image. 3000 / 1024 =
    // 2.9 is cut to "2 KB".
    for (const Status& test :
         {Status{0, 0, L"No imported images"}, Status{1, 0, L"1 imported image, 2 KB"},
          Status{1, 1, L"1 image selected (999 B)"}, Status{3, 0, L"3 imported images, 2 KB total"},
          Status{3, 1, L"1 image selected (999 B)"}, Status{3, 2, L"2 images selected (999 B)"}})
        EXPECT_EQ(PVN::imported_images_status(test.count, 3000, test.selected, 999), test.text);

    // The names of artboards outweigh the flag for the project: one artboard is named even when
    // the flag is set, and several are counted. The flag decides the text only when no artboard is
    // given.
    EXPECT_EQ(PVN::image_usage_text({}, false), L"unused");
    EXPECT_EQ(PVN::image_usage_text({}, true), L"used in project");
    EXPECT_EQ(PVN::image_usage_text({L"Artboard 01"}, true), L"used in Artboard 01");
    EXPECT_EQ(PVN::image_usage_text({L"A", L"B"}, false), L"used in 2 artboards");
    // A tooltip appears only when it adds something. A single artboard's background gives none,
    // since the usage text already names that artboard. Otherwise the uses are listed with their
    // roles in a fixed order: backgrounds, filter controls, then presets.
    EXPECT_EQ(PVN::image_usage_tooltip({}, {}, {}), L"");
    EXPECT_EQ(PVN::image_usage_tooltip({L"A"}, {}, {}), L"");
    EXPECT_EQ(PVN::image_usage_tooltip({L"A", L"B"}, {}, {}), L"A (used as a background), B (used as a background).");
    EXPECT_EQ(PVN::image_usage_tooltip({L"A"}, {L"C"}, {L"p.pvxml"}),
              L"A (used as a background), C (used in filter controls), p.pvxml (used in filter presets).");
}

TEST(ImportedImagesTextsTest, ImportSummaries)
{
    // Builds one import record. The error text is set on successful records too, so the expected
    // messages also show that it is used only for a failed one.
    const auto record = [](std::int32_t status, bool duplicate, const wchar_t* path) {
        Record made;
        made.m_status = status;
        made.m_is_duplicate = duplicate;
        made.m_path = path;
        made.m_error = L"Bad file.";
        return made;
    };
    // No records give an empty message, and a single record gives a whole sentence instead of the
    // list of results.
    EXPECT_EQ(PVN::import_results_message({}), L"");
    EXPECT_EQ(PVN::import_results_message({record(Record::IMPORTED, false, L"/a/x.png")}),
              L"x.png was successfully imported into the project.");
    EXPECT_EQ(PVN::import_results_message({record(Record::ALREADY_IN_PROJECT, false, L"/a/x.png")}),
              L"x.png was not imported, because an identical image is already imported into the project.");
    EXPECT_EQ(PVN::import_results_message({record(Record::FAILED, false, L"/a/x.png")}),
              L"Could not import x.png\nBad file.");
    // Several records are grouped by outcome. A group with one file names it and a larger one is
    // counted, so the two failures become "2 images" and their error texts are left out. The
    // second record has the status IMPORTED, but its duplicate flag moves it to the skipped ones.
    EXPECT_EQ(PVN::import_results_message(
                  {record(Record::IMPORTED, false, L"/a/x.png"), record(Record::IMPORTED, true, L"/a/x.png"),
                   record(Record::FAILED, false, L"/a/y.png"), record(Record::FAILED, false, L"/a/z.png")}),
              L"Import results:\n- Successfully imported: x.png\n- Skipped duplicate: x.png\n"
              L"- Import failed due to errors: 2 images\n");
}

// Gives each test an empty project in the temporary home folder. The form and the artboards
// receive it as a plain pointer, so it has to outlive them; the forms are locals of the test
// bodies and are gone before TearDown runs.
class ImportedImagesFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the project is built from the document services and
        // the home folder it prepares.
        ApplicationFixture::SetUp();
        project = std::make_unique<PVN::XProject>(PVN::DocumentServices::get(), wide(home.root() / "project"));
        fs::create_directories(home.root() / "pictures");
    }
    void TearDown() override
    {
        // The reverse of SetUp: the project goes while the application still exists. This
        // release() is the project's own method, called through the pointer; the reset() after it
        // destroys the object.
        project->release();
        project.reset();
        ApplicationFixture::TearDown();
    }
    // Writes an opaque 40x30 PNG and returns its path. The seed goes into red and blue, so
    // pictures with different small seeds differ in their pixels, while the same seed repeats the
    // same picture. With seed 1 the first pixel is (1, 0, 40, 255).
    fs::path write_picture(const std::string& name, int seed)
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
            {
                // Four bytes per pixel: pixel x of the row starts at byte x * 4, in the order red,
                // green, blue, alpha.
                std::uint8_t* pixel = bitmap.get_row_data(y) + x * 4;
                pixel[0] = static_cast<std::uint8_t>(x * 5 + seed);
                pixel[1] = static_cast<std::uint8_t>(y * 7);
                pixel[2] = static_cast<std::uint8_t>(seed * 40);
                pixel[3] = 255;
            }
        const fs::path path = home.root() / "pictures" / name;
        Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_fast);
        // Closed explicitly before the path is returned, so the file is finished when the form
        // reads it.
        closer.close();
        return path;
    }
    // Marks the rows in the list's model and then has the form bring its status line and buttons
    // up to date, so a test can check them straight after this call. An empty list clears the
    // selection.
    void select(PVN::ImportedImagesForm& form, const std::vector<int>& indices)
    {
        form.get_list_box().model().set_marked_indices(indices);
        form.update_state();
    }

    std::unique_ptr<PVN::XProject> project;
};

TEST_F(ImportedImagesFormTest, AnImportOfTheSameFileTwiceAddsOneImageAndSumsItUp)
{
    ScriptedAlerts alerts;
    const fs::path picture = write_picture("a.png", 1);
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    // Takes the place of the file dialog: it hands over the same path twice, and returning true
    // stands for a confirmed choice.
    form.set_file_chooser([&](Controls::Control*, std::vector<std::wstring>& paths) {
        paths = {wide(picture), wide(picture)};
        return true;
    });
    later({[&] {
        EXPECT_EQ(form.get_status_label().get_text(), L"No imported images");
        EXPECT_FALSE(form.get_delete_button().is_enabled());
        EXPECT_FALSE(form.get_rename_button().is_enabled());
        click_native(form.get_import_button());
        // The import goes on after the click has returned, and the form is disabled until it ends.
        EXPECT_FALSE(form.get_form().is_enabled());
        // The event loop has to be run from here for the import to finish, as this step itself
        // occupies it. The 500 passes of 0.01 seconds limit the wait to about five seconds, and
        // the loop stops as soon as the form is enabled again.
        for (int pass = 0; pass < 500 && !form.get_form().is_enabled(); ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.01);
        EXPECT_TRUE(form.get_form().is_enabled());
        EXPECT_EQ(form.get_list_box().get_item_count(), 1);
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.execute());
    guard.release();
    // One message sums up both paths instead of one message per file. The size is asserted first
    // because the next line reads the first element.
    ASSERT_EQ(alerts.messages().size(), 1u);
    EXPECT_EQ(alerts.messages()[0], L"Import results:\n- Successfully imported: a.png\n- Skipped duplicate: a.png\n");
    EXPECT_EQ(project->get_image_count(), 1u);
}

TEST_F(ImportedImagesFormTest, SelectionDrivesTheStatusAndAnImageInUseStays)
{
    // The images get the ids 100 to 102 at the positions 0 to 2, with 1000 bytes apiece. Together
    // that is 3000 bytes, shown as "2 KB"; two of them are 2000 bytes, shown as "1 KB" because the
    // fraction is dropped.
    for (int index = 0; index < 3; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    auto artboard = std::make_unique<PVN::Artboard>(project.get(), L"Board");
    // The artboard refers to its background by id: 100 is the image in the first row, the one that
    // must not be deletable below.
    artboard->set_image(100);
    project->add_artboard(std::move(artboard));
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               EXPECT_EQ(form.get_status_label().get_text(), L"3 imported images, 2 KB total");
               select(form, {1, 2});
               EXPECT_EQ(form.get_status_label().get_text(), L"2 images selected (1 KB)");
               EXPECT_TRUE(form.get_delete_button().is_enabled());
               // Deleting works on several images at once, but renaming needs a single one.
               EXPECT_FALSE(form.get_rename_button().is_enabled());
               // The background of an artboard: Delete is off and Forward Delete does nothing.
               select(form, {0});
               EXPECT_FALSE(form.get_delete_button().is_enabled());
               press_key(form.get_form(), Qt::Key_Delete);
               EXPECT_EQ(project->get_image_count(), 3u);
               // F2 renames; Return commits.
               project->set_modified(false);
               // The project was just marked as unmodified, so the modified flag checked in the
               // next step can come only from the rename.
               select(form, {2});
               press_key(form.get_form(), Qt::Key_F2);
               EXPECT_TRUE(form.get_rename_edit().is_visible());
               EXPECT_EQ(form.get_rename_edit().get_text(), L"image2.png");
               form.get_rename_edit().set_text(L"renamed");
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               // Checked in a step of its own, after the event loop has had a turn to deal with
               // Return. That Return commits the edit and does not close the window, so the Close
               // button is still there to click.
               EXPECT_FALSE(form.get_rename_edit().is_visible());
               EXPECT_EQ(project->get_image_at(2).get_display_name(), L"renamed");
               EXPECT_TRUE(project->is_modified());
               click_native(form.get_close_button());
           }});
    // The Close button makes execute() return true, unlike Escape, which gives false in the import
    // test above.
    EXPECT_TRUE(form.execute());
    guard.release();
}

// The item under the pointer is lightly tinted, and only while the pointer is over it.
TEST_F(ImportedImagesFormTest, ReturnRenamesTheImageTheEditWasOpenedOverWhenAnotherItemWasCurrent)
{
    for (int index = 0; index < 2; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               // A click on the first row, then two control-clicks on the second: it is marked and unmarked again and
               // stays the current item, while the first is the one selected.
               Controls::ListBoxModel& model = form.get_list_box().model();
               // One unit below the top edge of the second row, so that the click lands inside it
               // and not on the border with the first.
               const double second_row = model.get_item_top(1) + 1;
               model.mouse_down(model.get_item_top(0) + 1, 1, 0);
               model.mouse_up(1);
               // The first control-click marks the second row and the second one takes the mark
               // away again; both leave it as the current item.
               for (int click = 0; click < 2; ++click)
               {
                   model.mouse_down(second_row, 1, Controls::ListKeys::CONTROL_BIT);
                   model.mouse_up(1);
               }
               // The two assertions secure the situation the test needs: the marked row and the
               // current row are different. If they were the same, the rename could not show which
               // of them it follows.
               ASSERT_EQ(model.get_marked_indices(), std::vector<int>{0});
               ASSERT_EQ(model.get_selected_index(), 1);
               press_key(form.get_form(), Qt::Key_F2);
               // F2 opens the edit over the marked image, not over the current item. The next step
               // checks that Return writes to that same image and leaves the other name alone.
               EXPECT_EQ(form.get_rename_edit().get_text(), L"image0.png");
               form.get_rename_edit().set_text(L"renamed");
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               EXPECT_EQ(project->get_image_at(0).get_display_name(), L"renamed");
               EXPECT_EQ(project->get_image_at(1).get_display_name(), L"image1.png");
               click_native(form.get_close_button());
           }});
    EXPECT_TRUE(form.execute());
    guard.release();
}

TEST_F(ImportedImagesFormTest, TheItemUnderThePointerIsTintedUntilThePointerLeaves)
{
    for (int index = 0; index < 3; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        Controls::ListBox& list = form.get_list_box();
        // Nothing may be selected, as the colour of a selected row would differ from the others
        // without a pointer over it.
        select(form, {});
        // The height of the first row serves for the three of them, so their places below are
        // plain multiples of it.
        const double row = list.model().get_item_height(0);
        const int x = static_cast<int>(list.get_client_rect().width()) - 3;
        // The background at the far end of each item, away from the tile and the texts.
        const auto item_colours = [&] {
            // Takes a new picture of the list on each call, so that a later call shows the current
            // tint. The sample for a row lies three units below its top: with a row height of 50
            // that would be 3, 53 and 103.
            const QImage image = list.get_handle().get_view()->get_native_view()->grab().toImage();
            std::vector<std::array<int, 3>> colours;
            for (int index = 0; index < 3; ++index)
                colours.push_back(ParvaneTest::rgb_at(image, x, static_cast<int>(row * index + 3)));
            return colours;
        };
        const auto move_over = [](Controls::Control& control, double px, double py) {
            // The system cursor and the mouse event are given the same place, so code that reads
            // either of them sees the pointer there.
            Controls::Utils::set_cursor_position(control.client_to_screen({px, py}));
            ParvaneTest::send_mouse(control, Zelk::EC_EVENT_MOUSE_MOVED, px, py, 0);
        };
        const std::vector<std::array<int, 3>> plain = item_colours();
        // The rows must look alike at first; only then does a difference in the second row prove
        // the tint.
        EXPECT_EQ(plain[0], plain[1]);
        EXPECT_EQ(plain[1], plain[2]);
        // One and a half row heights down is the middle of the second item. Its neighbours must
        // keep their colours.
        move_over(list, 20, row * 1.5);
        std::vector<std::array<int, 3>> hovered = item_colours();
        EXPECT_NE(hovered[1], plain[1]);
        EXPECT_EQ(hovered[0], plain[0]);
        EXPECT_EQ(hovered[2], plain[2]);
        // The pointer leaves the list for another control, and the colours must return exactly to
        // those before the hover.
        move_over(form.get_close_button(), 5, 5);
        EXPECT_EQ(item_colours(), plain);
        click_native(form.get_close_button());
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
}

TEST_F(ImportedImagesFormTest, ARowDraggedOutOfTheListShowsTheDeclinedCursorAndKeepsTheOrder)
{
    // The cursors as the program makes them with its main window.
    application->load_drag_cursors();
    for (int index = 0; index < 3; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        Controls::ListBox& list = form.get_list_box();
        select(form, {0});
        // Over the Close button, which takes no drop.
        const Zelk::NativePoint over = list.screen_to_client(form.get_close_button().client_to_screen({5, 5}));
        // The events go to the list even when the pointer is over the button, because the drag
        // began there; that is why the button's point was converted to the list's coordinates. The
        // first move stays within the list's column and the second goes out to the button, where
        // the declined cursor is needed. An exception on the way fails the test.
        EXPECT_NO_THROW({
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 20, 10, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, 20, 40, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, over.x, over.y, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, over.x, over.y, ParvaneTest::LEFT);
        });
        EXPECT_EQ(project->get_image_at(0).get_display_name(), L"image0.png");
        EXPECT_EQ(project->get_image_at(2).get_display_name(), L"image2.png");
        click_native(form.get_close_button());
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
}

// The dropped rows move as one block in the project and in the list, and stay selected.
TEST_F(ImportedImagesFormTest, RowsDroppedInTheListMoveInTheProjectAndStaySelected)
{
    // The cursors as the program makes them with its main window.
    application->load_drag_cursors();
    for (int index = 0; index < 3; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    // Adding the images comes before this, so the modified flag checked at the end tells of the
    // move alone.
    project->set_modified(false);
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        Controls::ListBox& list = form.get_list_box();
        select(form, {0});
        const double row = list.model().get_item_height(0);
        // The drop place follows the pointer.
        const auto at = [&](std::int32_t code, double y) {
            Controls::Utils::set_cursor_position(list.client_to_screen({20, y}));
            ParvaneTest::send_mouse(list, code, 20, y, ParvaneTest::LEFT);
        };
        // Pressed in the middle of the first row, dragged to the edge of the second, then to 2.8
        // row heights. That is in the lower half of the third row (2.5 to 3.0), so the drop lands
        // behind it and the first image becomes the last.
        at(Zelk::EC_EVENT_MOUSE_DOWN, row / 2);
        at(Zelk::EC_EVENT_MOUSE_DRAGGED, row);
        at(Zelk::EC_EVENT_MOUSE_DRAGGED, row * 2.8);
        at(Zelk::EC_EVENT_MOUSE_UP, row * 2.8);
        // The names are read through the data of the list's items, which checks the order on
        // screen separately from the order in the project; the two must agree after the drop.
        std::vector<std::wstring> shown;
        for (int index = 0; index < list.get_item_count(); ++index)
            shown.push_back(static_cast<PVN::ImportedImagesForm::ImageItem*>(list.model().get_item_data(index))
                                ->image->get_display_name());
        EXPECT_EQ(project->get_image_at(2).get_display_name(), L"image0.png");
        EXPECT_EQ(project->get_image_at(0).get_display_name(), L"image1.png");
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"image1.png", L"image2.png", L"image0.png"}));
        // The selection follows the image and not the position: row 0 was marked before the drop,
        // and the same image is now row 2.
        EXPECT_EQ(list.model().get_marked_indices(), std::vector<int>{2});
        EXPECT_TRUE(project->is_modified());
        click_native(form.get_close_button());
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
}

TEST_F(ImportedImagesFormTest, AnImageReadByAPresetOrByAnArtboardsFilterSettingsIsInUse)
{
    using namespace PVNLib::Serialization;
    for (int index = 0; index < 3; ++index)
        project->add_image(static_cast<std::uint32_t>(100 + index), L"image" + std::to_wstring(index) + L".png", 40, 30,
                           1000);
    // Builds the stored form of a filter control that reads an image. The reference is made of the
    // image's id and an extension, such as "101.png", and has nothing to do with the display name,
    // which is "image1.png" for that image.
    const auto read_image = [](DataItem& controls, const wchar_t* image) {
        controls.add_item(L"Control").add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(image);
    };
    // A filter of the library whose second preset reads image 101.
    PVNLib::FilterStorage& storage = application->open_filter_library().get_filter_storage();
    auto filter = PVNLib::FilterInfo::create();
    filter->init_from_cached_info(wide(home.root() / "Wood.pvxml"), PVNLib::CachedFilterInfo(), false);
    // The same id is the key of the artboard's filter settings below, which ties those settings to
    // this filter.
    filter->set_offline_id(L"Custom Filters_Wood");
    read_image(filter->add_preset().get_controls(), L"101.png");
    storage.get_user_filters().push_back(std::move(filter));
    // An artboard whose stored settings of that filter read image 102.
    auto artboard = std::make_unique<PVN::Artboard>(project.get(), L"Board");
    // Indexing by the filter's id creates the settings entry. The artboard has no background here,
    // so its filter settings are the one thing that puts image 102 in use.
    read_image(artboard->get_filters_data()[L"Custom Filters_Wood"].get_controls(), L"102.png");
    project->add_artboard(std::move(artboard));
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), project.get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        // Image 100 is read by nothing and can be deleted. This shows that the button is off for
        // the other two because of their uses.
        select(form, {0});
        EXPECT_TRUE(form.get_delete_button().is_enabled());
        for (const int used : {1, 2})
        {
            select(form, {used});
            EXPECT_FALSE(form.get_delete_button().is_enabled()) << used;
            // The key is tried as well as the button, since it is a second way to delete; the
            // count after the loop shows that neither image went.
            press_key(form.get_form(), Qt::Key_Delete);
        }
        EXPECT_EQ(project->get_image_count(), 3u);
        click_native(form.get_close_button());
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
}

} // namespace
