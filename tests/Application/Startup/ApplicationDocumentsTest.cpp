// The application object's documents, batch rendering flags, projects and the settings block it hands to the
// host, built without interface over a temporary home.
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Startup/HostApply.h"
#include "Application/Startup/HostSettingsBlock.h"
#include "Application/Startup/MainWindow.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Documents/ScratchDescriptor.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::ApplicationFixture;

// Builds a document with an exchange of its own, copy-constructed from the given one, so that the
// document does not share the source object. The caller gets ownership and usually passes it on to
// add_document. The name "Second" matters: the batch test finds it in the recorded switches.
std::unique_ptr<PVN::Document> document_over(PVNLib::DataExchange& exchange)
{
    auto document = std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Second");
    document->set_data_exchange(std::make_unique<PVNLib::DataExchange>(exchange));
    return document;
}

TEST_F(ApplicationFixture, TheFirstDocumentShowsACopyOfTheOwnImageAndServesTheDocuments)
{
    // Stops here when the list is empty, since front() below needs an element.
    ASSERT_EQ(application->get_documents().size(), 1u);
    PVN::Document* first = application->get_active_document();
    ASSERT_EQ(first, application->get_documents().front().get());
    PVNLib::DataExchange& own = application->get_own_data_exchange();
    // The addresses must differ: the document works on a copy, so changing its exchange object
    // does not mean changing the application's own one.
    ASSERT_NE(first->get_data_exchange(), &own);
    EXPECT_EQ(&application->get_data_exchange(), first->get_data_exchange());
    // Starts at zero so that the check for a width above zero proves the call filled it in.
    std::int32_t own_size[2] = {};
    std::int32_t copy_size[2] = {};
    own.get_image_size(own_size[0], own_size[1]);
    first->get_data_exchange()->get_image_size(copy_size[0], copy_size[1]);
    EXPECT_GT(own_size[0], 0);
    EXPECT_EQ(own_size[0], copy_size[0]);
    EXPECT_EQ(own_size[1], copy_size[1]);
    EXPECT_EQ(first->get_data_exchange()->get_shade().m_dither, application->get_options().get_dither());
    // A new tab's exchange is a copy of the own one: it saves dithered as the option says, with the same shade.
    ASSERT_TRUE(application->get_options().get_dither());
    // The application takes ownership and returns a plain pointer. Adding does not activate: the
    // services still report the first document as active further down.
    PVN::Document* tab = application->add_document(document_over(own));
    const PVNLib::DataExchange::Shade shade = tab->get_data_exchange()->get_shade();
    EXPECT_TRUE(shade.m_dither);
    EXPECT_EQ(shade.m_color[0], 1.0);
    EXPECT_EQ(shade.m_color[1], 0.0);
    EXPECT_EQ(shade.m_color[2], 1.0);

    PVN::DocumentServices& services = PVN::DocumentServices::get();
    EXPECT_EQ(services.get_active_document(), first);
    EXPECT_EQ(services.get_data_exchange(), first->get_data_exchange());
    EXPECT_EQ(services.get_temp_folder(), application->get_temporary_folder());
    // A document of the application renders with the application's image storage.
    first->create_rendering_manager(PVN::DocumentServices::get());
    EXPECT_NE(first->get_rendering_manager(), nullptr);

    // Releasing the application also uninstalls the document services, so this comes last, after
    // every use of the services and the documents.
    application->release();
    EXPECT_FALSE(PVN::DocumentServices::is_installed());
}

// Follows the source of the application's exchange: the active document's while there is one, the
// application's own when there is none.
TEST_F(ApplicationFixture, RemovingDocumentsLeavesTheOwnImageAsTheSource)
{
    PVN::Document* first = application->get_active_document();
    PVN::Document* second = application->add_document(document_over(application->get_own_data_exchange()));
    application->set_active_document(second);
    EXPECT_EQ(&application->get_data_exchange(), second->get_data_exchange());

    // Built on the same services but not added to the application, so remove_document has to
    // refuse it. As the application does not hold it, the test releases it itself.
    PVN::Document stranger(PVN::DocumentServices::get());
    EXPECT_THROW(application->remove_document(&stranger), Zelk::ArgumentError);
    stranger.release();
    // No document is no tab: the list stays as it was.
    EXPECT_THROW(application->add_document(nullptr), Zelk::ArgumentError);
    // Two means that neither the refused removal nor the refused null changed the list.
    EXPECT_EQ(application->get_documents().size(), 2u);
    // The removed document is the active one. The first document does not take its place: the
    // active pointer becomes null and the exchange falls back to the own one.
    application->remove_document(second);
    EXPECT_EQ(application->get_active_document(), nullptr);
    EXPECT_EQ(&application->get_data_exchange(), &application->get_own_data_exchange());
    application->remove_document(first);
    EXPECT_TRUE(application->get_documents().empty());
}

