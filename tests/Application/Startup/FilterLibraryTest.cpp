// The application's one filter library: made on request (the interface's start or the first window), shared by
// the browser and the documents, quiet on the network until a request, holding the open project's filters, and
// gone with the application.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"

#include "Application/OnlineLibraryFixture.h"
#include "support/ControlEvents.h"
#include "support/ExceptionMessage.h"

#include "Controls/SystemColors.h"

#include "PVNLib/Library/FilterStorage.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Object.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_UI_Qt/QtPainterContext.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QImage>
#include <QPainter>

namespace
{

using namespace ParvaneApplicationTest;

// The connection runs a window, which Qt paints with helper threads of its own that ThreadSanitizer cannot
// follow: these tests stay out of its stage.
class FilterLibraryTest : public OnlineLibraryFixture
{
};

// Without windows: the library's client, its thread and its shut-down, under ThreadSanitizer too.
class FilterLibraryTls : public OnlineLibraryFixture
{
};

TEST_F(FilterLibraryTest, TheLibraryIsTheApplicationsOneAndConnectsOnlyWhenAsked)
{
    EXPECT_FALSE(application->has_filter_storage_visual());
    EXPECT_EQ(application->get_filter_storage(), nullptr);
    EXPECT_EQ(PVN::DocumentServices::get().get_filter_storage(), nullptr);
    EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { application->get_filter_storage_visual(); }),
              L"No filter storage available.");

    PVN::FilterStorageVisual& visual = open_library();
    EXPECT_EQ(&application->open_filter_library(), &visual);
    EXPECT_EQ(&application->get_filter_storage_visual(), &visual);
    EXPECT_EQ(application->get_filter_storage(), &visual.get_filter_storage());
    EXPECT_EQ(PVN::DocumentServices::get().get_filter_storage(), &visual.get_filter_storage());

    // The browser draws the application's library and leaves it behind when it goes.
    {
        PVN::FilterBrowserForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        EXPECT_EQ(&window.get_visual(), &visual);
        EXPECT_EQ(PVN::DocumentServices::get().get_filter_storage(), &visual.get_filter_storage());
        guard.release();
    }
    EXPECT_EQ(&application->get_filter_storage_visual(), &visual);

    // Made and idle, the client has not said a word to anybody.
    ParvaneTest::run_environment(application->get_environment(), 0.3);
    EXPECT_TRUE(service->requests().empty());

    // Its first request goes to the library address of the preferences.
    const PVNLib::Version& version = PVNLib::get_application_version();
    service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [&version](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            response.major = version.get_major();
            response.minor = version.get_minor();
        });
    PVN::LibraryUpdatesSource source(application->get_environment(), visual, {});
    close_running_window_after(120000);
    EXPECT_EQ(source.connect(nullptr), PVN::UpdatesSource::CONNECTED);
    EXPECT_FALSE(service->requests().empty());

    application->release();
    EXPECT_FALSE(application->has_filter_storage_visual());
}

// The library's search is the application's too: made over the library once there is one, one per application,
// handed to the browser and left behind by it.
TEST_F(FilterLibraryTest, TheSearchIsTheApplicationsOneOverItsLibrary)
{
    EXPECT_EQ(application->get_filter_search(), nullptr);
    EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { application->open_filter_search(); }),
              L"No filter storage available.");
    EXPECT_EQ(application->get_filter_search(), nullptr);

    open_library();
    application->open_filter_search();
    PVNLib::FilterSearch::FilterSearchIndexer* search = application->get_filter_search();
    ASSERT_NE(search, nullptr);
    application->open_filter_search();
    EXPECT_EQ(application->get_filter_search(), search);

    {
        PVN::FilterBrowserForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        // Its search is answered through the application's.
        const int handled = window.get_handled_event_count();
        window.search(L"cells", 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window.get_handled_event_count() == handled && std::chrono::steady_clock::now() < deadline)
            ParvaneTest::run_environment(application->get_environment(), 0.05);
        EXPECT_GT(window.get_handled_event_count(), handled);
        guard.release();
    }
    EXPECT_EQ(application->get_filter_search(), search);
}

