// The image placement dialog on the example filter of a colour map control whose map is an image: the list
// changes reach the control at once and move the rendered preview, Show Original shows the image itself, and
// a result of a stopped run is dropped.
#include "Application/DialogTestSupport.h"
#include "Application/Documents/DocumentRender.h"
#include "Application/Documents/DocumentTestServices.h"

#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Editors/SegmentPictures.h"
#include "Application/Documents/Rendering/GridRenderingStorage.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"
#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "support/ControlEvents.h"
#include "support/PreviewCursorImages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>

using namespace ParvaneApplicationTest;

namespace
{

// The test's documents services over the application's environment, which the modal run steps, with an image
// storage of its own and a white 256 by 256 working image.
class PlacementServices : public ParvaneTest::DocumentTestServices
{
public:
    explicit PlacementServices(Zelk::OS::Environment& environment) : DocumentTestServices(2), m_application(environment)
    {
        m_images = std::make_unique<PVNLib::DataExchangeStorage>(&m_application, get_cache_storage(),
                                                                 get_image_id_converter(), false, 1.0);
        m_source = ParvaneTest::make_white_exchange(get_cache_storage(), 256, 256);
    }
    ~PlacementServices() override
    {
        m_images->release();
        m_images.reset();
        m_source->release();
        m_source.reset();
    }
    Zelk::OS::Environment& get_environment() override { return m_application; }
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override { return m_images.get(); }
    PVNLib::DataExchange* get_data_exchange() override { return m_source.get(); }
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(PVNLib::DataExchange* data_exchange,
                                                                       PVNLib::DataExchangeStorageBase* storage,
                                                                       bool low_priority, bool reloadable) override
    {
        return std::make_unique<PVNLib::RenderingManager>(&m_application, get_cache_storage(), nullptr, data_exchange,
                                                          storage, &get_curve_presets().get_presets(), 2, low_priority,
                                                          reloadable);
    }

private:
    Zelk::OS::Environment& m_application;
    std::unique_ptr<PVNLib::DataExchangeStorage> m_images;
    std::unique_ptr<PVNLib::DataExchange> m_source;
};

using RGB = std::array<int, 3>;
constexpr RGB RED{255, 0, 0};
constexpr RGB BLUE{0, 0, 255};

class ControlPreviewFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        try
        {
            set_up();
        }
        catch (const Zelk::Exception& error)
        {
            FAIL() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    void set_up()
    {
        services = std::make_unique<PlacementServices>(application->get_environment());
        services->resource_folder =
            ParvaneTest::write_preview_cursor_images(std::filesystem::path(services->temp_folder()) / "cursors");
        // The tool buttons' pictures, as the build draws them.
        for (const char* picture : {"PanButton.bmp", "ZoomButton.bmp"})
            std::filesystem::copy_file(std::filesystem::path(PARVANE_PROGRAM_DIR) / "Resources" / picture,
                                       std::filesystem::path(services->resource_folder) / picture);
        // The map image: 64 by 32, its left half red, its right half blue.
        image = services->temp_folder() + L"/map.png";
        Zelk::Graphics::BitmapRGBA_U8 bitmap(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                bitmap.get_row(y)[x] = {
                    {static_cast<std::uint8_t>(x < 32 ? 255 : 0), 0, static_cast<std::uint8_t>(x < 32 ? 0 : 255), 255}};
        Zelk::IO::File file(image, 1);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        file.release();
        PVNLib::DataExchangeStorage& images = *services->get_data_exchange_storage();
        PVNLib::DataExchangeStorage::ImageRequest request;
        request.ids = {image};
        request.notification_environment = &application->get_environment();
        request.requester = this;
        request.serial = 1;
        images.add_request(request);
        for (int pass = 0; pass < 400 && images.is_busy(); ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02);
        ASSERT_TRUE(images.has_image(image));

        form = std::make_unique<PVN::ControlPreviewForm>(nullptr, PVN::DocumentServices::get());
        PVNLib::Version version;
        ASSERT_EQ(filter.load(ParvaneTest::example_filter(L"engine/classes/ColorMapControl.pvxml"), version),
                  PVNLib::FILTER_READ_OK);
        ASSERT_TRUE(form->get_rendering_manager().reload_filter(&filter));
        owner = std::make_unique<Controls::Form>(&application->get_environment());
        control = new Controls::ColorMapControl(owner.get(), Controls::Utils::SwatchMarkers{});
        Controls::MapControlImageSettings settings;
        settings.external_images_mode = true;
        settings.image_name = image;
        control->set_image_settings(settings, true);
        apply_to_filter();
        // The owner's part: every placement change goes to the filter of the form, and the preview restarts.
        control->placement_change.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewFormTest::on_placement));
    }
    void TearDown() override
    {
        if (form)
            form->release();
        form.reset();
        if (owner)
            owner->release();
        owner.reset();
        services.reset();
        ApplicationFixture::TearDown();
    }

