// The library structure update the user agrees to after a load problem: at the first show the problem that is
// left afterwards is told, and filter files handed over from outside are added again to the updated library,
// one it still does not list told as a filter outside the library. The online library stands in as an update
// that reads the library again between the visual's library events, as the real one does.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/DialogTestSupport.h"

#include "Application/Browser/BrowserOnlineLibrary.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace
{

using namespace ParvaneApplicationTest;

const std::wstring UPDATE_TEXT = L"Updating the Filter Library structure";

std::wstring outdated_question(const std::wstring& file)
{
    return L"Cannot load '" + file +
           L"' \u2013 you need to update the Filter Library structure.\nConnect and update now?";
}

// The online library's side of the update: the connection answers its code; connected, the structure update runs
// what the update brought (a file written into the library) and reads the library again. The calls are recorded
// in their order: "connect", the update's progress text, the newer-program question.
class StructureUpdates : public PVN::BrowserOnlineLibrary
{
public:
    explicit StructureUpdates(PVN::FilterStorageVisual& visual) : m_visual(visual) {}

    std::int32_t connect(Controls::Control*) override
    {
        calls.push_back(L"connect");
        return code;
    }
    bool run_structure_update(Controls::Control*, const std::wstring& text) override
    {
        calls.push_back(text);
        texts.push_back(text);
        if (brought)
            brought();
        read_library_again();
        return true;
    }
    void offer_program_update(Controls::Control*, const std::wstring& question) override { calls.push_back(question); }
    void read_library_again()
    {
        const Zelk::Events::BaseEventArgs arguments;
        m_visual.on_library_changing().raise(arguments);
        m_visual.get_filter_storage().reload(false);
        m_visual.on_library_updated().raise(arguments);
    }

    void check_program_updates(Controls::Control*) override {}
    std::uint32_t run_library_window(Controls::Control*, bool) override { return 0; }
    void submit_filter(Controls::Control*, PVNLib::FilterInfo&, std::int32_t, const std::vector<std::int32_t>&) override
    {
    }
    void check_library_updates(Controls::Control*) override {}
    bool send_usage_statistics(Controls::Control*) override { return false; }
    void check_for_update(Controls::Control*, const PVNLib::Version&, const std::wstring&) override {}
    FamilyDownload download_families(Controls::Control*, const std::vector<std::int32_t>&) override { return {}; }

    std::int32_t code = CONNECTED;
    std::function<void()> brought;
    std::vector<std::wstring> calls;
    // The progress texts of the structure updates that ran.
    std::vector<std::wstring> texts;

private:
    PVN::FilterStorageVisual& m_visual;
};

class BrowserLoadProblemUpdateTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        updates = std::make_unique<StructureUpdates>(window->get_visual());
        window->set_online_library(updates.get());
    }
    void TearDown() override
    {
        if (window)
        {
            window->get_form().show(Controls::SHOW_HIDE);
            window->set_online_library(nullptr);
        }
        BrowserWindowTest::TearDown();
    }
    PVNCommon::ExternalRequestsManager& requests() { return application->get_external_requests_manager(); }
    std::filesystem::path library_files()
    {
        return std::filesystem::path(storage().get_folder()) / "System" / "Library";
    }
    // A window and application of their own over the same home.
    void new_window()
    {
        TearDown();
        SetUp();
    }
    void settle()
    {
        for (int pass = 0; pass < 5; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    }

    std::unique_ptr<StructureUpdates> updates;
};