// A filter's thumbnail drawn enlarged takes its size times the zoom, its badge in the corner too; the lists draw
// it at zoom 1.
TEST_F(FilterLibraryTest, AFilterThumbnailAndItsBadgeGrowWithTheZoom)
{
    PVN::FilterStorageVisual& visual = open_library();
    const auto draw = [&](double zoom) {
        QImage image(120, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        {
            Zelk::QtPlatform::QtPainterContext context(painter);
            visual.draw_filter_thumbnail(PVN::FilterStorageVisual::BADGE_FAVORITES, nullptr, context, 0, 0, zoom);
        }
        painter.end();
        return image;
    };
    const auto drawn = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) != 0; };
    const QImage plain = draw(1);
    const QImage enlarged = draw(2);
    // The placeholder's frame: its right edge at 48, or at 96.
    EXPECT_TRUE(drawn(plain, 47, 24));
    EXPECT_FALSE(drawn(plain, 95, 48));
    EXPECT_TRUE(drawn(enlarged, 95, 48));
    // The badge: 11 or 22 square in the bottom-left corner.
    EXPECT_TRUE(drawn(plain, 5, 42));
    EXPECT_FALSE(drawn(plain, 16, 80));
    EXPECT_TRUE(drawn(enlarged, 16, 80));
    EXPECT_FALSE(drawn(enlarged, 5, 42));
}

