// The options forms of the writable formats: what each shows of its options and
// writes back, and the forms run modally on the offscreen platform through a
// format's request for changes.
#include "Application/Dialogs/BmpOptionsForm.h"
#include "Application/Dialogs/ExrOptionsForm.h"
#include "Application/Dialogs/FormatOptionsChoice.h"
#include "Application/Dialogs/FormatOptionsRequest.h"
#include "Application/Dialogs/JpgOptionsForm.h"
#include "Application/Dialogs/PngOptionsForm.h"
#include "Application/Dialogs/TgaOptionsForm.h"
#include "Application/Dialogs/TifOptionsForm.h"

#include "Application/DialogTestSupport.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ValueControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::FormatOptionsChoice;

// An options object of the framework's kind, released before it goes.
template <class Options>
struct Owned : Options
{
    ~Owned() override { this->release(); }
};

TEST(FormatOptionsChoiceTest, EachCodeShowsItsButtonAndUnknownCodesShowNone)
{
    Owned<PVNCommon::PNGOptionsType> png;
    png.bit_depth = 2;
    png.compression = 3;
    png.transparency = 1;
    EXPECT_EQ(PVN::load_png_choice(png), (FormatOptionsChoice{{1, 2}, {false}, 0}));
    png.compression = 7;
    png.bit_depth = 0;
    EXPECT_EQ(PVN::load_png_choice(png), (FormatOptionsChoice{{-1, -1}, {false}, 0}));

    Owned<PVNCommon::TGAOptionsType> tga;
    tga.pixel_format = 3;
    tga.flip_row_order = true;
    EXPECT_EQ(PVN::load_tga_choice(tga), (FormatOptionsChoice{{2}, {true}, 0}));

    Owned<PVNCommon::TIFFOptionsType> tiff;
    tiff.pixel_type = 4;
    tiff.compression = 1;
    tiff.transparency = 2;
    EXPECT_EQ(PVN::load_tif_choice(tiff), (FormatOptionsChoice{{2, 1}, {true}, 0}));
    tiff.pixel_type = 1;
    EXPECT_EQ(PVN::load_tif_choice(tiff).groups[0], -1);

    // The defaults: 32 bit BMP without flipping; PIZ, float and alpha for
    // OpenEXR; quality 98 for JPEG.
    EXPECT_EQ(PVN::load_bmp_choice(Owned<PVNCommon::BMPOptionsType>()), (FormatOptionsChoice{{1}, {false}, 0}));
    EXPECT_EQ(PVN::load_exr_choice(Owned<PVNCommon::EXROptionsType>()),
              (FormatOptionsChoice{{3, 1}, {true, false}, 0}));
    EXPECT_EQ(PVN::load_jpg_choice(Owned<PVNCommon::JPEGOptionsType>()), (FormatOptionsChoice{{}, {true}, 98}));
    Owned<PVNCommon::EXROptionsType> exr;
    exr.bit_depth = 0;
    exr.compression = 9;
    EXPECT_EQ(PVN::load_exr_choice(exr).groups, (std::vector<std::int32_t>{-1, -1}));
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    jpeg.quality = 250;
    EXPECT_EQ(PVN::load_jpg_choice(jpeg).value, 100u);
}

TEST(FormatOptionsChoiceTest, StoringWritesTheCodesAndNoButtonWritesTheLastCode)
{
    struct Case
    {
        FormatOptionsChoice choice;
        std::uint32_t first, second, third;
    };
    // PNG: bit depth, compression, transparency.
    for (const Case& test : {Case{{{0, 0}, {true}, 0}, 1, 1, 2}, Case{{{1, 1}, {false}, 0}, 2, 2, 1},
                             Case{{{-1, -1}, {false}, 0}, 2, 3, 1}})
    {
        Owned<PVNCommon::PNGOptionsType> png;
        PVN::store_png_choice(test.choice, png);
        EXPECT_EQ(std::vector<std::uint32_t>({png.bit_depth, png.compression, png.transparency}),
                  std::vector<std::uint32_t>({test.first, test.second, test.third}));
    }
    // TIFF: channel kind, compression, transparency.
    for (const Case& test : {Case{{{0, 0}, {true}, 0}, 2, 0, 2}, Case{{{2, 2}, {false}, 0}, 4, 2, 1},
                             Case{{{-1, -1}, {true}, 0}, 5, 2, 2}})
    {
        Owned<PVNCommon::TIFFOptionsType> tiff;
        PVN::store_tif_choice(test.choice, tiff);
        EXPECT_EQ(std::vector<std::uint32_t>({tiff.pixel_type, tiff.compression, tiff.transparency}),
                  std::vector<std::uint32_t>({test.first, test.second, test.third}));
    }
    // OpenEXR: compression, bit depth, transparency.
    for (const Case& test : {Case{{{0, 0}, {false, true}, 0}, 0, 1, 1}, Case{{{-1, -1}, {true, false}, 0}, 4, 2, 2}})
    {
        Owned<PVNCommon::EXROptionsType> exr;
        PVN::store_exr_choice(test.choice, exr);
        EXPECT_EQ(std::vector<std::uint32_t>({exr.compression, exr.bit_depth, exr.transparency}),
                  std::vector<std::uint32_t>({test.first, test.second, test.third}));
        EXPECT_EQ(exr.flip_row_order, test.choice.checks[1]);
    }
    Owned<PVNCommon::TGAOptionsType> tga;
    PVN::store_tga_choice({{0}, {true}, 0}, tga);
    EXPECT_EQ(tga.pixel_format, 1u);
    EXPECT_TRUE(tga.flip_row_order);
    PVN::store_tga_choice({{-1}, {false}, 0}, tga);
    EXPECT_EQ(tga.pixel_format, 3u);
    Owned<PVNCommon::BMPOptionsType> bmp;
    PVN::store_bmp_choice({{0}, {true}, 0}, bmp);
    EXPECT_EQ(bmp.pixel_format, 1u);
    EXPECT_TRUE(bmp.flip_row_order);
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    PVN::store_jpg_choice({{}, {false}, 140}, jpeg);
    EXPECT_EQ(jpeg.quality, 100u);
    EXPECT_FALSE(jpeg.full_precision);
}

