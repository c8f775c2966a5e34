// The main window's handlers when their work fails: a filter whose image the window refuses, a rename the file
// system refuses, a failing callee of the tab, channel and outside-request handlers. The window says why and goes
// on; nothing reaches the program's last handler.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentViewEvents.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "Controls/Widgets/Edit.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Strings.h"

#include "support/ExceptionMessage.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

// Each failure scenario runs through the real window and has to end in one collected message, with
// the window still visible. The fixture writes a variant of an example filter into the data
// folder, loads it back and saves it under the user's filters; the derived fixture puts such
// filters into the library on disk instead. Tests empty the collected messages with take_messages
// before an action, so what they read afterwards belongs to that action. The last test needs no
// broken input: a work probe throws inside a chosen handler, and is taken off again to show that
// the handlers still work.
class BrowserHandlerFailuresTest : public BrowserMessagesTest
{
protected:
    // The user's own filter whose map control takes its picture from the path (none for an empty path).
    PVNLib::FilterInfo* make_filter_with_image(const std::string& image, const std::string& name)
    {
        // The example is taken as text and edited before it is parsed, so the filter under test
        // passes through the normal loader with its changed picture settings.
        std::ifstream in(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml");
        std::stringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        const std::string mode = "<ExternalImagesMode value=\"0\"/>";
        // An empty path leaves the mode at 0 and gives a filter with nothing to refuse. If the
        // example lost this exact element, find would return npos and replace would throw
        // std::out_of_range, so the test cannot go on with an unedited filter.
        if (!image.empty())
            content.replace(content.find(mode), mode.size(),
                            "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + image + "\"/>");
        // 25 is the length of name-en="ColorMapControl" with its quotes: 8 + 1 + 15 + 1. It has to
        // change together with the searched text; the new name may have another length.
        content.replace(content.find("name-en=\"ColorMapControl\""), 25, "name-en=\"" + name + "\"");
        const std::filesystem::path file = std::filesystem::path(home.data_folder()) / (name + ".pvxml");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before load reads it.
        std::ofstream(file) << content;
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        // A fatal gtest assertion cannot be used in a function that returns a value, so a failed
        // load comes back as null and the callers assert on it.
        if (source.load(file.wstring(), version) != PVNLib::FILTER_READ_OK)
            return nullptr;
        // The loaded source is a local that ends with this call, so a clone is handed over. The
        // pointer returned by save_filter is the one the tests select and compare by identity.
        PVNLib::FilterInfo* saved = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
        // The storage was changed behind the window's back; the tree is rebuilt before a test
        // selects the category.
        window->rebuild_category_tree();
        return saved;
    }
};

TEST_F(BrowserHandlerFailuresTest, AFilterWhoseImageIsRefusedShowsItsErrorAndTheWindowGoesOn)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    struct Case
    {
        const char* image;
        const char* name;
    };
    // Both cases run in the same window, so the second also shows that a refusal leaves the window
    // able to take the next click.
    const Case cases[] = {{"/dev/zero", "Zero Device"}, {"/proc/self/environ", "Environment"}};
    for (const Case& test : cases)
    {
        PVNLib::FilterInfo* filter = make_filter_with_image(test.image, test.name);
        ASSERT_NE(filter, nullptr) << test.name;
        // The category without a row chosen: the click on the row loads the filter.
        ASSERT_TRUE(window->select_category_showing(my_filters(), nullptr));
        // Drops what the setup and the category change may have reported; the comparison below is
        // with the complete list.
        take_messages();
        EXPECT_NO_THROW(select_in_list(filter)) << test.name;
        // Comparing the whole vector checks the text and the count together: for /dev/zero exactly
        // one message, with that path between the quotes.
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"The image '" + Zelk::Strings::from_utf8(test.image) +
                                                             L"' cannot be used by this filter."})
            << test.name;
        // The row keeps the filter, with the error thumbnail; the document shows no filter.
        EXPECT_EQ(window->get_current_item(), filter) << test.name;
        EXPECT_NE(storage().get_filter_thumbnail(*filter), nullptr) << test.name;
        EXPECT_EQ(window->get_active_document()->get_filter(), nullptr) << test.name;
        EXPECT_TRUE(window->get_form().is_visible()) << test.name;
    }
    // A good filter afterwards renders as ever.
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    // The window has just refused two filters, so a complete preview here shows that no error
    // state is left behind.
    ASSERT_TRUE(window->select_category(gradients));
    window->select_filter(gradients->get_filters().front());
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// A filter whose thumbnail fails to render gets the error thumbnail wherever its row is in the list: the failure
// names the filter, and its row is the one the filter holds when the failure arrives. Without it the row would stay
// without a thumbnail and be queued again each time it is painted.
TEST_F(BrowserHandlerFailuresTest, AThumbnailThatFailsGetsTheErrorThumbnailInAnyRow)
{
    // The name starts with "Aa" to sort before the failing filter, which has to land in the second
    // row for this test to mean anything; the assertion on get_item(1) checks that.
    PVNLib::FilterInfo* good = make_filter_with_image("", "Aa Good");
    ASSERT_NE(good, nullptr);
    PVNLib::FilterInfo source;
    PVNLib::Version version;
    ASSERT_EQ(source.load(std::wstring(L"" PARVANE_TEST_DATA_DIR) + L"/documents/ScriptError.pvxml", version),
              PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* broken = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
    ASSERT_NE(broken, nullptr);
    // The failing filter was saved directly, after the rebuild inside make_filter_with_image, so
    // the tree needs another one.
    window->rebuild_category_tree();
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_TRUE(window->select_category(my_filters()));
    const PVNLib::FilterCategory* shown = my_filters();
    // Two rows exactly: with another filter in the category, the row index checked next would no
    // longer tell the two apart.
    ASSERT_EQ(shown->get_items_count(false), 2u);
    ASSERT_EQ(shown->get_item(1), broken) << "the failing filter is not in the first row";
    // A guard against a hang only.
    EXPECT_TRUE(run_until([&] { return storage().get_filter_thumbnail(*broken) != nullptr; }));
    // The good filter shares the list with the failing one, so this also shows that one failure
    // does not keep the other row from its thumbnail.
    EXPECT_TRUE(run_until([&] { return storage().get_filter_thumbnail(*good) != nullptr; }));
    window->get_form().show(Controls::SHOW_HIDE);
}

// Library filters (a downloaded filter may hold any name) whose map control takes its picture from a path no filter
// of the library may read.
class BrowserRefusedLibraryImageTest : public BrowserHandlerFailuresTest
{
protected:
    // One refused filter: id names both its library file and its record in the structure, image is
    // the path written into its text, and name is what the History check looks for.
    struct Entry
    {
        std::int32_t id;
        std::string image;
        const char* name;
    };
    // A device, a file of the system and a picture outside the data folder.
    static std::vector<Entry> entries()
    {
        // The setup and the test both read this list, so a new row is written to the library and
        // expected by the test without further changes. The ids have to differ, since each names a
        // library file.
        return {
            {401, "/dev/zero", "Zero Device"},
            {402, "/proc/self/environ", "Environment"},
            {403, Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/gallery/patterns/patterns_Frame.png", "Outside"}};
    }

    // Builds the library on disk: a new category, then for each entry a library file and a
    // matching record in the structure. A failed assertion here leaves this method at once, before
    // the structure is saved.
    void before_application() override
    {
        const std::wstring system = wide(home.data_folder()) + L"/System";
        PVNLib::LibraryStructure structure(system + L"/LibraryStructure.xml", system + L"/Library.xml");
        // The existing structure is loaded first and then extended, so the categories already in
        // the library remain beside the new one.
        ASSERT_TRUE(structure.load(L""));
        // 40 is the category's number; set_filter_info passes the same 40 as its last argument,
        // which places the filters here.
        structure.put_category({Zelk::LocalizedString(L"Refused"), 40, 2});
        std::ifstream in(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml");
        std::stringstream text;
        text << in.rdbuf();
        for (const Entry& entry : entries())
        {
            // A fresh copy for each entry: the replacement removes the mode element, so a second
            // search in the same string would find nothing.
            std::string content = text.str();
            const std::string mode = "<ExternalImagesMode value=\"0\"/>";
            content.replace(content.find(mode), mode.size(),
                            "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + entry.image + "\"/>");
            // One scratch file serves all entries. Opening it for writing truncates it, and each
            // filter is loaded before the next pass overwrites it.
            const std::filesystem::path file = std::filesystem::path(home.data_folder()) / "refused.pvxml";
            std::ofstream(file) << content;
            PVNLib::FilterInfo filter;
            PVNLib::Version version;
            ASSERT_EQ(filter.load(file.wstring(), version), PVNLib::FILTER_READ_OK);
            // Here the name is set on the loaded filter, not edited into the text, and the
            // structure record gets the same name.
            filter.set_localized_name(Zelk::LocalizedString(Zelk::Strings::from_utf8(entry.name)));
            filter.set_author(L"Someone");
            // The pair of entry.id and 1 has to match the one given to set_filter_info below, for
            // instance 401 and 1, so that record and file belong together.
            PVNLib::LibraryFilterInfo::save_as_library_file(filter, entry.id, 1, system + L"/Library");
            structure.set_filter_info(entry.id, 1, 10, Zelk::LocalizedString(Zelk::Strings::from_utf8(entry.name)),
                                      L"Someone", 40);
        }
        // Until here the changes to the categories and records are held by the structure object;
        // the two saves write them out for the application to read.
        structure.save_structure();
        structure.save_library();
    }
};

TEST_F(BrowserRefusedLibraryImageTest, ALibraryFilterWhoseImageIsRefusedIsToldAsItsLoadProblem)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::FilterCategory* refused = library_category(L"Refused");
    ASSERT_NE(refused, nullptr);
    // The category without a row chosen: each click on a row loads its filter.
    ASSERT_TRUE(window->select_category_showing(refused, nullptr));
    // Without this check an empty or partly read category would let the loop pass with too few
    // filters.
    ASSERT_EQ(refused->get_filters().size(), entries().size());
    for (PVNLib::FilterInfo* filter : refused->get_filters())
    {
        take_messages();
        EXPECT_NO_THROW(select_in_list(filter)) << Zelk::Strings::to_utf8(filter->get_name());
        // Its images and thumbnails load meanwhile.
        EXPECT_EQ(ParvaneTest::message_of([&] { run_until([] { return false; }, 2); }), L"<no exception>");
        const std::vector<std::wstring> messages = take_messages();
        // Still one message after the extra run: loading the images and thumbnails afterwards does
        // not report the same refusal again.
        ASSERT_EQ(messages.size(), 1u) << Zelk::Strings::to_utf8(filter->get_name());
        // Only the fixed end of the message is looked for, as the loop walks the filters and has
        // no entry at hand to supply the path.
        EXPECT_NE(messages.front().find(L"cannot be used by this filter."), std::wstring::npos);
        EXPECT_EQ(window->get_active_document()->get_filter(), nullptr);
        EXPECT_TRUE(window->get_form().is_visible());
    }
    // A filter left is a filter used, also one whose picture was refused: History's Today lists each, once.
    const PVNLib::FilterCategory& today =
        *window->get_visual().get_filter_storage().get_recent_root()->get_subcategory(0);
    // Entries are matched by name. A count of 1 rules out both a missing filter and a repeated
    // one.
    for (const Entry& entry : entries())
        EXPECT_EQ(std::count_if(today.get_filters().begin(), today.get_filters().end(),
                                [&](const PVNLib::FilterInfo* used) {
                                    return used->get_name() == Zelk::Strings::from_utf8(entry.name);
                                }),
                  1)
            << entry.name;
    window->get_form().show(Controls::SHOW_HIDE);
}

// Runs the same refused rename through the list and through the tree. After the commit the object
// has its former name, the edit is still open, and the path the object holds still exists on disk.
TEST_F(BrowserHandlerFailuresTest, ANameTooLongForTheFileSystemKeepsTheOldName)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterInfo* filter = make_filter_with_image("", "Plain");
    ASSERT_NE(filter, nullptr);
    PVNLib::FilterCategory* folder = my_filters()->create_subcategory();
    // The folder was created directly in the storage, so the tree has to be rebuilt before the
    // second case can select it.
    window->rebuild_category_tree();
    // 100 characters fit the edit; their 300 bytes do not fit a file name. The filter's message gives the
    // system's reason ("File name too long").
    const std::wstring long_name(100, L'\u20ac');

    // The steps are functions because they have to run inside the loop: start opens the edit,
    // commit closes the attempt, and name reads the current name each time, so it can be compared
    // before and after.
    struct Case
    {
        const char* what;
        std::function<bool()> start;
        std::function<void()> commit;
        std::function<std::wstring()> name;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"a filter in the list",
         [&] {
             window->select_category(my_filters());
             window->fill_filter_list(filter);
             return window->start_list_rename();
         },
         [&] { window->commit_list_rename(false); }, [&] { return filter->get_name(); },
         L"The filter cannot be renamed to '"},
        {"a folder in the tree", [&] { return window->select_category(folder) && window->start_tree_rename(); },
         [&] { window->commit_tree_rename(); }, [&] { return folder->get_name(); }, L"Cannot rename category."},
    };
    for (const Case& test : cases)
    {
        take_messages();
        const std::wstring former = test.name();
        ASSERT_TRUE(test.start()) << test.what;
        // Asked after start, since starting the rename decides the target. With the filter as
        // target the list's edit is used, otherwise the tree's.
        Controls::Edit& edit =
            window->get_rename_target() == filter ? window->get_filter_rename_edit() : window->get_tree_rename_edit();
        edit.set_text(long_name);
        EXPECT_NO_THROW(test.commit()) << test.what;
        const std::vector<std::wstring> messages = take_messages();
        ASSERT_EQ(messages.size(), 1u) << test.what;
        // rfind with position 0 tests for a beginning. The rest of the text is left open because
        // it may carry the system's own reason.
        EXPECT_EQ(messages.front().rfind(test.message, 0), 0u) << test.what;
        EXPECT_EQ(test.name(), former) << test.what;
        EXPECT_TRUE(edit.is_visible()) << test.what;
    }
    // The name in memory could be right while the disk was changed, so the file and the folder are
    // checked as well.
    EXPECT_TRUE(std::filesystem::is_regular_file(filter->get_path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder->get_path()));
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserHandlerFailuresTest, AFailingCalleeOfATabChannelOrRequestHandlerIsToldAndTheWindowGoesOn)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    // An active document is needed before the first trigger, because raise passes it and its view
    // in the event arguments.
    ASSERT_TRUE(
        run_until([&] { return window->get_active_document() != nullptr && window->takes_outside_requests(); }, 10));
    PVN::DocumentsViewControl& view = window->get_documents_view();
    PVN::BrowserRenderStrip& strip = window->get_render_strip();
    // The document is looked up at each call and not once before the loop, as the active one may
    // change between triggers.
    const auto raise = [&](PVNLib::UIEvent& event) {
        PVN::Document* document = window->get_active_document();
        PVN::DocumentViewEventArgs arguments(view.find_view(document), document);
        event.raise(arguments);
    };
    Zelk::OS::Environment& environment = application->get_environment();
    struct Case
    {
        const wchar_t* handler;
        std::function<void()> trigger;
    };
    // The handler strings are keys: they have to equal the names the window hands to the probe, or
    // the case is never reached. The first three cases post events that are handled later, the
    // others act on the controls directly.
    const Case cases[] = {
        {L"outside command", [&] { environment.post_event(PVNCommon::ExternalCommandEvent({7})); }},
        {L"outside filter",
         [&] { environment.post_event(PVNCommon::ExternalFilterLoadEvent(L"/tmp/a.pvxml", {'A'})); }},
        {L"outside project", [&] { environment.post_event(PVNCommon::ExternalProjectLoadEvent(L"/tmp/b.pvproj")); }},
        {L"new tab", [&] { raise(view.on_new_tab_request); }},
        {L"new tab link",
         [&] {
             Controls::ControlNotificationEventArgs arguments(&view);
             view.on_empty_link.raise(arguments);
         }},
        {L"tab activated", [&] { raise(view.on_current_changed); }},
        {L"tab duplicated", [&] { raise(view.on_duplicate_request); }},
        {L"tab closed", [&] { raise(view.on_document_closed); }},
        {L"channel combo changed",
         [&] {
             // Index 0 is shown first so that choosing 1 is a real change. The segment case sets
             // up its own list in the same way and does not depend on this one.
             strip.show_channels({{L"Colour", L""}, {L"Height", L""}}, 0);
             strip.get_channels_combo().set_selected_index(1);
         }},
        {L"channel segment changed",
         [&] {
             strip.show_channels({{L"Colour", L""}, {L"Height", L""}}, 0);
             strip.get_channels_segments().set_selected_segment(1);
         }},
        {L"channels button",
         [&] {
             // Enabled by hand, so the click does not depend on whether the present document
             // offers channels.
             strip.get_channels_button().set_enabled(true);
             strip.get_channels_button().perform_click();
         }},
    };
    for (const Case& test : cases)
    {
        const std::string what = Zelk::Strings::to_utf8(test.handler);
        take_messages();
        bool reached = false;
        // Other handlers may run during the same trigger; they return at once and do their work.
        // The probe refers to locals of this pass, so it has to be replaced by the next pass or
        // removed after the loop before further events run.
        window->set_work_probe([&](const std::wstring& handler) {
            if (handler != test.handler)
                return;
            // Set before the throw, which leaves the lambda; run_until waits for this flag.
            reached = true;
            throw Zelk::RuntimeError(L"Cannot finish the " + handler + L".");
        });
        // The run belongs inside the check: a posted event is handled there, so an escaping
        // exception would come from run_until and not from the trigger.
        EXPECT_NO_THROW({
            test.trigger();
            run_until([&] { return reached; }, 5);
        }) << what;
        // Without this a misspelt handler name would look like a handler that does not throw.
        EXPECT_TRUE(reached) << what;
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Cannot finish the " + std::wstring(test.handler) + L"."})
            << what;
        EXPECT_TRUE(window->get_form().is_visible()) << what;
    }
    // Without the failure the same handlers do their work.
    window->set_work_probe(nullptr);
    // Counted just before the event, since the number of documents left by the cases above is not
    // fixed here.
    const std::size_t documents = application->get_documents().size();
    raise(view.on_new_tab_request);
    EXPECT_EQ(application->get_documents().size(), documents + 1);
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace
