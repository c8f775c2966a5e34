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
#include "Controls/Widgets/WidgetTestSupport.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/PushButton.h"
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
    EXPECT_EQ(PVN::load_png_choice(png), (FormatOptionsChoice{{1, 2}, {false}}));
    png.compression = 7;
    png.bit_depth = 0;
    EXPECT_EQ(PVN::load_png_choice(png), (FormatOptionsChoice{{-1, -1}, {false}}));

    Owned<PVNCommon::TGAOptionsType> tga;
    tga.pixel_format = 3;
    tga.flip_row_order = true;
    EXPECT_EQ(PVN::load_tga_choice(tga), (FormatOptionsChoice{{2}, {true}}));

    Owned<PVNCommon::TIFFOptionsType> tiff;
    tiff.pixel_type = 4;
    tiff.compression = 1;
    tiff.transparency = 2;
    EXPECT_EQ(PVN::load_tif_choice(tiff), (FormatOptionsChoice{{2, 1}, {true}}));
    tiff.pixel_type = 1;
    EXPECT_EQ(PVN::load_tif_choice(tiff).groups[0], -1);
}

TEST(FormatOptionsChoiceTest, StoringWritesTheCodesAndNoButtonWritesTheLastCode)
{
    struct Case
    {
        FormatOptionsChoice choice;
        std::uint32_t first, second, third;
    };
    // PNG: bit depth, compression, transparency.
    for (const Case& test :
         {Case{{{0, 0}, {true}}, 1, 1, 2}, Case{{{1, 1}, {false}}, 2, 2, 1}, Case{{{-1, -1}, {false}}, 2, 3, 1}})
    {
        Owned<PVNCommon::PNGOptionsType> png;
        PVN::store_png_choice(test.choice, png);
        EXPECT_EQ(std::vector<std::uint32_t>({png.bit_depth, png.compression, png.transparency}),
                  std::vector<std::uint32_t>({test.first, test.second, test.third}));
    }
    // TIFF: channel kind, compression, transparency.
    for (const Case& test :
         {Case{{{0, 0}, {true}}, 2, 0, 2}, Case{{{2, 2}, {false}}, 4, 2, 1}, Case{{{-1, -1}, {true}}, 5, 2, 2}})
    {
        Owned<PVNCommon::TIFFOptionsType> tiff;
        PVN::store_tif_choice(test.choice, tiff);
        EXPECT_EQ(std::vector<std::uint32_t>({tiff.pixel_type, tiff.compression, tiff.transparency}),
                  std::vector<std::uint32_t>({test.first, test.second, test.third}));
    }
    Owned<PVNCommon::TGAOptionsType> tga;
    PVN::store_tga_choice({{0}, {true}}, tga);
    EXPECT_EQ(tga.pixel_format, 1u);
    EXPECT_TRUE(tga.flip_row_order);
    PVN::store_tga_choice({{-1}, {false}}, tga);
    EXPECT_EQ(tga.pixel_format, 3u);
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
               click_native(form.get_24_bit_button());
               press_key(form.get_form(), Qt::Key_Return);
           }});
    EXPECT_TRUE(form.execute());
    EXPECT_EQ(bmp.pixel_format, 1u);
    guard.release();
}

