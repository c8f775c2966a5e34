// The environment preview offscreen over the factory environments, driven by the window layer's mouse records.
#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Lighting/EnvironmentPreviewControl.h"
#include "Controls/SystemServices.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatTGA.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;
using ParvaneTest::message_of;
namespace fs = std::filesystem;

namespace
{

const fs::path PROGRAM = PARVANE_PROGRAM_DIR;

struct Recorder
{
    std::vector<std::string> calls;
    std::vector<EnvironmentPreviewControl::LighingSelectionChangeArgs*> none;
    LightingSelectionInfo last_old, last_new;
    void on_down(const MouseEventArgs&) { calls.push_back("down"); }
    void on_move(const MouseEventArgs&) { calls.push_back("move"); }
    void on_up(const MouseEventArgs&) { calls.push_back("up"); }
    void on_menu(const ControlNotificationEventArgs&) { calls.push_back("menu"); }
    void on_selection(const EnvironmentPreviewControl::LighingSelectionChangeArgs& arguments)
    {
        calls.push_back("selection");
        last_old = arguments.old_selection;
        last_new = arguments.new_selection;
    }
    std::size_t count(const std::string& name) const
    {
        return std::size_t(std::count(calls.begin(), calls.end(), name));
    }
};

PVNLib::AreaLight light_at(double x, double y, double z, PVNLib::LightingColor color = {0.5, 0.2, 0.1})
{
    PVNLib::AreaLight light;
    light.m_direction[0] = x;
    light.m_direction[1] = y;
    light.m_direction[2] = z;
    light.m_color = color;
    return light;
}

class PreviewFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->set_bounds({20, 20, 260, 260});
        form->show(SHOW_NORMAL);
        storage =
            std::make_unique<PVNLib::MainEnvironmentStorage>((PROGRAM / "Environments").wstring(), std::wstring());
        preview = make(resources());
        preview->set_bounds({0, 0, 181, 181});
        preview->set_geometry(181, 109, 15);
        preview->set_environment(storage->get_default_environment_id());
        preview->m_mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &Recorder::on_down));
        preview->m_mouse_move_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &Recorder::on_move));
        preview->m_mouse_up_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &Recorder::on_up));
        preview->m_menu_button_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &Recorder::on_menu));
        preview->m_selection_change_event.set_handler(
            Zelk::Events::make_invoke_adapter(&events, &Recorder::on_selection));
        preview->clock = [this] { return now; };
    }
    void TearDown() override
    {
        ControlFixture::TearDown();
        storage->release();
    }
    static std::wstring resources() { return (PROGRAM / "Resources").wstring(); }
    EnvironmentPreviewControl* make(const std::wstring& folder)
    {
        return new EnvironmentPreviewControl(form.get(), folder, EnvironmentPreviewControl::MarkerImages{}, *storage);
    }
    const std::uint8_t* pixel(double x, double y)
    {
        auto& bitmap = preview->get_view_bitmap().get_bitmap();
        const int s = bitmap.get_display_scale();
        return bitmap.get_row_data(int(y * s)) + int(x * s) * 4;
    }

    std::unique_ptr<PVNLib::MainEnvironmentStorage> storage;
    EnvironmentPreviewControl* preview = nullptr;
    Recorder events;
    double now = 100.0;
};

} // namespace

TEST_F(PreviewFixture, LightListsAndDeletionKeepTheSelectionInTheList)
{
    preview->set_lights({light_at(1, 0, 0), light_at(0, 1, 0), light_at(-1, 0, 0), light_at(0, -1, 0)});
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 3});
    preview->set_lights({light_at(1, 0, 0), light_at(0, 1, 0)});
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{3, -1}));
    EXPECT_EQ(preview->get_selected_light(), nullptr);
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 1});
    preview->set_lights({light_at(1, 0, 0), light_at(0, 1, 0)});
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{4, 1}));
    // A record naming a light past the list is kept as given; the light it names is never read past the list.
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 9});
    EXPECT_EQ(preview->get_selected_light(), nullptr);
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{4, 9}));

    preview->set_lights({light_at(1, 0, 0), light_at(0, 1, 0), light_at(-1, 0, 0)});
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 0});
    preview->delete_selected_light();
    EXPECT_EQ(preview->get_lights().size(), 2u);
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{4, 1}));
    preview->set_lights({light_at(1, 0, 0)});
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 0});
    preview->delete_selected_light();
    EXPECT_TRUE(preview->get_lights().empty());
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{3, -1}));

    // Without a point the light keeps its direction; with one it lies where the point is.
    EXPECT_EQ(preview->add_light(light_at(0.6, 0, 0.8)).m_direction[0], 0.6);
    const Zelk::NativePoint middle{90, 90};
    EXPECT_NEAR(preview->add_light(light_at(1, 0, 0), &middle).m_direction[2], 1.0, 1e-9);

    // The storage's own refusal passes on.
    EXPECT_EQ(message_of([&] {
                  preview->set_environment(L"NoSuchPlace");
              }).rfind(L"Environment 'NoSuchPlace' not found in environment storage ", 0),
              0u);
    EXPECT_EQ(preview->get_environment(), storage->get_default_environment_id());
}

TEST_F(PreviewFixture, PressesSelectAndLeftDragsRotateAfterTheDelay)
{
    // A press on the right handle selects the environment (code 1 reads 3) and starts a drag.
    preview->set_selection_info({LIGHTING_HIT_BACKGROUND, -1});
    press(*preview, {130, 90});
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{3, -1}));
    EXPECT_EQ(events.count("selection"), 1u);
    EXPECT_EQ(events.count("down"), 1u);
    // Within the delay nothing turns.
    now += 0.01;
    drag(*preview, {135, 90});
    EXPECT_EQ(preview->get_rotation().y, 0.0);
    now += 0.1;
    drag(*preview, {137, 90});
    drag(*preview, {140, 90});
    release(*preview, {140, 90});
    // 10 points to the right: -7 degrees about the vertical axis.
    EXPECT_NEAR(preview->get_rotation().y, std::sin(-7 * M_PI / 360), 1e-12);
    EXPECT_EQ(events.calls.back(), "up");

    // A right press on a light selects it, starts no drag, and its release is reported.
    preview->set_lights({light_at(0.6, 0, 0.8)});
    double px = 0, py = 0;
    preview->get_geometry().marker_centre(preview->get_lights()[0].m_direction, px, py);
    events.calls.clear();
    press(*preview, {px, py}, 4);
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{4, 0}));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"selection"}));
    release(*preview, {px, py}, 4);
    EXPECT_EQ(events.calls.back(), "up");

    // The menu button raises only its own event.
    events.calls.clear();
    const PreviewRect menu = preview->get_menu_button_rect();
    press(*preview, {menu.left + 2, menu.top + 2});
    EXPECT_EQ(events.calls, (std::vector<std::string>{"menu"}));
    EXPECT_EQ(preview->get_selection_info(), (LightingSelectionInfo{4, 0}));
}

TEST_F(PreviewFixture, DraggingABackLightKeepsItBehindAlsoOnTheSilhouette)
{
    preview->set_lights({light_at(0.6, 0, -0.8)});
    double px = 0, py = 0;
    preview->get_geometry().marker_centre(preview->get_lights()[0].m_direction, px, py);
    press(*preview, {px, py});
    now += 0.1;
    drag(*preview, {px + 60, py});
    const double* d = preview->get_lights()[0].m_direction;
    EXPECT_EQ(d[2], -std::ldexp(1.0, -52));
    EXPECT_NEAR(d[0], 1.0, 1e-4);
    release(*preview, {px + 60, py});
}

TEST_F(PreviewFixture, TheRenderShowsTheBallTheMarkersAndTheHighlightOfTheEnvironment)
{
    preview->set_lights({light_at(0, -1, 0)});
    preview->render();
    // The ball is the environment, not the grey backdrop; the plain marker shows its colour.
    const std::uint8_t* ball = pixel(90.5, 90.5);
    EXPECT_FALSE(ball[0] == 128 && ball[1] == 128 && ball[2] == 128);
    double px = 0, py = 0;
    preview->get_geometry().marker_centre(preview->get_lights()[0].m_direction, px, py);
    const std::uint8_t* marker = pixel(px + 0.5, py + 0.5);
    EXPECT_NEAR(marker[0], 128, 1);
    EXPECT_NEAR(marker[1], 51, 1);
    EXPECT_NEAR(marker[2], 26, 1);
    // The environment is selected: the highlight ring (1, 1, 0.7) just outside the ball.
    const std::uint8_t* ring = pixel(90.5 + 54.5 + 1.5, 90.5);
    EXPECT_GT(ring[0], 240);
    EXPECT_LT(ring[2], 200);
    // A selected light shows no environment highlight.
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 0});
    preview->render();
    EXPECT_LT(pixel(90.5 + 54.5 + 1.5, 90.5)[0], 240);
}

TEST_F(PreviewFixture, AMenuButtonPictureOfTheWrongSizeFailsConstruction)
{
    const fs::path folder = fs::temp_directory_path() / ("preview-resources-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"RotateH.bmp", "RotateV.bmp", "Rotate.bmp", "HighlightedLightingMenuButton.tga"})
        fs::copy_file(PROGRAM / "Resources" / name, folder / name, fs::copy_options::overwrite_existing);
    Zelk::Graphics::BitmapRGBA_U8 picture(19, 18);
    for (int y = 0; y < 18; ++y)
        std::memset(picture.get_row_data(y), 255, 19 * 4);
    {
        Zelk::IO::File file((folder / "LightingMenuButton.tga").wstring(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_tga(picture, file, Zelk::Graphics::tga_32_bits_alpha, true);
        closer.close();
    }
    EXPECT_EQ(message_of([&] { make(folder.wstring()); }), L"Invalid dimensions for lighting menu button bitmap.");
    fs::remove_all(folder);
}

// Reloading the menu button pictures (a scale change) replaces each one once it has loaded: a highlighted picture
// of the wrong size fails the reload after the normal picture was replaced.
TEST_F(PreviewFixture, AReloadReplacesTheNormalMenuButtonBeforeTheHighlightedOneFails)
{
    const fs::path folder = fs::temp_directory_path() / ("preview-reload-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name :
         {"RotateH.bmp", "RotateV.bmp", "Rotate.bmp", "LightingMenuButton.tga", "HighlightedLightingMenuButton.tga"})
        fs::copy_file(PROGRAM / "Resources" / name, folder / name, fs::copy_options::overwrite_existing);
    EnvironmentPreviewControl* local = make(folder.wstring());
    local->set_bounds({0, 0, 181, 181});
    local->set_geometry(181, 109, 15);
    local->set_environment(storage->get_default_environment_id());
    const auto write = [&](const char* name, int width, const std::uint8_t rgba[4]) {
        Zelk::Graphics::BitmapRGBA_U8 picture(width, 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(picture.get_row_data(y) + x * 4, rgba, 4);
        Zelk::IO::File file((folder / name).wstring(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_tga(picture, file, Zelk::Graphics::tga_32_bits_alpha, true);
        closer.close();
    };
    const std::uint8_t red[4] = {255, 0, 0, 255};
    write("LightingMenuButton.tga", 18, red);
    write("HighlightedLightingMenuButton.tga", 19, red);
    EXPECT_EQ(message_of([&] { local->on_scale_changed(1, 1); }),
              L"Invalid dimensions for lighting highlighted menu button bitmap.");
    local->render();
    auto& bitmap = local->get_view_bitmap().get_bitmap();
    const int s = bitmap.get_display_scale();
    const std::uint8_t* button = bitmap.get_row_data(int(15 * s)) + int((181 - 24 + 9) * s) * 4;
    EXPECT_EQ(button[0], 255);
    EXPECT_LT(button[1], 10);
    EXPECT_LT(button[2], 10);
    fs::remove_all(folder);
}

// A ball as wide as the picture: the outline colours are read from pixels kept inside the layer (under the
// address sanitizer a read past it fails).
TEST_F(PreviewFixture, ABallAsWideAsThePictureRendersWithinItsLayer)
{
    preview->set_geometry(40, 40, 4);
    preview->set_lights({light_at(0, 0, 1), light_at(1, 0, 0), light_at(0, 1, 0)});
    preview->set_selection_info({LIGHTING_HIT_LIGHT, 1});
    preview->render();
    EXPECT_TRUE(preview->get_view_bitmap().is_initialized());
    preview->set_geometry(181, 109, 15);
}

// The menu button's hover follows the pointer: leaving for a neighbour whose own point falls where the menu
// button would be clears it, since the leave reads the pointer rather than the neighbour's record.
TEST_F(PreviewFixture, LeavingForANeighbourClearsTheMenuButtonHover)
{
    EnvironmentPreviewControl* neighbour = make(resources());
    neighbour->set_bounds({0, 185, 240, 60});
    neighbour->show(SHOW_NORMAL);
    const PreviewRect menu = preview->get_menu_button_rect();
    const Zelk::NativePoint inside{menu.left + 2.0, menu.top + 2.0};
    Utils::set_cursor_position(preview->client_to_screen(inside));
    hover(*preview, inside);
    EXPECT_TRUE(preview->is_menu_button_hovered());
    Utils::set_cursor_position(neighbour->client_to_screen(inside));
    hover(*neighbour, inside);
    EXPECT_FALSE(preview->is_menu_button_hovered());
}

// The gamma is that of the exchange at the time of each render: a changed gamma changes the next picture of the
// ball, and the ring (background plus 0.1, no ambient light) stays as it was.
TEST_F(PreviewFixture, EachRenderAsksForTheGammaOfTheExchangeItWorksOnNow)
{
    double gamma = 1.0;
    int asked = 0;
    preview->set_gamma_source([&] {
        ++asked;
        return gamma;
    });
    preview->set_ambient_color(0, 0, 0);
    const auto ball = [this] {
        const std::uint8_t* p = pixel(90.5, 90.5);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const double ring_x = 90.5 + (181 - 15 - 8) / 4.0 + 109 / 4.0;
    preview->render();
    const std::array<int, 3> linear = ball();
    const int ring = pixel(ring_x, 90.5)[0];
    gamma = 2.2;
    preview->render();
    EXPECT_EQ(asked, 2);
    const std::array<int, 3> corrected = ball();
    EXPECT_NE(corrected, linear);
    // Delinearising with 1 / 2.2 lifts every channel that is neither black nor white.
    for (int c = 0; c < 3; ++c)
    {
        if (linear[c] > 0 && linear[c] < 255)
        {
            EXPECT_GT(corrected[c], linear[c]) << c;
        }
    }
    EXPECT_EQ(pixel(ring_x, 90.5)[0], ring);
}

// An exchange that reports no usable gamma (zero or negative) draws as gamma 1: a power of 1 / 0 or of a
// negative number would turn the ball black and white or invert its shading.
TEST_F(PreviewFixture, AGammaThatIsNotPositiveDrawsAsGammaOne)
{
    double gamma = 1.0;
    preview->set_gamma_source([&] { return gamma; });
    preview->set_ambient_color(0.2, 0.1, 0.05);
    const auto picture = [this] {
        std::vector<int> samples;
        for (double x : {60.5, 75.5, 90.5, 105.5, 120.5})
            for (double y : {60.5, 90.5, 120.5})
            {
                const std::uint8_t* p = pixel(x, y);
                samples.insert(samples.end(), {p[0], p[1], p[2]});
            }
        return samples;
    };
    preview->render();
    const std::vector<int> linear = picture();
    for (double asked : {0.0, -2.2})
    {
        gamma = asked;
        preview->render();
        EXPECT_EQ(picture(), linear) << asked;
    }
}

// A scale notification divides the picture's three sizes by the factor it carries; the form's factor 1 keeps them.
TEST_F(PreviewFixture, AScaleNotificationDividesTheSizesByItsFactor)
{
    preview->on_scale_changed(1, 1);
    EXPECT_EQ(preview->get_geometry().size, 181);
    EXPECT_EQ(preview->get_geometry().sphere, 109);
    EXPECT_EQ(preview->get_geometry().marker, 15);
    preview->on_scale_changed(2, 2);
    EXPECT_EQ(preview->get_geometry().size, 90.5);
    EXPECT_EQ(preview->get_geometry().sphere, 54.5);
    EXPECT_EQ(preview->get_geometry().marker, 7.5);
}

// The view rectangle and the menu button follow the view bitmap: a picture made anew in it by its owner is centred
// in the control's height at once, without another geometry.
TEST_F(PreviewFixture, AReplacedViewBitmapIsPlacedAgain)
{
    EXPECT_EQ(preview->get_view_rect().right - preview->get_view_rect().left, 181);
    preview->get_view_bitmap().create({100, 100}, 1);
    const auto view = preview->get_view_rect();
    EXPECT_EQ(view.left, 40);
    EXPECT_EQ(view.top, 40);
    EXPECT_EQ(view.right, 140);
    EXPECT_EQ(view.bottom, 140);
    const auto menu = preview->get_menu_button_rect();
    EXPECT_EQ(menu.left, 116);
    EXPECT_EQ(menu.top, 6);
    EXPECT_EQ(menu.right, 134);
    EXPECT_EQ(menu.bottom, 24);
}