    void on_placement(const Controls::ControlNotificationEventArgs&)
    {
        form->stop_preview_rendering();
        apply_to_filter();
        form->restart_preview_rendering();
    }
    void apply_to_filter()
    {
        Controls::MapControlImageSettings settings;
        settings.external_images_mode = control->is_external_images_mode();
        settings.image_name = control->get_image_name();
        settings.placement = control->get_placement();
        component().set_image_settings(PVN::to_model_settings(settings));
    }
    PVNLib::MapControlComponent& component()
    {
        return *dynamic_cast<PVNLib::MapControlComponent*>(
            form->get_rendering_manager().get_component_manager().get_renderable_component(L"color"));
    }
    PVNLib::RenderingSettings settings()
    {
        PVNLib::RenderingSettings result = form->get_rendering_manager().get_settings(false);
        result.size = 256;
        result.output_width = 256;
        result.output_height = 256;
        return result;
    }

    std::vector<std::unique_ptr<std::function<void()>>> m_polls;

    // Runs the steps one after the other, each once the preview's render (or copy) has finished.
    void when_done(std::vector<std::function<void()>> steps)
    {
        if (steps.empty())
            return;
        auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        const auto start = std::chrono::steady_clock::now();
        // The fixture keeps the poll alive; the poll reaches itself through a plain pointer, so no
        // shared pointer holds itself.
        m_polls.push_back(std::make_unique<std::function<void()>>());
        std::function<void()>* poll = m_polls.back().get();
        *poll = [this, remaining, start, poll] {
            const bool slow = std::chrono::steady_clock::now() - start > std::chrono::seconds(60);
            PVNLib::RenderingManager& manager = form->get_rendering_manager();
            const bool done =
                form->is_showing_original() || (manager.has_rendering_storage() && manager.is_rendering_complete());
            if (!done && !slow)
            {
                QTimer::singleShot(10, *poll);
                return;
            }
            EXPECT_FALSE(slow) << "the preview never finished";
            const std::function<void()> step = remaining->front();
            remaining->erase(remaining->begin());
            try
            {
                step();
            }
            catch (const Zelk::Exception& error)
            {
                ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
                form->get_form().set_modal_result(2);
            }
            when_done(*remaining);
        };
        QTimer::singleShot(10, *poll);
    }

    // A pixel of the rendered preview image.
    RGB rendered(int x, int y)
    {
        PVNCommon::PNGOptionsType png;
        png.transparency = 2;
        png.bit_depth = 1;
        Zelk::IO::MemoryStream stream;
        struct Writer
        {
            PVNCommon::PNGOptionsType* options;
            Zelk::IO::Stream* stream;
        } writer{&png, &stream};
        form->get_preview_data_exchange()->write_result(
            *form->get_result_cache(),
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                w->options->save_bitmap(bitmap, *w->stream, nullptr, false);
            },
            &writer);
        stream.seek(0, 0);
        Zelk::Graphics::BitmapRGBA_U8 picture;
        Zelk::Graphics::read_png(picture, stream, false);
        stream.release();
        png.release();
        const auto& pixel = picture.get_row(y)[x];
        return {pixel.channels[0], pixel.channels[1], pixel.channels[2]};
    }
    bool execute()
    {
        try
        {
            return form->execute(L"color", *control, settings());
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
            return false;
        }
    }
    void choose(std::int32_t list, std::int32_t index) { form->get_list(list).set_selected_index(index); }

    std::unique_ptr<PlacementServices> services;
    std::wstring image;
    PVNLib::FilterInfo filter;
    std::unique_ptr<PVN::ControlPreviewForm> form;
    std::unique_ptr<Controls::Form> owner;
    Controls::ColorMapControl* control = nullptr;
};