// The agreed update at the first show connects first; connected, the window's structure update runs (the list's
// thumbnails held meanwhile) and what the library read again recorded is told (here a file it cannot read,
// recorded as not listed). A connection that failed runs no update and tells nothing more; a library that needs a
// newer program asks whether to update the program.
TEST_F(BrowserLoadProblemUpdateTest, TheFirstShowTellsWhatIsLeftAfterTheAgreedUpdate)
{
    const std::filesystem::path broken = library_files() / "Library_424242-1.pvxml";
    bool held = false;
    updates->brought = [&] {
        std::ofstream(broken) << "not a filter";
        held = window->get_thumbnails_renderer() != nullptr && !window->get_thumbnails_renderer()->is_enabled();
    };
    const std::wstring reported = (library_files() / "Library_313131-1.pvxml").wstring();
    struct Case
    {
        std::int32_t code;
        std::vector<std::wstring> messages;
        std::vector<std::wstring> calls;
    };
    const Case cases[] = {
        {PVN::BrowserOnlineLibrary::CONNECTED,
         {outdated_question(L"Library_313131-1.pvxml"),
          L"Cannot load 'Library_424242-1.pvxml' \u2013 this filter is not listed in the Filter Library. To load it, "
          L"move it to My Filters."},
         {L"connect", UPDATE_TEXT}},
        {2, {outdated_question(L"Library_313131-1.pvxml")}, {L"connect"}},
        {PVN::BrowserOnlineLibrary::NEEDS_NEWER_PROGRAM,
         {outdated_question(L"Library_313131-1.pvxml")},
         {L"connect", L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.code);
        if (row.code != cases[0].code)
        {
            // Each case needs a first show of its own.
            new_window();
            ASSERT_FALSE(HasFatalFailure());
        }
        updates->code = row.code;
        storage().report_problem(PVNLib::LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE, PVNLib::Version(), reported);
        ScriptedAlerts alerts({L"Yes"});
        window->get_form().show(Controls::SHOW_NORMAL);
        settle();
        std::vector<std::wstring> told;
        for (const std::wstring& message : alerts.messages())
            if (message.rfind(L"Cannot load", 0) == 0)
                told.push_back(message);
        EXPECT_EQ(told, row.messages);
        EXPECT_EQ(updates->calls, row.calls);
        EXPECT_EQ(held, row.code == PVN::BrowserOnlineLibrary::CONNECTED);
        EXPECT_TRUE(window->get_thumbnails_renderer() == nullptr || window->get_thumbnails_renderer()->is_enabled());
        held = false;
        std::filesystem::remove(broken);
    }
}

// A filter file of the library folder that the outdated library does not know: after the agreed update the
// file is added again; the updated library knows it and it is selected, or it still does not list it and that
// is told with the library's folder.
TEST_F(BrowserLoadProblemUpdateTest, HandedOverLibraryFilesAreAddedAgainAfterTheAgreedUpdate)
{
    const std::wstring folder = std::filesystem::path(storage().get_folder()).filename().wstring();
    const std::wstring not_listed =
        L"Cannot load '" + folder +
        L"' \u2013 this filter is not listed in the Filter Library. To load it, move it to My Filters.";
    for (const bool listed : {true, false})
    {
        SCOPED_TRACE(listed ? "listed after the update" : "still not listed");
        updates->texts.clear();
        updates->brought = nullptr;
        PVNLib::LibraryFilterInfo& known = *storage().get_library_filters().back();
        const std::wstring id = known.get_offline_id();
        const std::filesystem::path path(known.get_path());
        const std::filesystem::path kept = std::filesystem::path(home.data_folder()).parent_path() / "kept.pvxml";
        std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::path handed = path;
        if (listed)
        {
            // The library was read without the file, which is back: only the update reads it.
            std::filesystem::remove(path);
            updates->read_library_again();
            ASSERT_EQ(storage().find_filter(id), nullptr);
            std::filesystem::copy_file(kept, path);
        }
        else
        {
            handed = library_files() / "Library_424242-1.pvxml";
            std::filesystem::copy_file(kept, handed);
        }
        window->get_form().show(Controls::SHOW_NORMAL);
        settle();
        std::ifstream in(listed ? kept : handed, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ScriptedAlerts alerts({L"Yes"});
        application->get_environment().post_event(PVNCommon::ExternalFilterLoadEvent(handed.wstring(), bytes));
        ASSERT_TRUE(run_until(
            [&] { return requests().filter_loads_begin() == requests().filter_loads_end() && !updates->texts.empty(); },
            30));
        settle();

        const std::wstring file = handed.filename().wstring();
        EXPECT_EQ(updates->texts, std::vector<std::wstring>{UPDATE_TEXT});
        if (listed)
        {
            EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{outdated_question(file)});
            auto* selected = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
            EXPECT_EQ(selected != nullptr ? selected->get_offline_id() : std::wstring(), id);
        }
        else
            EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{outdated_question(file), not_listed}));
        PVNLib::Version version;
        EXPECT_EQ(storage().get_problem(version), PVNLib::LOAD_PROBLEM_NONE);
    }
}

// A batch handed over with a file from outside and a library file the library does not list: the outside file is
// copied into the user's folder once; after the agreed update only the file not added yet is added again, so the
// copy is neither made twice nor asked for twice, and it is the filter shown.
TEST_F(BrowserLoadProblemUpdateTest, AFileAddedBeforeTheAgreedUpdateIsNotAddedAgain)
{
    const std::wstring folder = std::filesystem::path(storage().get_folder()).filename().wstring();
    std::ifstream outside_in(
        std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml", std::ios::binary);
    const std::vector<std::uint8_t> outside{std::istreambuf_iterator<char>(outside_in),
                                            std::istreambuf_iterator<char>()};
    ASSERT_FALSE(outside.empty());
    const std::filesystem::path handed = library_files() / "Library_424242-1.pvxml";
    std::filesystem::copy_file(storage().get_library_filters().back()->get_path(), handed);
    std::ifstream handed_in(handed, std::ios::binary);
    const std::vector<std::uint8_t> unlisted{std::istreambuf_iterator<char>(handed_in),
                                             std::istreambuf_iterator<char>()};
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();

    // Both wait for the window, then are taken in one batch.
    window->get_form().set_enabled(false);
    Zelk::OS::Environment& environment = application->get_environment();
    const std::filesystem::path outside_path = std::filesystem::path(home.data_folder()).parent_path() / "Handed.pvxml";
    environment.post_event(PVNCommon::ExternalFilterLoadEvent(outside_path.wstring(), outside));
    environment.post_event(PVNCommon::ExternalFilterLoadEvent(handed.wstring(), unlisted));
    settle();
    ASSERT_EQ(static_cast<std::size_t>(requests().filter_loads_end() - requests().filter_loads_begin()), 2u);
    ScriptedAlerts alerts({L"Yes"});
    window->get_form().set_enabled(true);
    window->process_pending_requests();
    settle();

    EXPECT_EQ(updates->texts, std::vector<std::wstring>{UPDATE_TEXT});
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::wstring>{outdated_question(handed.filename().wstring()),
                                         L"Cannot load '" + folder +
                                             L"' \u2013 this filter is not listed in the Filter Library. To load it, "
                                             L"move it to My Filters."}));
    std::vector<std::wstring> copies;
    for (const auto& entry : std::filesystem::directory_iterator(storage().get_default_user_category()->get_path()))
        if (entry.path().extension() == ".pvxml")
            copies.push_back(entry.path().filename().wstring());
    EXPECT_EQ(copies, std::vector<std::wstring>{L"ColorMapControl.pvxml"});
    auto* selected = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
    EXPECT_EQ(selected != nullptr ? selected->get_name() : std::wstring(), L"ColorMapControl");
}

} // namespace
