// The HDRI import dialog: the size rule, the checks of Import with their messages, an oversized picture
// refused from its header, and a small panorama imported under the progress form into the storage.
#include "Application/Dialogs/HDRIImportForm.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/DialogTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <gtest/gtest.h>


namespace
{

using namespace ParvaneApplicationTest;

// Both limits are inclusive, so 2000x2000 and 2x2 give the empty message that means the size is
// allowed. The upper limit is looked at first: 3000x1 breaks both rules and gets the "larger"
// message. One side out of range is enough, as 2001x1000 and 1x100 show.
TEST(HDRIImportSize, UpperLimitFirstThenLower)
{
    const std::wstring larger = L"The HDRI image cannot be larger than 2000x2000 pixels.";
    const std::wstring smaller = L"The HDRI image cannot be smaller than 2x2 pixels.";
    const struct
    {
        std::int64_t width, height;
        std::wstring message;
    } cases[] = {
        {2000, 2000, L""}, {2, 2, L""},       {2001, 1000, larger}, {3000, 1, larger},
        {1, 100, smaller}, {100, 1, smaller}, {0, 0, smaller},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::HDRIImportForm::check_size(test.width, test.height), test.message)
            << test.width << "x" << test.height;
}

class HDRIImportFormTest : public ApplicationFixture
{
protected:
    // Writes a picture of the given size into the test's home folder and returns its path. The
    // channel values run from 0 to 4, for example (1 * 7 + 0 * 3) % 5 = 2 at x = 1, y = 0, so the
    // file holds values above 1. The file is released before the path is returned, which leaves
    // the form to open it afterwards.
    std::wstring write_pfm(const char* name, int width, int height)
    {
        Zelk::Graphics::BitmapRGB_F32 picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (float& channel : picture.get_row(y)[x].channels)
                    channel = static_cast<float>((x * 7 + y * 3) % 5);
        const std::wstring path = Zelk::Strings::widen((home.root() / name).string());
        Zelk::IO::File file(path, Zelk::IO::File::mode_create);
        Zelk::Graphics::write_pfm(picture, file, true);
        file.release();
        return path;
    }
};

// Walks through the refusals of Import in one run of the form. Each step corrects what the
// previous Return was refused for, so the list of messages at the end also fixes the order of the
// checks: file name given, file present, display name given, then the picture's size.
TEST_F(HDRIImportFormTest, ImportChecksItsEntriesInOrderAndStaysOpen)
{
    const std::wstring huge = write_pfm("wide.pfm", 2001, 4);
    const std::wstring tiny = write_pfm("tiny.pfm", 1, 100);
    ScriptedAlerts alerts;
    PVN::HDRIImportForm form(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(form);
    // The steps are queued before execute() because that call returns only when the dialog closes;
    // they run from its event loop. The first one presses Return with both entries still empty,
    // and the missing file name is reported first.
    later({[&] { press_key(form.get_form(), Qt::Key_Return); },
           [&] {
               form.get_file_edit().set_text(L"/no/such/panorama.exr");
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               // This picture is already too wide, yet the expected message is the one for the
               // display name, which is still empty. That shows the name is checked before the
               // size.
               form.get_file_edit().set_text(huge);
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               // With the name given and the wide file still entered, the same picture now gets
               // the size message.
               form.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Sky"));
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               form.get_file_edit().set_text(tiny);
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               // Five refusals must have left the dialog open. Escape with Shift held must not
               // close it either, which the next step looks at before it presses plain Escape.
               EXPECT_TRUE(form.get_form().is_visible());
               press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
           },
           [&] {
               EXPECT_TRUE(form.get_form().is_visible());
               press_key(form.get_form(), Qt::Key_Escape);
           }});
    // Escape ends the run as cancelled, so execute() returns false.
    EXPECT_FALSE(form.execute());
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{
                                     L"Please specify the filename.",
                                     L"The specified HDRI file cannot be found.",
                                     L"Please specify the display name.",
                                     L"The HDRI image cannot be larger than 2000x2000 pixels.",
                                     L"The HDRI image cannot be smaller than 2x2 pixels.",
                                 }));
    for (const PVNCommon::MessageBoxRequest& request : alerts.requests())
        EXPECT_EQ(request.headline, L"HDRI Import");
    guard.release();
}

// A panorama whose header claims 60000 x 30000 pixels is refused for its size: its header is read, and the image
// memory budget, which such a picture exceeds, holds only for decoding.
TEST_F(HDRIImportFormTest, APanoramaWhoseHeaderClaimsAHugeSizeGetsTheSizeMessage)
{
    const std::wstring path = (home.root() / "huge.exr").wstring();
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        // The corners of an OpenEXR window are inclusive, so a maximum of (59999, 29999) from the
        // origin means 60000 x 30000 pixels.
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(59999, 29999));
        Imf::Header header(window, window);
        for (const char* name : {"R", "G", "B"})
            header.channels().insert(name, Imf::Channel(Imf::HALF));
        {
            // The inner scope makes the OpenEXR writer and its adapter go away before the file is
            // closed. The writer still writes its table of line offsets when it is destroyed, so
            // closing first would take the stream from under it.
            Zelk::Graphics::StreamImfOStream adapter(file);
            Imf::OutputFile picture(adapter, header); // no pixels: the header and an empty table of line offsets
        }
        closer.close();
    }
    ScriptedAlerts alerts;
    PVN::HDRIImportForm form(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(form);
    // File and name are both filled in, so the size is the one check left that can refuse the
    // picture. The next step closes the form, which a refusal leaves open.
    later({[&] {
               form.get_file_edit().set_text(path);
               form.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Sky"));
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] { press_key(form.get_form(), Qt::Key_Escape); }});
    EXPECT_FALSE(form.execute());
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::wstring>{L"The HDRI image cannot be larger than 2000x2000 pixels."}));
    guard.release();
}

TEST_F(HDRIImportFormTest, ASmallPanoramaIsImportedIntoTheStorage)
{
    const std::wstring path = write_pfm("sky.pfm", 16, 8);
    ScriptedAlerts alerts;
    PVN::HDRIImportForm form(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(form);
    // One step is enough here: a successful import closes the dialog by itself, and execute()
    // returns true without a further key.
    later({[&] {
        form.get_file_edit().set_text(path);
        form.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Small Sky"));
        press_key(form.get_form(), Qt::Key_Return);
    }});
    EXPECT_TRUE(form.execute());
    EXPECT_TRUE(alerts.requests().empty());
    const std::wstring id = form.get_import_manager().get_environment_id();
    // An empty id means nothing was imported, so the test stops here rather than look up an
    // environment that does not exist.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(application->get_environment_storage().get_environment(id).m_name.get_value(), L"Small Sky");
    guard.release();
}

// 600x300 passes the size rule, so Return starts the import and the second step finds it running
// under the progress form. Cancelling there must make execute() return false and leave no
// environment id.
TEST_F(HDRIImportFormTest, CancelInTheProgressFormStopsTheImport)
{
    const std::wstring path = write_pfm("wide.pfm", 600, 300);
    ScriptedAlerts alerts;
    PVN::HDRIImportForm form(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               form.get_file_edit().set_text(path);
               form.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Wide"));
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] { form.get_progress_form().cancel(); }});
    // The clock covers the run and the release of the guard, so an import that went on working
    // after the cancel and held up either of them would also break the limit of five seconds.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(form.execute());
    guard.release();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(form.get_import_manager().get_environment_id().empty());
}

} // namespace
