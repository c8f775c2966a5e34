// The custom filter storage dialog over a real filter library in a temporary home: the checks of its fields,
// adding a storage with its filters loaded behind the progress window, editing one, and moving one to another
// folder on the dialog's worker thread: finished, cancelled and failing.
#include "Application/Browser/UserFolderPreferencesForm.h"

#include "Application/DialogTestSupport.h"
#include "Application/Browser/UserFolderEvents.h"
#include "Application/Dialogs/FileProcessingForm.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Events.h"

#include "support/ImmutableEntry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace
{

namespace fs = std::filesystem;
using namespace ParvaneApplicationTest;
using Form = PVN::UserFolderPreferencesForm;

const fs::path EXAMPLE_FILTER =
    fs::path(PARVANE_TEST_DATA_DIR) / ".." / ".." / "examples" / "filters" / "FlatColor.pvxml";

// Runs the action once the form is enabled again (the dialog stays disabled until its worker has told how it ended).
void when_enabled(Controls::Form& form, std::function<void()> action)
{
    QTimer::singleShot(1, [&form, action] {
        if (form.is_enabled())
            action();
        else
            when_enabled(form, action);
    });
}

// Presses the progress window's Cancel at the first progress report of the work, before the dialog sees it.
template <class Event>
class CancelAtFirstReport
{
public:
    CancelAtFirstReport(Zelk::OS::Environment& environment, Form& form) : m_environment(environment), m_form(form)
    {
        m_environment.add_handler(Handler(&CancelAtFirstReport::on_report, this));
    }
    ~CancelAtFirstReport() { m_environment.remove_handler(Handler(&CancelAtFirstReport::on_report, this)); }
    CancelAtFirstReport(const CancelAtFirstReport&) = delete;
    CancelAtFirstReport& operator=(const CancelAtFirstReport&) = delete;
    bool was_reached() const { return m_reached; }

private:
    using Handler = Zelk::OS::MethodEventHandler<Event, CancelAtFirstReport>;
    bool on_report(Zelk::OS::Environment&, const Event&)
    {
        if (!m_reached)
            m_form.get_progress_form().get_cancel_button().perform_click();
        m_reached = true;
        return true;
    }

    Zelk::OS::Environment& m_environment;
    Form& m_form;
    bool m_reached = false;
};

// Presses the dialog's Cancel as soon as it can be pressed after the work's end has arrived. Should the dialog be
// enabled before the end was told, the Cancel is pressed there and the end handed on only after it: the order in
// which a worker slower than the user ends.
template <class Event>
class CancelWhenEnded
{
public:
    CancelWhenEnded(Zelk::OS::Environment& environment, Form& form) : m_environment(environment), m_form(form)
    {
        m_environment.add_handler(Handler(&CancelWhenEnded::on_end, this));
    }
    ~CancelWhenEnded() { m_environment.remove_handler(Handler(&CancelWhenEnded::on_end, this)); }
    CancelWhenEnded(const CancelWhenEnded&) = delete;
    CancelWhenEnded& operator=(const CancelWhenEnded&) = delete;

private:
    using Handler = Zelk::OS::MethodEventHandler<Event, CancelWhenEnded>;
    bool on_end(Zelk::OS::Environment& environment, const Event& event)
    {
        if (m_held)
            return true;
        m_held = true;
        if (!m_form.get_form().is_enabled())
        {
            when_enabled(m_form.get_form(), [this] { m_form.get_cancel_button().perform_click(); });
            return true;
        }
        m_form.get_cancel_button().perform_click();
        environment.post_event(event);
        return false;
    }

    Zelk::OS::Environment& m_environment;
    Form& m_form;
    bool m_held = false;
};

// The messages the filter storage shows (the application shows them in message boxes).
struct StorageMessages
{
    explicit StorageMessages(PVNLib::FilterStorage& storage) : storage(storage)
    {
        storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(this, &StorageMessages::on_message));
    }
    ~StorageMessages() { storage.get_show_message_event().unbind(); }
    StorageMessages(const StorageMessages&) = delete;
    StorageMessages& operator=(const StorageMessages&) = delete;
    void on_message(const PVNLib::ShowMessageEventArgs& arguments) { messages.push_back(arguments.get_message()); }
    PVNLib::FilterStorage& storage;
    std::vector<std::wstring> messages;
};