// A filter's picture in a list (zoom 1) is drawn one pixel for one, only its outermost ring blended 30 % towards
// the text colour; enlarged, the whole picture fills the larger square.
TEST_F(FilterLibraryTest, AFilterThumbnailIsDrawnUnscaledWithItsBorderFaded)
{
    PVN::FilterStorageVisual& visual = open_library();
    PVNLib::FilterBinaryCache::Picture picture(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            auto& pixel = picture.get_row(y)[x];
            pixel.channels[0] = static_cast<std::uint8_t>(4 * y); // blue
            pixel.channels[1] = 100;
            pixel.channels[2] = static_cast<std::uint8_t>(5 * x); // red
        }
    const auto draw = [&](double zoom) {
        QImage image(120, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        {
            Zelk::QtPlatform::QtPainterContext context(painter);
            visual.draw_filter_thumbnail(0, &picture, context, 0, 0, zoom);
        }
        painter.end();
        return image;
    };
    const QImage plain = draw(1);
    for (const auto& [x, y] : {std::pair{1, 1}, {20, 30}, {46, 46}, {1, 46}})
    {
        const QRgb drawn = plain.pixel(x, y);
        EXPECT_EQ(qRed(drawn), 5 * x) << x << "," << y;
        EXPECT_EQ(qGreen(drawn), 100) << x << "," << y;
        EXPECT_EQ(qBlue(drawn), 4 * y) << x << "," << y;
    }
    const Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    for (const auto& [x, y] : {std::pair{0, 20}, {47, 20}, {20, 0}, {20, 47}})
    {
        const QRgb drawn = plain.pixel(x, y);
        EXPECT_NEAR(qRed(drawn), 0.7 * (5 * x) + 0.3 * text.red, 1) << x << "," << y;
        EXPECT_NEAR(qGreen(drawn), 0.7 * 100 + 0.3 * text.green, 1) << x << "," << y;
        EXPECT_NEAR(qBlue(drawn), 0.7 * (4 * y) + 0.3 * text.blue, 1) << x << "," << y;
    }
    EXPECT_EQ(qAlpha(plain.pixel(48, 20)), 0);
    const QImage enlarged = draw(2);
    EXPECT_NE(qAlpha(enlarged.pixel(95, 95)), 0);
    EXPECT_EQ(qAlpha(enlarged.pixel(96, 50)), 0);
    EXPECT_NEAR(qRed(enlarged.pixel(61, 50)), 5 * 30, 8);
}

// Enlarged, a thumbnail is scaled from the 48 x 48 square at the picture's top-left corner, whatever the picture's
// size: of a 96 x 96 picture only that quarter fills the square.
TEST_F(FilterLibraryTest, AnEnlargedFilterThumbnailIsScaledFromItsFortyEightSquare)
{
    PVN::FilterStorageVisual& visual = open_library();
    PVNLib::FilterBinaryCache::Picture picture(96, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
        {
            auto& pixel = picture.get_row(y)[x];
            pixel.channels[0] = y < 48 ? 200 : 0; // blue
            pixel.channels[1] = 100;
            pixel.channels[2] = x < 48 ? 200 : 0; // red
        }
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        Zelk::QtPlatform::QtPainterContext context(painter);
        visual.draw_filter_thumbnail(0, &picture, context, 0, 0, 2);
    }
    painter.end();
    for (const auto& [x, y] : {std::pair{20, 20}, {70, 20}, {20, 70}, {70, 70}})
    {
        const QRgb drawn = image.pixel(x, y);
        EXPECT_NEAR(qRed(drawn), 200, 8) << x << "," << y;
        EXPECT_NEAR(qBlue(drawn), 200, 8) << x << "," << y;
    }
    EXPECT_EQ(qAlpha(image.pixel(100, 50)), 0);
}

// A preset's thumbnail: an unknown selection kind is an error only where there is no picture to draw; with a
// picture it is drawn without a frame.
TEST_F(FilterLibraryTest, APresetThumbnailOfAnUnknownSelectionKindFailsOnlyWithoutAPicture)
{
    PVN::FilterStorageVisual& visual = open_library();
    PVNLib::FilterStorage& storage = visual.get_filter_storage();
    // A filter of no file: its pictures live in the library's memory only.
    const std::unique_ptr<PVNLib::FilterInfo> made = PVNLib::FilterInfo::create();
    PVNLib::FilterInfo& filter = *made;
    PVNLib::Preset& preset = filter.get_preset(0);
    const auto draw = [&](std::int32_t kind) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        {
            Zelk::QtPlatform::QtPainterContext context(painter);
            visual.draw_preset_thumbnail(kind, filter, preset, false, context, 0, 0);
        }
        painter.end();
        return image;
    };
    EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([&] { draw(0); }),
              Zelk::Strings::format(L"Invalid selection type (%i) for virtual storage %ls.", 0,
                                    Zelk::describe_object(&visual).c_str()));
    EXPECT_NE(qAlpha(draw(1).pixel(83, 40)), 0);

    auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>(84, 84);
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 84; ++x)
        {
            auto& pixel = picture->get_row(y)[x];
            pixel.channels[0] = 10;
            pixel.channels[1] = 100;
            pixel.channels[2] = 200;
        }
    storage.set_preset_thumbnail(filter, preset, std::move(picture), true);
    const QImage drawn = draw(0);
    EXPECT_EQ(qRed(drawn.pixel(42, 42)), 200);
    EXPECT_EQ(qGreen(drawn.pixel(42, 42)), 100);
    EXPECT_EQ(qBlue(drawn.pixel(42, 42)), 10);
    storage.remove_preset_thumbnail(filter, preset);
}

TEST_F(FilterLibraryTls, ProjectsBringTheirFiltersIntoTheLibraryAndTakeThemAway)
{
    // Without a library a project is made all the same.
    application->create_project();
    EXPECT_TRUE(application->has_project());
    application->close_project();

    PVNLib::FilterStorage& library = open_library().get_filter_storage();
    PVN::XProject& project = application->create_project();
    EXPECT_TRUE(library.is_project_open());
    ASSERT_NE(library.get_project_root(), nullptr);
    const std::filesystem::path saved = home.root() / "Saved.pvproj";
    project.save_as(wide(saved));

    // Another project takes the place of the first, in the library too.
    application->create_project();
    EXPECT_TRUE(library.is_project_open());
    application->close_project();
    EXPECT_FALSE(library.is_project_open());
    EXPECT_EQ(library.get_project_root(), nullptr);

    ASSERT_NE(application->open_project(wide(saved)), nullptr);
    EXPECT_TRUE(library.is_project_open());
    // The application's shut-down closes the library's project before the project goes.
    application->release();
    EXPECT_FALSE(application->has_project());
}

} // namespace
