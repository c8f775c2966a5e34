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

#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_UI_Qt/QtPainterContext.h"

#include <gtest/gtest.h>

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