std::size_t files_in(const fs::path& folder)
{
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

class UserFolderPreferencesFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        // A library as the program sets it up: its "System" folder holds the shared cache of filter texts.
        fs::create_directories(home.root() / "library" / "System");
        storage = std::make_unique<PVNLib::FilterStorage>(application->get_environment(), wide(home.root() / "library"),
                                                          L"", &application->get_cache_storage(), false);
        storage->load(false);
    }
    void TearDown() override
    {
        storage->release();
        storage.reset();
        ApplicationFixture::TearDown();
    }
    fs::path filters_folder(const std::string& name, bool foreign_file)
    {
        const fs::path folder = home.root() / name;
        fs::create_directories(folder);
        fs::copy_file(EXAMPLE_FILTER, folder / "FlatColor.pvxml");
        if (foreign_file)
            std::ofstream(folder / "notes.txt") << "notes";
        return folder;
    }

    // A storage over a folder of the example filter and copies of it in two subfolders.
    PVNLib::FilterCategoryUserStorage* storage_with_copies(const std::string& name, std::size_t copies)
    {
        const fs::path folder = filters_folder(name, false);
        for (std::size_t index = 0; index < copies; ++index)
        {
            const fs::path sub = folder / (index % 2 == 0 ? "Even" : "Odd");
            fs::create_directories(sub);
            fs::copy_file(EXAMPLE_FILTER, sub / ("Copy" + std::to_string(index) + ".pvxml"));
        }
        return static_cast<PVNLib::FilterCategoryUserStorage*>(
            storage->add_custom_storage(wide(fs::path(name).filename()), wide(folder), false, nullptr, nullptr));
    }

    std::unique_ptr<PVNLib::FilterStorage> storage;
};

TEST(UserFolderPreferencesForm, ChecksOfTheFields)
{
    EXPECT_EQ(Form::check_display_name(L"   "), L"Please specify the display name.");
    EXPECT_EQ(Form::check_display_name(L"a/b"),
              L"A display name can't contain any of the following characters: \n\\ / : * ? \" < > |");
    EXPECT_EQ(Form::check_display_name(L" Textures "), L"");
    EXPECT_EQ(Form::check_folder_text(L"  "), L"Please specify the location.");
    for (const wchar_t* folder : {L"relative/folder", L"~/Filters"})
        EXPECT_EQ(Form::check_folder_text(folder), L"Please specify a full path to the storage folder.") << folder;
    EXPECT_EQ(Form::check_folder_text(L" /home/me/Filters "), L"");
}

TEST_F(UserFolderPreferencesFormTest, AddingAStorageAsksAboutForeignFilesAndLoadsItsFilters)
{
    const fs::path folder = filters_folder("Textures", true);
    ScriptedAlerts alerts({L"Ok", L"Ok", L"No", L"Yes"});
    Form form(nullptr, *storage);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               form.get_name_field().set_text(L"   ");
               form.get_ok_button().perform_click();
           },
           [&] {
               form.get_name_field().set_text(L"Textures");
               form.get_folder_field().set_text(L"Textures");
               form.get_ok_button().perform_click();
           },
           [&] {
               form.get_folder_field().set_text(wide(folder));
               // No: the dialog stays; Yes: the storage is added.
               form.get_ok_button().perform_click();
           },
           [&] { form.get_ok_button().perform_click(); }});
    PVNLib::FilterCategory* added = form.run_add();
    guard.release();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->get_name(), L"Textures");
    EXPECT_EQ(added->get_filters().size(), 1u);
    ASSERT_EQ(alerts.requests().size(), 4u);
    EXPECT_EQ(alerts.requests()[0].message, L"Please specify the display name.");
    EXPECT_EQ(alerts.requests()[0].headline, L"Custom Filter Storage Folder");
    EXPECT_EQ(alerts.requests()[1].message, L"Please specify a full path to the storage folder.");
    EXPECT_NE(alerts.requests()[2].message.find(L"contains files other than Parvane filters"), std::wstring::npos);
}

TEST_F(UserFolderPreferencesFormTest, EditingWithoutAChangeAnswersFalseAndARenameTrue)
{
    const fs::path folder = filters_folder("Mine", false);
    auto* added = static_cast<PVNLib::FilterCategoryUserStorage*>(
        storage->add_custom_storage(L"Mine", wide(folder), false, nullptr, nullptr));
    ASSERT_NE(added, nullptr);
    {
        Form form(nullptr, *storage);
        Zelk::ReleaseGuard guard(form);
        later({[&] { form.get_ok_button().perform_click(); }});
        EXPECT_FALSE(form.run_edit(*added));
        guard.release();
    }
    Form form(nullptr, *storage);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        form.get_name_field().set_text(L"Mine Renamed");
        form.get_ok_button().perform_click();
    }});
    EXPECT_TRUE(form.run_edit(*added));
    guard.release();
    EXPECT_EQ(added->get_name(), L"Mine Renamed");
    EXPECT_EQ(added->get_path(), wide(folder));
}