// Removing a document whose result cache fails to release (its scratch file does not close) passes the failure
// to the caller, and the program goes on without the document, which goes while the failure unwinds.
TEST_F(ApplicationFixture, ADocumentWhoseCacheFailsToReleaseIsStillRemoved)
{
    PVN::Document* second = application->add_document(document_over(application->get_own_data_exchange()));
    // Bits 0 and 1 select two channels, which gives the document a result cache at index 1 for the
    // next lines to work on.
    second->set_export_channels(0b11);
    ASSERT_NE(second->get_result_cache(1), nullptr);
    // Closes the descriptor behind the cache's back, so the cache's own close fails when the
    // document is released.
    ASSERT_TRUE(ParvaneTest::close_scratch_descriptor(*second->get_result_cache(1)));
    try
    {
        application->remove_document(second);
        // Reached when the removal returns normally, which would mean the failure was swallowed.
        ADD_FAILURE() << "the failure of the cache release was not passed on";
    }
    catch (const Zelk::Exception& error)
    {
        // rfind with position 0 can match at the very start or not at all, so a result of 0 means
        // the message begins with "::close(".
        EXPECT_EQ(error.get_message().rfind(L"::close(", 0), 0u) << Zelk::Strings::to_utf8(error.get_message());
    }
    // Just the first document is left, so the removal was carried out although it threw.
    EXPECT_EQ(application->get_documents().size(), 1u);
}

// A change of the options reaches the active document and the application's own image, while a
// document made from an artboard keeps the gamma it started with.
TEST_F(ApplicationFixture, ChangedOptionsLeaveADocumentOfAnArtboardAlone)
{
    PVN::XProject& project = application->create_project();
    // The project owns the artboard and the returned pointer is borrowed. The document below is
    // built from that artboard, so the project has to stay open while the document is in use.
    PVN::Artboard* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Board"));
    PVN::Document* bound = application->add_document(std::make_unique<PVN::Document>(*artboard));
    const double artboard_gamma = bound->get_data_exchange()->get_gamma();

    PVNCommon::Options& options = application->get_options();
    // Picks a value that differs from the artboard's, or the last comparison could not tell a kept
    // gamma from an overwritten one: 1.6 leads to 1.7, anything else to 1.6.
    options.set_gamma(artboard_gamma == 1.6 ? 1.7 : 1.6);
    // Lets the posted events run before the exchanges are read, so that the comparisons see the
    // state after the change has been handled.
    ParvaneApplicationTest::dispatch_posted_events(application->get_environment());
    // The active document is still the first one, because adding the bound document did not
    // activate it.
    EXPECT_EQ(application->get_active_document()->get_data_exchange()->get_gamma(), options.get_gamma());
    EXPECT_EQ(application->get_own_data_exchange().get_gamma(), options.get_gamma());
    EXPECT_EQ(bound->get_data_exchange()->get_gamma(), artboard_gamma);
    application->remove_document(bound);
}

// Walks one document through a whole batch: marked, switched to full quality, switched back and
// unmarked. Marking alone does not make it count, because its renderer is not set up.
TEST_F(ApplicationFixture, BatchFlagsCountReadyDocumentsAndComeBackAfterTheRun)
{
    // Without a batch document the batch is complete and empty.
    EXPECT_TRUE(application->is_batch_complete());
    EXPECT_EQ(application->get_batch_document_count(), 0.0);

    // A batch document whose renderer is not set up counts for nothing.
    PVN::Document& document = *application->get_active_document();
    document.set_in_export_run(true);
    EXPECT_EQ(application->get_batch_document_count(), 0.0);
    EXPECT_EQ(application->get_batch_progress(), 0.0);
    EXPECT_TRUE(application->is_batch_complete());

    // The run renders at full resolution without the draft preview; both come back afterwards.
    PVNLib::DataExchange& exchange = *document.get_data_exchange();
    // Proxy mode and draft mode are both switched on first, so that their going off and coming
    // back can be seen.
    exchange.set_proxy_sampling_rate(2);
    exchange.set_proxy_mode(true);
    document.set_draft_mode(true);
    // The calls nest: begin, suspend, restore, end. Each pair brings back what its first call put
    // aside.
    application->begin_batch_rendering();
    application->suspend_preview_options();
    EXPECT_FALSE(exchange.is_proxy_mode());
    EXPECT_FALSE(document.is_draft_mode());
    application->restore_preview_options();
    application->end_batch_rendering();
    EXPECT_TRUE(exchange.is_proxy_mode());
    EXPECT_TRUE(document.is_draft_mode());
    // The saved values are cleared after the run, so a later run does not start from leftovers of
    // this one.
    EXPECT_FALSE(document.get_saved_proxy_state());
    EXPECT_FALSE(document.get_saved_draft_mode());
    // Ending the run leaves the document marked as part of the batch; this call takes the mark
    // away.
    application->clear_batch();
    EXPECT_FALSE(document.is_in_export_run());
}