class FormatOptionsFormsTest : public ApplicationFixture
{
};

TEST_F(FormatOptionsFormsTest, OnlyOkWritesAndEscapeWithShiftDoesNothing)
{
    Owned<PVNCommon::PNGOptionsType> png;
    png.bit_depth = 2;
    png.compression = 3;
    png.transparency = 1;
    {
        PVN::PngOptionsForm form(nullptr, png);
        Zelk::ReleaseGuard guard(form);
        EXPECT_EQ(form.get_form().get_text(), L"PNG Options");
        later({[&] {
                   EXPECT_TRUE(form.get_radio(0, 1).is_checked());
                   EXPECT_TRUE(form.get_radio(1, 2).is_checked());
                   EXPECT_FALSE(form.get_check(0).is_checked());
                   click_native(form.get_radio(0, 0));
                   click_native(form.get_check(0));
                   press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
               },
               [&] { press_key(form.get_form(), Qt::Key_Escape); }});
        EXPECT_FALSE(form.run());
        guard.release();
    }
    EXPECT_EQ(png.bit_depth, 2u);
    EXPECT_EQ(png.transparency, 1u);

    Owned<PVNCommon::TIFFOptionsType> tiff;
    tiff.compression = 1;
    PVN::TifOptionsForm form(nullptr, tiff);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_TRUE(form.get_radio(1, 1).is_checked());
        click_native(form.get_radio(1, 2));
        press_key(form.get_form(), Qt::Key_Return);
    }});
    EXPECT_TRUE(form.run());
    EXPECT_EQ(tiff.compression, 2u);
    guard.release();
}

TEST_F(FormatOptionsFormsTest, EscapeWhileCancelIsDisabledDoesNothing)
{
    Owned<PVNCommon::BMPOptionsType> bmp;
    PVN::BmpOptionsForm form(nullptr, bmp);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               form.get_cancel_button().set_enabled(false);
               press_key(form.get_form(), Qt::Key_Escape);
           },
           [&] {
               EXPECT_TRUE(form.get_form().is_visible());
               click_native(form.get_radio(0, 0));
               press_key(form.get_form(), Qt::Key_Return);
           }});
    EXPECT_TRUE(form.execute());
    EXPECT_EQ(bmp.pixel_format, 1u);
    guard.release();
}

TEST_F(FormatOptionsFormsTest, JpegQualityTypedAndNotCommittedIsStored)
{
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    PVN::JpgOptionsForm form(nullptr, jpeg);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_EQ(form.get_quality_control().get_value(), 98u);
        // Still in the edit, not committed, when OK is pressed.
        form.get_quality_control().get_edit()->set_text(L"42");
        click_native(form.get_ok_button());
    }});
    EXPECT_TRUE(form.execute());
    EXPECT_EQ(jpeg.quality, 42u);
    guard.release();
}

// The quality's edit keeps room for three digits beside the track: a 175-unit track with a 43-unit gap does not fit
// in the control at all.
TEST_F(FormatOptionsFormsTest, JpegQualityEditKeepsItsWidthBesideTheTrack)
{
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    PVN::JpgOptionsForm form(nullptr, jpeg);
    Zelk::ReleaseGuard guard(form);
    const Controls::ValueControl& quality = form.get_quality_control();
    const double width = quality.get_bounds().width();
    EXPECT_LT(width, 175.0 + 43.0);
    double offset = 0;
    double gap = 0;
    quality.get_layout_metrics(offset, gap);
    EXPECT_GE(width - offset - gap, 40.0);
    EXPECT_GT(quality.get_edit()->get_bounds().width(), 30.0);
    guard.release();
}

TEST_F(FormatOptionsFormsTest, ApplicationRequestsOpenTheFormAndSaveTheSettingsOnOkOnly)
{
    PVNCommon::FileFormatOptions& options = application->get_file_format_options();
    const std::filesystem::path file = home.data_folder() / "FileFormatOptions.xml";
    std::filesystem::remove(file);
    struct Case
    {
        std::wstring format;
        int key;
        bool accepted;
    };
    for (const Case& test :
         {Case{L"TGA", Qt::Key_Escape, false}, Case{L"EXR", Qt::Key_Escape, false}, Case{L"TGA", Qt::Key_Return, true}})
    {
        later({[&] {
            Controls::Form* shown = Controls::Form::get_running_form(application->get_environment());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->get_text(), test.format == L"TGA" ? L"TGA Options" : L"OpenEXR Options");
            press_key(*shown, test.key);
        }});
        EXPECT_EQ(options.request_changes(test.format), test.accepted) << Zelk::Strings::to_utf8(test.format);
        EXPECT_EQ(std::filesystem::exists(file), test.accepted);
    }
    // PFM has no form: its request is accepted at once.
    EXPECT_TRUE(options.request_changes(L"PFM"));
}

} // namespace
