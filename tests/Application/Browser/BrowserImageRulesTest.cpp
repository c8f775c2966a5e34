// The main window's image rules that need no window: recent-files submenus, the clipboard's types and notices,
// the copy's reservation, and the save's file names and HDR decisions.
#include "Application/Browser/Logic/ClipboardImageRules.h"
#include "Application/Browser/Logic/RecentFilesMenu.h"
#include "Application/Browser/Logic/SaveImageRules.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Pasteboard.h"

#include "PVNCommon/Preferences/Options.h"

#include "Zelk_Core/Object.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using namespace PVN;

// Tables of inputs are run through the rule functions and compared with the expected results, so a
// changed rule shows up as a failing row. This helper reduces menu items to their captions, which
// lets a whole submenu be compared at once. Two tests go beyond plain functions: one compares the
// clipboard wrapper's formats with the list the rules give, the other passes a real options object
// through the notice to see that the answer is stored in it.
std::vector<std::wstring> captions(const std::vector<RecentFilesMenu::Item>& items)
{
    std::vector<std::wstring> result;
    for (const RecentFilesMenu::Item& item : items)
        result.push_back(item.caption);
    return result;
}

TEST(RecentFilesMenu, CaptionsUseTheWholePathOnlyWhereNamesClash)
{
    // The brackets mark a path that went through the shortener. The third caption has none, so a
    // unique name is shown bare.
    const auto shorten = [](const std::wstring& path) { return L"<" + path + L">"; };
    // photo.png and Photo.PNG count as the same name, so letter case does not keep two files apart
    // and both show their paths.
    const std::vector<RecentFilesMenu::Item> items =
        RecentFilesMenu::items(132, {L"/a/photo.png", L"/b/Photo.PNG", L"/c/other.png"}, shorten);
    EXPECT_EQ(captions(items), (std::vector<std::wstring>{L"1 </a/photo.png>", L"2 </b/Photo.PNG>", L"3 other.png"}));
    // Ids start one above the submenu's own: 132 + 1 for the first entry, 132 + 3 for the third.
    EXPECT_EQ(items[0].id, 133u);
    EXPECT_EQ(items[2].id, 135u);

    // An empty list still gives one item, disabled, with id 143 + 10 = 153. That lies just past
    // the nine entry ids 144 to 152, so it cannot be taken for a file.
    const std::vector<RecentFilesMenu::Item> empty = RecentFilesMenu::items(143, {}, shorten);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].id, 153u);
    EXPECT_EQ(empty[0].caption, L"Empty");
    EXPECT_FALSE(empty[0].enabled);

    // More than nine entries show the first nine.
    std::vector<std::wstring> many;
    for (int index = 0; index < 12; ++index)
        many.push_back(L"/f/" + std::to_wstring(index) + L".png");
    const std::vector<RecentFilesMenu::Item> nine = RecentFilesMenu::items(121, many, shorten);
    ASSERT_EQ(nine.size(), 9u);
    // 121 + 9 = 130 is the last entry id. Its caption counts from 1 while the file names count
    // from 0, hence "9 8.png".
    EXPECT_EQ(nine.back().id, 130u);
    EXPECT_EQ(nine.back().caption, L"9 8.png");
}

