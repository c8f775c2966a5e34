// The submission wizard's render page on its own: where the first image's surface channels go among the
// submitted images, and a filter whose script fails to render ends the wizard after a single message, with
// nothing left to ask.
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/RenderPage.h"

#include "Application/OnlineLibraryFixture.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <functional>

namespace
{

using namespace ParvaneApplicationTest;

class RenderPageTest : public OnlineLibraryFixture
{
protected:
    // Renders the test filter's nine images on the wizard's render page; the images by slot and the channels
    // rendered for the first image.
    struct Rendered
    {
        std::vector<std::vector<std::uint8_t>> images;
        std::uint64_t channels = 0;
        // The slots there are when the wizard has been built, before the page is shown.
        std::size_t prepared_slots = 0;
    };
    Rendered render(const wchar_t* name)
    {
        PVNLib::FilterInfo filter;
        PVNLib::Version version;
        EXPECT_EQ(filter.load(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR) + L"/documents/" + name, version),
                  PVNLib::FILTER_READ_OK)
            << Zelk::Strings::to_utf8(filter.get_read_error());
        const std::vector<std::int32_t> problems;
        PVN::FilterSubmitForm wizard(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance(), filter,
                                     1, &problems);
        Zelk::ReleaseGuard guard(wizard);
        Rendered rendered;
        rendered.prepared_slots = wizard.m_render_page->get_images().size();
        std::function<void()> wait = [&] {
            if (wizard.m_render_page->get_current_image() <= 8)
                return QTimer::singleShot(20, wait);
            rendered.images = wizard.m_render_page->get_images();
            rendered.channels = wizard.m_render_page->get_channels_to_render();
            wizard.close_without_question();
        };
        later({[&wizard] { wizard.go_to_page(wizard.m_render_page); }, wait});
        close_running_window_after(600000);
        wizard.execute();
        watchdog.reset();
        guard.release();
        return rendered;
    }
};

TEST_F(RenderPageTest, TheSurfaceChannelsOfTheFirstImageFillTheirSlotsWhenTheyShowSomething)
{
    // Two small filters whose height input is fed by a noise and whose other surface inputs are constants: the
    // channels made from the height are sent with the first image, the constant ones leave their slots empty. The
    // colour image is sent for every image, also when the filter shows one flat colour.
    const struct
    {
        const wchar_t* filter;
        std::size_t slot_count;
        std::vector<std::size_t> surface_slots;
    } rows[] = {
        // Lit: bump 11 and normal 14; diffuse 12, the occlusions 10 and 15, metallic 13 and the specular
        // channels 16 and 17 are constant.
        {L"LitBumps.pvxml", 18, {11, 14}},
        // Physically based: normal 13 and height 14; albedo 10, roughness 11, metallic 12, occlusion 15 and
        // emission 16 are constant.
        {L"PhysicalBumps.pvxml", 17, {13, 14}},
        // A colour filter whose result is one flat colour: its only channel is constant, the nine colour images
        // are rendered all the same.
        {L"FlatColor.pvxml", 10, {}},
    };
    // The images are encoded with the page's own options: the user's export options stay as the user set them.
    PVNCommon::FileFormatOptions& options = PVN::LocalApplication::get_instance().get_file_format_options();
    options.get_jpeg_options().quality = 70;
    options.get_exr_options().bit_depth = 1;
    options.get_exr_options().compression = 3;
    for (const auto& row : rows)
    {
        const Rendered rendered = render(row.filter);
        EXPECT_EQ(options.get_jpeg_options().quality, 70u);
        EXPECT_EQ(options.get_exr_options().bit_depth, 1u);
        EXPECT_EQ(options.get_exr_options().compression, 3u);
        // The filter is loaded into the page's rendering when the wizard is built.
        EXPECT_EQ(rendered.prepared_slots, row.slot_count) << Zelk::Strings::to_utf8(row.filter);
        ASSERT_EQ(rendered.images.size(), row.slot_count) << Zelk::Strings::to_utf8(row.filter);
        for (std::size_t slot = 0; slot < row.slot_count; ++slot)
        {
            const std::vector<std::uint8_t>& bytes = rendered.images[slot];
            const bool filled = slot < 9 || std::find(row.surface_slots.begin(), row.surface_slots.end(), slot) !=
                                                row.surface_slots.end();
            EXPECT_EQ(!bytes.empty(), filled) << Zelk::Strings::to_utf8(row.filter) << " slot " << slot;
            if (filled && bytes.size() > 2)
            {
                EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8) << "a JPEG file in slot " << slot;
            }
        }
    }
}

TEST_F(RenderPageTest, AScriptErrorEndsTheWizardAfterOneMessage)
{
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR) + L"/documents/ScriptError.pvxml", version),
              PVNLib::FILTER_READ_OK);
    ScriptedAlerts alerts;
    const std::vector<std::int32_t> problems;
    PVN::FilterSubmitForm wizard(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance(), filter, 1,
                                 &problems);
    Zelk::ReleaseGuard guard(wizard);
    later({[&wizard] { wizard.go_to_page(wizard.m_render_page); }});
    close_running_window_after(600000);
    // The wizard closes itself, as finished, without the cancel question.
    EXPECT_TRUE(wizard.execute());
    watchdog.reset();
    EXPECT_LE(wizard.m_render_page->get_current_image(), 8);
    guard.release();
    const std::vector<std::wstring> messages = alerts.messages();
    EXPECT_EQ(messages, (std::vector<std::wstring>{
                            L"The rendering has been terminated due to an error. The submission process cannot be "
                            L"continued. Please fix the error and resubmit the filter."}));
}

} // namespace