// A main window that records the batch's switches and makes them as the browser's would.
class SwitchRecordingWindow : public PVN::MainWindow
{
public:
    // Keeps references to the list and the application, so no switch may be made through the
    // window after either is gone.
    SwitchRecordingWindow(std::vector<std::wstring>& calls, PVN::LocalApplication& application)
        : m_calls(calls), m_application(application)
    {
    }
    // Throws instead of returning a form, so a test that touches the form by accident fails with a
    // clear message.
    Controls::Form& get_form() override { throw Zelk::StateError(L"The recording window has no form."); }
    void bring_to_front() override {}
    std::int32_t run_modal() override { return 2; }
    void release() override {}
    // Records first, then really makes the switch, as the tests read the state back from the
    // exchange. The document is looked up at the time of the call, so it is whichever one is
    // active then.
    void set_proxy_mode(bool proxy) override
    {
        m_calls.push_back(proxy ? L"active proxy on" : L"active proxy off");
        m_application.get_active_document()->get_data_exchange()->set_proxy_mode(proxy);
    }
    // Records the document's name in place of "active", which tells a switch of one given document
    // from a switch of the shown one.
    void set_document_proxy_mode(PVN::Document& document, bool proxy) override
    {
        m_calls.push_back(document.get_name() + (proxy ? L" proxy on" : L" proxy off"));
        document.get_data_exchange()->set_proxy_mode(proxy);
    }
    // Takes no document, so through this window the draft preview can be changed for the active
    // document alone.
    void set_preview_option(bool on) override
    {
        m_calls.push_back(on ? L"active draft on" : L"active draft off");
        m_application.get_active_document()->set_draft_mode(on);
    }

private:
    std::vector<std::wstring>& m_calls;
    PVN::LocalApplication& m_application;
};

// Uses two marked documents, one shown and one in the background, to see which switches pass
// through the window and in which order.
TEST_F(ApplicationFixture, TheBatchSwitchesTheShownDocumentsThroughTheMainWindow)
{
    std::vector<std::wstring> calls;
    // The factory has to be in place before open_main_window, which asks it for the window.
    PVN::MainWindow::install([&] { return std::make_unique<SwitchRecordingWindow>(calls, *application); });
    // Puts an empty factory back when the test ends, also when an assertion leaves it early.
    // Otherwise a later test could call a factory that refers to locals of this one.
    struct Uninstall
    {
        ~Uninstall() { PVN::MainWindow::install({}); }
    } uninstall;
    application->open_main_window();

    PVN::Document& active = *application->get_active_document();
    // The exchange is copied before the loop switches proxy mode on, so the loop sets both
    // documents separately.
    PVN::Document& other = *application->add_document(document_over(*active.get_data_exchange()));
    for (PVN::Document* document : {&active, &other})
    {
        document->set_in_export_run(true);
        document->get_data_exchange()->set_proxy_sampling_rate(2);
        document->get_data_exchange()->set_proxy_mode(true);
        document->set_draft_mode(true);
    }
    application->begin_batch_rendering();
    application->suspend_preview_options();
    // Read from the exchanges themselves, so this shows that the switches took effect and were not
    // just recorded.
    EXPECT_FALSE(active.get_data_exchange()->is_proxy_mode());
    EXPECT_FALSE(other.get_data_exchange()->is_proxy_mode());
    // The document the window does not show leaves its draft preview directly.
    EXPECT_FALSE(other.is_draft_mode());
    application->restore_preview_options();
    application->end_batch_rendering();
    // The order is part of the check: proxies go off before the draft preview and come back after
    // it. The background document's draft change is missing from the list because it does not pass
    // through the window.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"active proxy off", L"Second proxy off", L"active draft off",
                                                L"active draft on", L"active proxy on", L"Second proxy on"}));
    EXPECT_TRUE(other.is_draft_mode());
    application->clear_batch();
    application->remove_document(&other);
}