TEST_F(ControlPreviewFormTest, AnchorsAndTilingMoveTheRenderedImageAndOkKeepsThem)
{
    // The 216 by 216 preview fits the 2:1 image across its width, 108 rows high: rows 54 to 161 when centred.
    bool ok = false;
    when_done({[&] {
                   EXPECT_EQ(form->get_preview_width(), 216);
                   EXPECT_EQ(form->get_preview_height(), 216);
                   EXPECT_EQ(rendered(54, 108), RED);
                   EXPECT_EQ(rendered(162, 108), BLUE);
                   EXPECT_NE(rendered(54, 20), RED);
                   choose(1, 0); // top
                   EXPECT_EQ(control->get_placement().vertical_anchor, 0);
               },
               [&] {
                   EXPECT_EQ(rendered(54, 20), RED);
                   EXPECT_EQ(rendered(162, 20), BLUE);
                   EXPECT_NE(rendered(54, 200), RED);
                   choose(1, 2); // bottom
               },
               [&] {
                   EXPECT_EQ(rendered(54, 200), RED);
                   EXPECT_NE(rendered(54, 20), RED);
                   choose(1, 1);
                   choose(3, 1); // repeat
               },
               [&] {
                   // Repeated, the bands above and below the image show it again.
                   EXPECT_EQ(rendered(54, 20), RED);
                   EXPECT_EQ(rendered(162, 200), BLUE);
                   form->get_form().set_modal_result(1);
               }});
    ok = execute();
    EXPECT_TRUE(ok);
    EXPECT_EQ(control->get_placement().tiling_mode, 1);
    EXPECT_FALSE(form->is_executing());
}