TEST(RecentFilesMenu, ItemsChooseTheirEntryOnlyInsideTheList)
{
    // The reverse direction: a chosen menu id and the present list size give a zero-based entry,
    // or nothing.
    struct Case
    {
        std::uint32_t id;
        std::size_t size;
        std::optional<std::size_t> entry;
    };
    // The entry is id - 132 - 1, so 135 gives 2. With three files, 136 would give 3, which is past
    // the end and chooses nothing.
    const Case cases[] = {
        {133, 3, 0},
        {135, 3, 2},
        {136, 3, std::nullopt},
        {141, 9, 8},
        // The submenu itself, the placeholder and the next submenu's items choose nothing.
        {132, 9, std::nullopt},
        {142, 9, std::nullopt},
        {144, 9, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(RecentFilesMenu::entry_of(132, test.id, test.size), test.entry) << test.id;
}

TEST(ClipboardImageRules, PasteTakesTheFirstTypeOfTheReadOrder)
{
    using namespace Zelk::IO;
    // The set has an order of its own that plays no part: the result has to follow the read order
    // of the rules.
    struct Case
    {
        std::set<int> offered;
        int taken;
    };
    // Together the rows fix parts of the order: OpenEXR before PNG, PNG before TIFF, TGA before
    // PFM and BMP, JPEG before BMP. An empty offer gives clipboard_none.
    const Case cases[] = {
        {{clipboard_png, clipboard_tiff}, clipboard_png},
        {{clipboard_png, clipboard_openexr}, clipboard_openexr},
        {{clipboard_bmp, clipboard_jpeg}, clipboard_jpeg},
        {{clipboard_bmp, clipboard_pfm, clipboard_tga}, clipboard_tga},
        {{clipboard_bmp}, clipboard_bmp},
        {{}, clipboard_none},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ClipboardImageRules::first_offered([&](int type) { return test.offered.count(type) != 0; }),
                  test.taken);
    // The order matters in this comparison: OpenEXR is listed ahead of PNG.
    EXPECT_EQ(ClipboardImageRules::written_types(), (std::vector<int>{clipboard_openexr, clipboard_png}));
    // The wrapper has to offer the same list as the rules. The check is an EXPECT, which goes on
    // after a failure, so the release below still runs.
    NativeClipboardWrapper clipboard;
    EXPECT_EQ(clipboard.get_output_formats(), ClipboardImageRules::written_types());
    clipboard.release();
}

TEST(ClipboardImageRules, LongNoticeTextsAreCutAt160Characters)
{
    // The boundary lies between 159 and 160: a text of 159 characters comes back unchanged, one of
    // 160 keeps its characters and gets the dots. The 200 characters of the last case keep 150 +
    // 10 and end up 163 long.
    EXPECT_EQ(ClipboardImageRules::cut_notice_text(std::wstring(159, L'a')), std::wstring(159, L'a'));
    EXPECT_EQ(ClipboardImageRules::cut_notice_text(std::wstring(160, L'b')), std::wstring(160, L'b') + L"...");
    EXPECT_EQ(ClipboardImageRules::cut_notice_text(std::wstring(150, L'c') + std::wstring(50, L'd')),
              std::wstring(150, L'c') + std::wstring(10, L'd') + L"...");
}

TEST(ClipboardImageRules, TheCopyReservationNeverOverflowsAndIsCapped)
{
    // Half of 54 bytes plus four a pixel: 100 x 50 gives 20054 / 2 = 10027. An empty image still
    // reserves 27.
    EXPECT_EQ(ClipboardImageRules::copy_stream_reservation(100, 50), (54u + 100u * 50u * 4u) / 2u);
    EXPECT_EQ(ClipboardImageRules::copy_stream_reservation(0, 0), 27u);
    // 40000 x 40000 overflows 32 bits (6.4 GB as a BMP); the reservation stops at the cap.
    EXPECT_EQ(ClipboardImageRules::copy_stream_reservation(40000, 40000), ClipboardImageRules::RESERVATION_CAP);
    // Here even 64 bits are too few. A wrapped product of the two sizes would be 1 and the
    // reservation (54 + 4) / 2 = 29, so the size has to be limited before it is multiplied out.
    EXPECT_EQ(ClipboardImageRules::copy_stream_reservation(~std::uint64_t(0), ~std::uint64_t(0)),
              ClipboardImageRules::RESERVATION_CAP);
}

TEST(SaveImageRules, FileNamesGetTheFormatsExtensionOnlyWithoutOne)
{
    using namespace SaveImageRules;
    struct Case
    {
        const wchar_t* path;
        std::uint32_t format;
        const wchar_t* written;
    };
    // An extension already typed wins over the chosen format: picture.png stays so for JPG. A lone
    // dot at the end is no extension and is kept, which gives picture..jpg.
    const Case cases[] = {
        {L"/p/picture", JPG, L"/p/picture.jpg"},     {L"/p/picture.", JPG, L"/p/picture..jpg"},
        {L"/p/picture.png", JPG, L"/p/picture.png"}, {L"/p/my.folder/picture", PNG, L"/p/my.folder/picture"},
        {L"/p/picture", TGA, L"/p/picture.tga"},     {L"/p/picture", PFM, L"/p/picture.pfm"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(complete_file_name(test.path, test.format), test.written) << test.path;
    // Numbers that are no known format throw, so a file is not written under an incomplete name.
    for (const std::uint32_t format : {0u, 8u})
        EXPECT_THROW(complete_file_name(L"/p/picture", format), Zelk::StateError);
}

TEST(SaveImageRules, OnlyHdrFormatsAskTheClippingQuestionAndWriteHdrColour)
{
    using namespace SaveImageRules;
    // One expected value serves both functions, so the question and the written colour cannot
    // drift apart for a format.
    struct Case
    {
        std::uint32_t format;
        std::uint32_t tiff_pixel_type;
        bool hdr;
    };
    // The pixel type decides for TIF alone, where 4, 5 and 6 are HDR. PNG stays false with type 4
    // and EXR stays true with type 2, which shows that the other formats ignore it.
    const Case cases[] = {
        {PNG, 4, false}, {JPG, 4, false}, {BMP, 4, false}, {TGA, 4, false}, {EXR, 2, true}, {PFM, 2, true},
        {TIF, 2, false}, {TIF, 3, false}, {TIF, 4, true},  {TIF, 5, true},  {TIF, 6, true}, {TIF, 7, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(asks_hdr_question(test.format, test.tiff_pixel_type, true), test.hdr) << test.format;
        // With the last argument false the question is not asked, not even for EXR and PFM.
        EXPECT_FALSE(asks_hdr_question(test.format, test.tiff_pixel_type, false)) << test.format;
        // Final and Diffuse are written as HDR colour in an HDR format; other channels never are.
        EXPECT_EQ(hdr_colour_output(1, test.format, test.tiff_pixel_type), test.hdr) << test.format;
        EXPECT_EQ(hdr_colour_output(2, test.format, test.tiff_pixel_type), test.hdr) << test.format;
        EXPECT_FALSE(hdr_colour_output(4, test.format, test.tiff_pixel_type)) << test.format;
        EXPECT_FALSE(hdr_colour_output(3, test.format, test.tiff_pixel_type)) << test.format;
    }
}

TEST(SaveImageRules, TheDiscreteNoticeNeedsSeamlessDiscreteOutputOfANonIntegerAspectRatio)
{
    using namespace SaveImageRules;
    // The first four values decide whether a notice is due; effect then chooses which of the two
    // it is.
    struct Case
    {
        bool seamless, discrete;
        std::int32_t width, height;
        bool effect;
        DiscreteNotice notice;
    };
    // 300 x 200 has the ratio 1.5 and gets a notice, as does the upright 200 x 300; 888 x 222
    // gives 4 and 530 x 530 gives 1, so they get none. A width of 0 has no usable ratio and gives
    // none either.
    const Case cases[] = {
        {true, true, 300, 200, true, DiscreteNotice::OutputNotSeamless},
        {true, true, 200, 300, false, DiscreteNotice::IntegerAspectRatio},
        {true, true, 888, 222, true, DiscreteNotice::None},
        {true, true, 530, 530, false, DiscreteNotice::None},
        {false, true, 300, 200, true, DiscreteNotice::None},
        {true, false, 300, 200, true, DiscreteNotice::None},
        {true, true, 0, 200, true, DiscreteNotice::None},
    };
    for (const Case& item : cases)
        EXPECT_EQ(discrete_notice(item.seamless, item.discrete, item.width, item.height, item.effect), item.notice)
            << item.width << "x" << item.height;
    // The sizes named in the text follow the rule themselves: their ratios are 2, 1 and 4.
    EXPECT_NE(discrete_notice_text(DiscreteNotice::OutputNotSeamless).find(L"(200x100, 530x530, 888x222 pixels"),
              std::wstring::npos);
    EXPECT_NE(discrete_notice_text(DiscreteNotice::IntegerAspectRatio).find(L"Help: Discrete Filters."),
              std::wstring::npos);
    // No notice gives an empty text, without the link.
    EXPECT_TRUE(discrete_notice_text(DiscreteNotice::None).empty());
    // The link follows the effect text directly and the texture text after its trailing space.
    const std::wstring link =
        Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), L"", L"Help: Discrete Filters.");
    EXPECT_EQ(discrete_notice_text(DiscreteNotice::OutputNotSeamless),
              L"The output image might be non-seamless. For seamless output, this filter needs a source image with an "
              L"integer aspect ratio (200x100, 530x530, 888x222 pixels and the like.)" +
                  link);
    EXPECT_EQ(discrete_notice_text(DiscreteNotice::IntegerAspectRatio),
              L"This filter produces seamless textures only within a region with an integer aspect ratio. Because of "
              L"that, a part of the image will be left unused \u2013 trim it to get a seamless texture. " +
                  link);
}

// The notice is asked only while its option is on, and the answer ("show it again") becomes the option.
TEST(SaveImageRules, TheDiscreteNoticeIsAskedWhileItsOptionIsOnAndTheAnswerIsStored)
{
    using namespace SaveImageRules;
    for (const DiscreteNotice notice : {DiscreteNotice::OutputNotSeamless, DiscreteNotice::IntegerAspectRatio})
    {
        // New options in each pass, so the answer given for one notice cannot switch off the
        // other. The guard releases them also when the assertion below leaves the test early.
        PVNCommon::Options options;
        Zelk::ReleaseGuard guard(options);
        // Reads the setting that belongs to the notice of this pass; it is a function because the
        // value is compared before and after the answer.
        const auto option = [&] {
            return notice == DiscreteNotice::OutputNotSeamless ? options.get_notify_output_not_seamless()
                                                               : options.get_notify_integer_aspect_ratio();
        };
        ASSERT_TRUE(option());
        int asked = 0;
        // Stands in for the user: it counts the questions, checks the text and answers false,
        // meaning not to show the notice again.
        const auto answer_no_more = [&](const std::wstring& text) {
            ++asked;
            EXPECT_EQ(text, discrete_notice_text(notice));
            return false;
        };
        offer_discrete_notice(notice, options, answer_no_more);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(option());
        // The stored false now holds the question back, so the count stays at 1.
        offer_discrete_notice(notice, options, answer_no_more);
        EXPECT_EQ(asked, 1);
        offer_discrete_notice(DiscreteNotice::None, options, answer_no_more);
        EXPECT_EQ(asked, 1);
    }
}

} // namespace