// The filter library can be open before the window is (a search or a filter from the host opens it): the window
// still opens, and only once.
TEST_F(ApplicationFixture, TheMainWindowOpensOnceAlsoWhenTheLibraryIsOpenAlready)
{
    std::vector<std::wstring> calls;
    // Counts the calls of the factory, and so the windows made. It must be 1 after the first
    // opening and still 1 after the second.
    int created = 0;
    PVN::MainWindow::install([&] {
        ++created;
        return std::make_unique<SwitchRecordingWindow>(calls, *application);
    });
    struct Uninstall
    {
        ~Uninstall() { PVN::MainWindow::install({}); }
    } uninstall;
    // Has to come before the window is opened, as the open library is the state under test.
    application->open_filter_library();
    application->open_main_window();
    EXPECT_EQ(created, 1);
    application->open_main_window();
    EXPECT_EQ(created, 1);
}

TEST_F(ApplicationFixture, ProjectsOpenCloseAndAFailedOpenLeavesNone)
{
    // Kept to compare with the project the services report. It is not used after close_project.
    PVN::XProject* created = &application->create_project();
    EXPECT_TRUE(application->has_project());
    EXPECT_EQ(PVN::DocumentServices::get().get_project(), created);
    application->close_project();
    EXPECT_FALSE(application->has_project());

    const fs::path broken = home.root() / "broken.pvproj";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the project is opened.
    std::ofstream(broken) << "not a project";
    // Stays null when open_project throws, as the assignment is then not reached. The test accepts
    // both ways of failing, a Zelk::Exception or a null result, but no project may be left behind.
    PVN::XProject* opened = nullptr;
    try
    {
        opened = application->open_project(ParvaneApplicationTest::wide(broken));
    }
    catch (const Zelk::Exception&)
    {
    }
    EXPECT_EQ(opened, nullptr);
    EXPECT_FALSE(application->has_project());
}

// Writes the block and reads it back through the host-side reader, then tries an id that does not
// fit.
TEST_F(ApplicationFixture, TheSettingsBlockCarriesTheIdAndTheFilterAndRefusesAnIdTooLong)
{
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load((std::filesystem::path(PARVANE_TEST_DATA_DIR) /
                           "FrozenExamples/filters/blends/BlendImageMultiply.pvxml")
                              .wstring(),
                          version),
              PVNLib::FILTER_READ_OK);
    PVNLib::DataExchange& exchange = application->get_data_exchange();
    // Renders over the application's own storage and the exchange in use, and is handed the filter
    // by address. The filter is declared earlier, so it outlives the manager.
    std::unique_ptr<PVNLib::RenderingManager> manager =
        application->create_rendering_manager(exchange, *application->get_data_exchange_storage(), false, false);
    manager->reload_filter(&filter);

    std::vector<std::uint8_t> block;
    // Mixes characters of one, two and three UTF-8 bytes: 8 characters become 6 + 2 + 3 = 11
    // bytes, so a mix-up of characters and bytes would show in the id read back.
    const std::wstring id = L"filt\u00e9r-\u4e00";
    ASSERT_TRUE(PVN::HostApply::build_settings_block(filter, id, *manager, block));
    Zelk::IO::MemoryStream stream(block.data(), static_cast<std::int64_t>(block.size()));
    // The id comes first in the block. Reading it leaves the stream where the filter begins, so
    // these two reads cannot be swapped.
    EXPECT_EQ(PVN::HostSettingsBlock::read_offline_id(stream), id);
    const std::unique_ptr<PVNLib::FilterInfo> read = PVNLib::FilterInfo::read_from_stream(stream);
    EXPECT_EQ(read->get_presets_count(), filter.get_presets_count());
    stream.release();

    // 30000 characters of three UTF-8 bytes each fit the old character count but not the 16-bit byte count.
    EXPECT_FALSE(PVN::HostApply::build_settings_block(filter, std::wstring(30000, L'\u4e00'), *manager, block));
    // The block still held the first result before this call, so being empty shows that a refusal
    // also clears the old content.
    EXPECT_TRUE(block.empty());
    manager->release();
}

} // namespace