// The storage made the default location in the dialog is still the default when the library is read again.
TEST_F(UserFolderPreferencesFormTest, TheDefaultLocationChosenInTheDialogOutlastsTheRun)
{
    const fs::path folder = filters_folder("Mine", false);
    auto* added = static_cast<PVNLib::FilterCategoryUserStorage*>(
        storage->add_custom_storage(L"Mine", wide(folder), false, nullptr, nullptr));
    ASSERT_NE(added, nullptr);
    auto& root = *static_cast<PVNLib::FilterCategoryUserRoot*>(storage->get_user_root());
    ASSERT_NE(root.get_default_category(), added);
    Form form(nullptr, *storage);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        form.get_default_box().set_checked(true);
        form.get_ok_button().perform_click();
    }});
    EXPECT_TRUE(form.run_edit(*added));
    guard.release();
    root.reload();
    ASSERT_NE(root.get_default_category(), nullptr);
    EXPECT_EQ(root.get_default_category()->get_name(), L"Mine");
}

TEST_F(UserFolderPreferencesFormTest, AMigrationWhoseOldFolderStaysIsCompleteAndSaysSoUnderTheProductsName)
{
    const fs::path parent = home.root() / "Locked";
    const fs::path folder = parent / "Old";
    fs::create_directories(folder);
    fs::copy_file(EXAMPLE_FILTER, folder / "FlatColor.pvxml");
    auto* added = static_cast<PVNLib::FilterCategoryUserStorage*>(
        storage->add_custom_storage(L"Old", wide(folder), false, nullptr, nullptr));
    ASSERT_NE(added, nullptr);
    const fs::path target = home.root() / "New";
    ScriptedAlerts alerts({L"Ok"});
    {
        // The old folder's filters can be copied and removed, but the folder itself can be neither moved nor
        // deleted from its parent.
        ParvaneTest::ImmutableEntry kept(parent);
        if (!kept.is_set())
            GTEST_SKIP() << "the file system or the process does not allow immutable folders";
        Form form(nullptr, *storage);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            form.get_folder_field().set_text(wide(target));
            form.get_ok_button().perform_click();
        }});
        EXPECT_TRUE(form.run_edit(*added));
        guard.release();
    }
    EXPECT_EQ(added->get_path(), wide(target));
    EXPECT_TRUE(fs::exists(target / "FlatColor.pvxml"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / "FlatColor.pvxml"));
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests()[0].message, L"Migration Complete.\nCannot delete an existing location.");
    EXPECT_EQ(alerts.requests()[0].headline, L"Parvane");
}

TEST_F(UserFolderPreferencesFormTest, AFinishedMigrationMovesTheFolderFillsTheBarAndSaysSo)
{
    PVNLib::FilterCategoryUserStorage* moved = storage_with_copies("Moved", 10);
    ASSERT_NE(moved, nullptr);
    const fs::path old_folder = home.root() / "Moved";
    const fs::path target = home.root() / "Elsewhere" / "Moved";
    ScriptedAlerts alerts({L"Ok"});
    Form form(nullptr, *storage);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        form.get_folder_field().set_text(L"  " + wide(target) + L"  ");
        form.get_ok_button().perform_click();
    }});
    EXPECT_TRUE(form.run_edit(*moved));
    EXPECT_EQ(form.get_progress_form().get_position(), 1000);
    guard.release();
    EXPECT_EQ(moved->get_path(), wide(target));
    EXPECT_EQ(files_in(target), 11u);
    EXPECT_FALSE(fs::exists(old_folder));
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests()[0].message, L"Migration Complete");
    EXPECT_EQ(alerts.requests()[0].headline, L"Parvane");
}