// The dialog's preview and the command-line renderer's render of the same filter with the same placement agree
// wherever a probe lies away from an edge of the map (the two differ in size: 216 and 256 pixels).
TEST_F(ControlPreviewFormTest, ThePreviewMatchesTheCommandLineRenderersRender)
{
    const std::filesystem::path folder = std::filesystem::path(services->temp_folder());
    const std::wstring source = (folder / "white.png").wstring();
    {
        Zelk::Graphics::BitmapRGBA_U8 white(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                white.get_row(y)[x] = {{255, 255, 255, 255}};
        Zelk::IO::File file(source, 1);
        Zelk::Graphics::write_png(white, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        file.release();
    }
    const std::filesystem::path result = folder / "rendered.png";
    Zelk::Graphics::BitmapRGBA_U8 reference;
    const auto render_with_the_renderer = [&] {
        // The filter as the dialog renders it now: its components with the placement, the presets following them.
        std::unique_ptr<PVNLib::FilterInfo> copy = PVNLib::clone_filter_info(filter);
        PVNLib::ComponentManager& manager = form->get_rendering_manager().get_component_manager();
        auto root = std::make_unique<PVNLib::Serialization::DataItem>(L"Filter");
        manager.save(*root);
        for (std::uint32_t number = 0; number < copy->get_presets_count(); ++number)
            manager.update_preset(copy->get_preset(number));
        copy->set_new_data(std::move(root));
        const std::wstring filter_path = (folder / "placed.pvxml").wstring();
        PVNLib::save_filter_file(*copy, filter_path);
        // The dialog shows the control's own output: the renderer's result takes it directly, not its ellipse.
        std::string text;
        {
            std::ifstream in(std::filesystem::path(filter_path), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string from = "<Source source=\"top\"/>";
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "<Source source=\"color\"/>");
        std::ofstream(std::filesystem::path(filter_path), std::ios::binary | std::ios::trunc) << text;
        const std::filesystem::path tasks = folder / "tasks.xml";
        std::ofstream(tasks) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks><Task><Image value=\""
                             << Zelk::Strings::to_utf8(source) << "\" width=\"0\" height=\"0\"/><Selection value=\"\"/>"
                             << "<Result path=\"" << result.string() << "\" format=\"PNG\"/><Filter value=\""
                             << Zelk::Strings::to_utf8(filter_path) << "\"/><Preset value=\"0\"/></Task></Tasks>\n";
        const std::string command =
            std::string("\"") + PARVANE_CMDRENDERER + "\" \"" + tasks.string() + "\" >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        Zelk::IO::File file(result.wstring(), 0);
        Zelk::Graphics::read_png(reference, file, false);
        file.release();
        ASSERT_EQ(reference.get_width(), 256);
    };
    const auto compare = [&] {
        render_with_the_renderer();
        int probed = 0;
        for (int j = 1; j < 16; ++j)
            for (int i = 1; i < 16; ++i)
            {
                const int x = i * 216 / 16, y = j * 216 / 16;
                const RGB shown = rendered(x, y);
                // A probe beside an edge of the map band is skipped: the two sizes round the edge apart.
                if (rendered(x - 3, y) != shown || rendered(x + 3, y) != shown || rendered(x, y - 3) != shown ||
                    rendered(x, y + 3) != shown)
                    continue;
                const auto& pixel = reference.get_row(j * 256 / 16)[i * 256 / 16];
                // Where the map leaves the image uncovered the preview shows nothing and the renderer the white
                // source.
                const RGB expected = shown == RED || shown == BLUE ? shown : RGB{255, 255, 255};
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(pixel.channels[c], expected[c], 2) << "probe " << i << ", " << j;
                ++probed;
            }
        EXPECT_GT(probed, 120);
    };
    when_done({[&] {
                   choose(1, 0); // top
               },
               [&] {
                   compare();
                   choose(1, 1);
                   choose(3, 1); // repeat
               },
               [&] {
                   compare();
                   form->get_form().set_modal_result(1);
               }});
    EXPECT_TRUE(execute());
}

// The preview as the screen shows it: the repeated map fills the image to its corners in its own colours, the
// frame and its shadow lie outside it (they were drawn round a one-pixel image at its top-left corner).
TEST_F(ControlPreviewFormTest, TheFrameAndShadowLieOutsideTheShownImage)
{
    Controls::MapImagePlacement placement = control->get_placement();
    placement.tiling_mode = 1;
    control->set_placement(placement);
    apply_to_filter();
    when_done({[&] {
        Controls::FilterPreview& preview = form->get_preview();
        EXPECT_EQ(preview.get_tile_period().x, 216);
        const QImage shown =
            qobject_cast<QWidget*>(preview.get_handle().get_view()->get_native_view())->grab().toImage();
        // The image's top-left corner on the view: the first row and column of red.
        int left = -1;
        int top = -1;
        for (int x = 0; x < shown.width() && left < 0; ++x)
            if (ParvaneTest::rgb_at(shown, x, shown.height() / 2)[0] > 200)
                left = x;
        for (int y = 0; y < shown.height() && top < 0; ++y)
            if (ParvaneTest::rgb_at(shown, left + 40, y)[0] > 200)
                top = y;
        ASSERT_GE(left, 0);
        ASSERT_GE(top, 0);
        // Inside the corner square and along the top row the map's own red and blue; the band above is
        // background, not the image.
        // The view dithers: a level either way.
        const auto near = [](const RGB& pixel, const RGB& expected) {
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(pixel[c] - expected[c]) > 1)
                    return false;
            return true;
        };
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 2}, {16, 16}, {30, 30}, {60, 4}, {100, 0}})
            EXPECT_TRUE(near(ParvaneTest::rgb_at(shown, left + x, top + y), RED)) << x << ", " << y;
        EXPECT_TRUE(near(ParvaneTest::rgb_at(shown, left + 160, top), BLUE));
        EXPECT_EQ(rendered(16, 16), RED);
        form->get_form().set_modal_result(1);
    }});
    EXPECT_TRUE(execute());
}