// What each form shows of the options at their defaults; OK without a change
// answers true and writes nothing new.
TEST_F(FormatOptionsFormsTest, DefaultOptionsShowAsStoredAndOkWithoutAChangeKeepsThem)
{
    Owned<PVNCommon::BMPOptionsType> bmp;
    {
        PVN::BmpOptionsForm form(nullptr, bmp);
        Zelk::ReleaseGuard guard(form);
        EXPECT_EQ(form.get_form().get_text(), L"BMP Options");
        later({[&] {
            EXPECT_FALSE(form.get_24_bit_button().is_checked());
            EXPECT_TRUE(form.get_32_bit_button().is_checked());
            EXPECT_FALSE(form.get_flip_row_order_box().is_checked());
            click_native(form.get_ok_button());
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
    }
    EXPECT_EQ(bmp.pixel_format, 2u);
    EXPECT_FALSE(bmp.flip_row_order);

    Owned<PVNCommon::EXROptionsType> exr;
    {
        PVN::ExrOptionsForm form(nullptr, exr);
        Zelk::ReleaseGuard guard(form);
        EXPECT_EQ(form.get_form().get_text(), L"OpenEXR Options");
        later({[&] {
            for (std::size_t code = 0; code < PVN::ExrOptionsForm::COMPRESSION_COUNT; ++code)
                EXPECT_EQ(form.get_compression_button(code).is_checked(), code == 3) << code;
            EXPECT_FALSE(form.get_half_button().is_checked());
            EXPECT_TRUE(form.get_float_button().is_checked());
            EXPECT_TRUE(form.get_alpha_box().is_checked());
            EXPECT_FALSE(form.get_flip_row_order_box().is_checked());
            click_native(form.get_ok_button());
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
    }
    EXPECT_EQ(std::vector<std::uint32_t>({exr.compression, exr.bit_depth, exr.transparency}),
              std::vector<std::uint32_t>({3, 2, 2}));
    EXPECT_FALSE(exr.flip_row_order);

    Owned<PVNCommon::JPEGOptionsType> jpeg;
    {
        PVN::JpgOptionsForm form(nullptr, jpeg);
        Zelk::ReleaseGuard guard(form);
        EXPECT_EQ(form.get_form().get_text(), L"JPEG Options");
        later({[&] {
            EXPECT_EQ(form.get_quality_control().get_value(), 98u);
            EXPECT_TRUE(form.get_full_precision_box().is_checked());
            click_native(form.get_ok_button());
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
    }
    EXPECT_EQ(jpeg.quality, 98u);
    EXPECT_TRUE(jpeg.full_precision);
}

// The BMP and OpenEXR forms write what their controls hold on OK.
TEST_F(FormatOptionsFormsTest, OkWritesTheChosenButtonsAndBoxes)
{
    Owned<PVNCommon::BMPOptionsType> bmp;
    {
        PVN::BmpOptionsForm form(nullptr, bmp);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            click_native(form.get_24_bit_button());
            click_native(form.get_flip_row_order_box());
            click_native(form.get_ok_button());
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
    }
    EXPECT_EQ(bmp.pixel_format, 1u);
    EXPECT_TRUE(bmp.flip_row_order);

    // Each compression button writes its own code.
    for (std::uint32_t code = 0; code < PVN::ExrOptionsForm::COMPRESSION_COUNT; ++code)
    {
        Owned<PVNCommon::EXROptionsType> exr;
        exr.compression = code == 3 ? 0 : 3;
        PVN::ExrOptionsForm form(nullptr, exr);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            click_native(form.get_compression_button(code));
            click_native(form.get_half_button());
            click_native(form.get_alpha_box());
            click_native(form.get_flip_row_order_box());
            click_native(form.get_ok_button());
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
        EXPECT_EQ(std::vector<std::uint32_t>({exr.compression, exr.bit_depth, exr.transparency}),
                  std::vector<std::uint32_t>({code, 1, 1}));
        EXPECT_TRUE(exr.flip_row_order);
    }
}

// OpenEXR codes outside their lists show no button of the group; OK then writes
// 32-bit float and PXR24.
TEST_F(FormatOptionsFormsTest, OpenExrCodesOutsideTheirListsShowNoButtonAndStoreTheLastCode)
{
    Owned<PVNCommon::EXROptionsType> exr;
    exr.bit_depth = 0;
    exr.compression = 9;
    PVN::ExrOptionsForm form(nullptr, exr);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        for (std::size_t code = 0; code < PVN::ExrOptionsForm::COMPRESSION_COUNT; ++code)
            EXPECT_FALSE(form.get_compression_button(code).is_checked()) << code;
        EXPECT_FALSE(form.get_half_button().is_checked());
        EXPECT_FALSE(form.get_float_button().is_checked());
        press_key(form.get_form(), Qt::Key_Return);
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
    EXPECT_EQ(exr.bit_depth, 2u);
    EXPECT_EQ(exr.compression, 4u);
}

// A stored quality above 100 shows as 100 and is written back as 100.
TEST_F(FormatOptionsFormsTest, JpegQualityAboveTheRangeShowsAndStoresAsTheLargest)
{
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    jpeg.quality = 250;
    PVN::JpgOptionsForm form(nullptr, jpeg);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_EQ(form.get_quality_control().get_value(), 100u);
        click_native(form.get_full_precision_box());
        click_native(form.get_ok_button());
    }});
    EXPECT_TRUE(form.execute());
    guard.release();
    EXPECT_EQ(jpeg.quality, 100u);
    EXPECT_FALSE(jpeg.full_precision);
}

TEST_F(FormatOptionsFormsTest, JpegQualityTypedAndNotCommittedIsStored)
{
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    PVN::JpgOptionsForm form(nullptr, jpeg);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_EQ(form.get_quality_control().get_value(), 98u);
        // Typed in place of the shown number and still in the edit, not committed, when OK is pressed.
        Controls::Edit& edit = *form.get_quality_control().get_edit();
        QWidget* field = edit.get_handle().get_view()->get_native_view();
        WidgetTests::press_key(field, Qt::Key_Backspace);
        WidgetTests::press_key(field, Qt::Key_Backspace);
        WidgetTests::type_text(field, "42");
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