TEST_F(UserFolderPreferencesFormTest, ACancelledMigrationKeepsTheOldFolderAndTheDialogOpen)
{
    constexpr std::size_t COPIES = 200;
    const fs::path parent = home.root() / "Fixed";
    fs::create_directories(parent);
    auto* kept = static_cast<PVNLib::FilterCategoryUserStorage*>(storage_with_copies("Fixed/Kept", COPIES));
    ASSERT_NE(kept, nullptr);
    const fs::path old_folder = parent / "Kept";
    const fs::path target = home.root() / "Target";
    ScriptedAlerts alerts;
    {
        // The old folder cannot be moved out of its parent: the migration copies file by file.
        ParvaneTest::ImmutableEntry fixed(parent);
        if (!fixed.is_set())
            GTEST_SKIP() << "the file system or the process does not allow immutable folders";
        Form form(nullptr, *storage);
        Zelk::ReleaseGuard guard(form);
        CancelAtFirstReport<PVN::MigrateProgressEvent> cancel(application->get_environment(), form);
        later({[&] {
                   form.get_folder_field().set_text(wide(target));
                   form.get_ok_button().perform_click();
               },
               [&] { when_enabled(form.get_form(), [&] { form.get_cancel_button().perform_click(); }); }});
        EXPECT_FALSE(form.run_edit(*kept));
        guard.release();
        EXPECT_TRUE(cancel.was_reached());
    }
    EXPECT_EQ(kept->get_path(), wide(old_folder));
    EXPECT_EQ(files_in(old_folder), COPIES + 1);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_LT(files_in(target), COPIES + 1) << "the copy stopped early";
    EXPECT_TRUE(alerts.requests().empty()) << "no word of a finished migration";
}

TEST_F(UserFolderPreferencesFormTest, ACancelledAdditionTakesTheStorageOutOfTheLibraryAndLeavesItsFiles)
{
    // The worker waits at each report until the dialog has taken it, and the progress window's cancelled flag is
    // set before the dialog takes another: the loading stops at the second or the third report.
    constexpr std::size_t COPIES = 5;
    const fs::path folder = filters_folder("Added", false);
    for (std::size_t index = 0; index < COPIES; ++index)
        fs::copy_file(EXAMPLE_FILTER, folder / ("Copy" + std::to_string(index) + ".pvxml"));
    ScriptedAlerts alerts;
    Form form(nullptr, *storage);
    Zelk::ReleaseGuard guard(form);
    CancelAtFirstReport<PVN::AddStorageProgressEvent> cancel(application->get_environment(), form);
    CancelWhenEnded<PVN::AddStorageCompleteEvent> close(application->get_environment(), form);
    later({[&] {
        form.get_name_field().set_text(L"Added");
        form.get_folder_field().set_text(wide(folder));
        form.get_ok_button().perform_click();
    }});
    EXPECT_EQ(form.run_add(), nullptr);
    guard.release();
    EXPECT_TRUE(cancel.was_reached());
    auto* root = static_cast<PVNLib::FilterCategoryUserRoot*>(storage->get_user_root());
    EXPECT_EQ(root->find_subcategory_by_name(L"Added"), nullptr);
    EXPECT_EQ(files_in(folder), COPIES + 1);
    EXPECT_TRUE(alerts.requests().empty());
}

// The storage tells the failure itself, once; the dialog adds no message of its own.
TEST_F(UserFolderPreferencesFormTest, AFailingMigrationIsToldOnceByTheStorageAndKeepsTheOldFolder)
{
    PVNLib::FilterCategoryUserStorage* kept = storage_with_copies("Stays", 4);
    ASSERT_NE(kept, nullptr);
    const fs::path old_folder = home.root() / "Stays";
    const fs::path target = home.root() / "Sealed";
    fs::create_directories(target);
    ScriptedAlerts alerts;
    StorageMessages told(*storage);
    {
        // The empty target passes the checks, but nothing can be copied into it.
        ParvaneTest::ImmutableEntry sealed(target);
        if (!sealed.is_set())
            GTEST_SKIP() << "the file system or the process does not allow immutable folders";
        Form form(nullptr, *storage);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
                   form.get_folder_field().set_text(wide(target));
                   form.get_ok_button().perform_click();
               },
               [&] { when_enabled(form.get_form(), [&] { form.get_cancel_button().perform_click(); }); }});
        EXPECT_FALSE(form.run_edit(*kept));
        guard.release();
    }
    EXPECT_EQ(kept->get_path(), wide(old_folder));
    EXPECT_EQ(files_in(old_folder), 5u);
    // The copy fails at the first file it writes, the storage's own filter.
    EXPECT_EQ(told.messages, std::vector<std::wstring>{L"Cannot change location."});
    EXPECT_TRUE(alerts.messages().empty());
}

} // namespace