TEST_F(ControlPreviewFormTest, ShowOriginalShowsTheImageAndCancelLeavesTheRestoringToTheOwner)
{
    const Controls::MapImagePlacement before = control->get_placement();
    when_done({[&] {
                   choose(2, 2); // fill, at once
                   EXPECT_EQ(control->get_placement().placement_mode, 2);
                   click_native(form->get_show_original_box());
                   EXPECT_TRUE(form->is_showing_original());
                   EXPECT_EQ(form->get_preview().get_view_mode(), Controls::FilterPreview::VIEW_SOURCE);
                   EXPECT_EQ(form->get_preview().get_image_size().width, 64);
                   EXPECT_EQ(form->get_preview().get_image_size().height, 32);
               },
               [&] {
                   for (int pass = 0; pass < 200; ++pass)
                       ParvaneTest::run_environment(application->get_environment(), 0.01, true);
                   Controls::FilterPreview& preview = form->get_preview();
                   preview.zoom_to_fit();
                   QImage grabbed =
                       qobject_cast<QWidget*>(preview.get_handle().get_view()->get_native_view())->grab().toImage();
                   const int middle = grabbed.height() / 2;
                   EXPECT_EQ(ParvaneTest::rgb_at(grabbed, grabbed.width() / 2 - 20, middle), RED);
                   EXPECT_EQ(ParvaneTest::rgb_at(grabbed, grabbed.width() / 2 + 20, middle), BLUE);
                   click_native(form->get_show_original_box());
                   EXPECT_FALSE(form->is_showing_original());
                   EXPECT_EQ(form->get_preview().get_image_size().width, 216);
               },
               [&] { form->get_cancel_button().perform_click(); }});
    EXPECT_FALSE(execute());
    // The owner restores the value it read before the call; the dialog stays out of it.
    EXPECT_EQ(control->get_placement().placement_mode, 2);
    control->set_placement(before);
    EXPECT_EQ(control->get_placement(), before);

    // A Cancel without a change leaves the settings as they were.
    when_done({[&] { press_key(form->get_form(), Qt::Key_Escape); }});
    EXPECT_FALSE(execute());
    EXPECT_EQ(control->get_placement(), before);
}

TEST_F(ControlPreviewFormTest, AResultOfAStoppedRunIsDropped)
{
    // Results that arrive while the original is shown (the render stopped), or after the run that rendered them
    // ended and its storage was freed.
    std::uint64_t first_generation = 0;
    when_done({[&] {
                   first_generation = form->get_render_generation();
                   EXPECT_NE(first_generation, 0u);
                   // Show Original stops the render; coming back starts it again on the same storage.
                   click_native(form->get_show_original_box());
                   PVNLib::RenderingStorage::QueueItem late;
                   late.tag = first_generation;
                   PVNLib::RenderCompleteEventArgs stale(&form->get_rendering_manager(), late,
                                                         PVNLib::RenderResult::done);
                   form->get_rendering_manager().m_render_complete_event.raise(stale);
                   EXPECT_EQ(form->get_preview().get_view_mode(), Controls::FilterPreview::VIEW_SOURCE);
                   click_native(form->get_show_original_box());
                   EXPECT_EQ(form->get_render_generation(), first_generation);
               },
               [&] {
                   EXPECT_EQ(rendered(54, 108), RED);
                   form->get_form().set_modal_result(1);
               }});
    EXPECT_TRUE(execute());
    // After the dialog closed, nothing of the run is left to read.
    PVNLib::RenderingStorage::QueueItem late;
    late.tag = first_generation;
    PVNLib::RenderCompleteEventArgs after(&form->get_rendering_manager(), late, PVNLib::RenderResult::done);
    form->get_rendering_manager().m_render_complete_event.raise(after);
    EXPECT_EQ(form->get_render_generation(), 0u);
}

// Two failing blocks of one run give one message, and the dialog closes; a failure that is no workflow error
// is shown as a caught exception (through the program, here on standard error) and leaves the dialog open.
TEST_F(ControlPreviewFormTest, TwoRenderErrorsOfARunGiveOneMessage)
{
    ScriptedAlerts alerts;
    when_done({[&] {
        PVNLib::RenderingStorage::QueueItem item;
        item.tag = form->get_render_generation();
        const Zelk::RuntimeError other(L"Not a workflow failure.");
        PVNLib::RenderExceptionEventArgs logged(other, item);
        ::testing::internal::CaptureStderr();
        form->get_rendering_manager().m_render_exception_event.raise(logged);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find("':\n<Zelk::RuntimeError> Not a workflow failure.\n"), std::string::npos) << shown;
        EXPECT_TRUE(alerts.messages().empty());
        EXPECT_EQ(form->get_form().get_modal_result(), 0);
        const PVNLib::RenderWorkflowException failure(L"Division by zero.", L"Map");
        for (int block = 0; block < 2; ++block)
        {
            PVNLib::RenderExceptionEventArgs failed(failure, item);
            form->get_rendering_manager().m_render_exception_event.raise(failed);
        }
    }});
    EXPECT_FALSE(execute());
    ASSERT_EQ(alerts.messages().size(), 1u);
    EXPECT_EQ(alerts.messages()[0],
              L"The rendering has been terminated due to an error. The preview window will be closed.");
    EXPECT_EQ(alerts.requests()[0].icon, PVNCommon::MessageBoxIcon::caution);
    EXPECT_EQ(alerts.requests()[0].buttons.size(), 1u);
}

// The tools show their pictures. The preview's context menu from the keyboard (no position): its zoom items follow
// the zoom, Show Original toggles the check box's state.
TEST_F(ControlPreviewFormTest, TheContextMenuZoomsAndShowsTheOriginal)
{
    std::vector<std::pair<std::wstring, bool>> offered;
    const auto choose_from_menu = [&](const QString& caption) {
        QTimer::singleShot(50, [&offered, caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            offered.clear();
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    offered.emplace_back(action->text().toStdWString(), action->isEnabled());
            for (QAction* action : menu->actions())
                if (action->text() == caption)
                    action->trigger();
            menu->close();
        });
        Controls::ContextMenuEventArgs request(&form->get_preview(), {-1, -1});
        form->get_preview().m_context_menu_event.raise(request);
    };
    when_done({[&] {
                   // The pan and zoom tools beside the menu are shown by their pictures.
                   EXPECT_EQ(form->get_tool_buttons().get_segment_count(), 2u);
                   EXPECT_TRUE(segments_show_pictures(form->get_tool_buttons()));
                   form->get_preview().reset_zoom();
                   choose_from_menu("Zoom In");
                   EXPECT_EQ(offered, (std::vector<std::pair<std::wstring, bool>>{{L"Zoom In", true},
                                                                                  {L"Zoom Out", true},
                                                                                  {L"Actual Pixels", false},
                                                                                  {L"Zoom to Fit", true},
                                                                                  {L"Show Original", true}}));
                   EXPECT_EQ(form->get_preview().get_zoom_factor(), 2);
                   choose_from_menu("Show Original");
                   EXPECT_TRUE(form->is_showing_original());
                   EXPECT_TRUE(form->get_show_original_box().is_checked());
               },
               [&] {
                   choose_from_menu("Show Original");
                   EXPECT_FALSE(form->is_showing_original());
                   form->get_form().set_modal_result(2);
               }});
    execute();
}

// The preview's local image takes the gamma correction flag of the options as it stands, also with a gamma
// of 1, and the render takes the option's pass count as it stands: 0 renders the final pass alone.
TEST_F(ControlPreviewFormTest, TheOptionsGammaFlagAndPassCountReachThePreviewRender)
{
    struct Case
    {
        bool correction;
        double gamma;
        std::uint32_t passes;
        std::int32_t pass_count;
    };
    for (const Case& c : {Case{true, 1.0, 0, 0}, Case{false, 2.2, 1, 1}, Case{true, 1.8, 3, 2}})
    {
        services->options().set_gamma_correction(c.correction);
        services->options().set_gamma(c.gamma);
        services->options().set_progressive_passes(c.passes);
        when_done({[&] {
            PVNLib::DataExchange& local = *form->get_preview_data_exchange();
            EXPECT_EQ(local.get_gamma_correction(), c.correction) << c.passes;
            EXPECT_EQ(local.get_gamma(), c.correction ? c.gamma : 1.0) << c.passes;
            const auto& storage =
                dynamic_cast<const PVN::GridRenderingStorage&>(form->get_rendering_manager().get_rendering_storage());
            EXPECT_EQ(storage.get_first_pass(), c.pass_count) << c.passes;
            form->get_form().set_modal_result(2);
        }});
        EXPECT_FALSE(execute());
    }
}

TEST_F(ControlPreviewFormTest, AControlWithoutAnImageIsRefusedBeforeAnythingChanges)
{
    control->set_image_settings(Controls::MapControlImageSettings{}, true);
    EXPECT_EQ(ParvaneTest::message_of([&] { form->execute(L"color", *control, settings()); }),
              L"Unable to execute control preview form because the target control has no image");
    EXPECT_FALSE(form->is_executing());
}

} // namespace
