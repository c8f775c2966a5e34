// The main window's restore of a backup, from the Tools menu to its end: the entries the restore left out are
// named to the user before the window closes.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "support/FileSizeLimit.h"
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/DialogTestSupport.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Documents/Model/XProject.h"
#include "Application/Startup/LocalApplication.h"
#include "Controls/Menu.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;

void write_archive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries)
    {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        ASSERT_EQ(zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

std::string current_version_bytes()
{
    const PVNLib::Version& version = PVNLib::get_application_version();
    const std::int32_t numbers[] = {version.get_major(), version.get_minor()};
    std::string bytes(sizeof numbers, '\0');
    std::memcpy(bytes.data(), numbers, sizeof numbers);
    return bytes;
}

// Chooses the file in the open panel that the running menu command shows.
void choose_in_open_panel(const fs::path& file)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        auto* panel = qobject_cast<QFileDialog*>(widget);
        if (panel == nullptr || !panel->isVisible())
            continue;
        panel->setDirectory(QString::fromStdString(file.parent_path().string()));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.filename().string()));
        static_cast<QDialog*>(panel)->accept();
        return;
    }
    ADD_FAILURE() << "no open panel";
}

TEST_F(BrowserWindowTest, ARestoreNamesTheEntriesItLeftOutAndThenClosesTheWindow)
{
    const fs::path backup = home.root() / "crafted.pvbak";
    write_archive(backup, {{"System/Version", current_version_bytes()},
                           {"System/UserStorages.xml", "<Storages>/elsewhere</Storages>"},
                           {"Options.xml", "<Options/>"}});
    ScriptedAlerts alerts; // every alert answered with its default: the question with OK
    later({[&] { choose_in_open_panel(backup); }});
    Controls::MenuItem* item = window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE);
    ASSERT_NE(item, nullptr);
    item->click();

    ASSERT_TRUE(run_until([&] { return window->get_form().get_modal_result() == 2; }));
    const std::vector<std::wstring> messages = alerts.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), L"1 entry of the backup was not restored: 'System/UserStorages.xml'.");
    // The rest was unpacked beside the data folder, the left-out entry was not.
    const fs::path unpacked = home.data_folder().string() + "_new";
    EXPECT_TRUE(fs::exists(unpacked / "Options.xml"));
    EXPECT_FALSE(fs::exists(unpacked / "System/UserStorages.xml"));
}

// A backup the disk refuses (a file-size limit stands in for a full disk) is told with the failure's one sentence,
// whatever the reason, and leaves no part of a backup behind.
TEST_F(BrowserWindowTest, ABackupTheDiskRefusesIsToldInItsOneSentence)
{
    const fs::path backup = home.root() / "refused.pvbak";
    ScriptedAlerts alerts;
    later({[&] { choose_in_open_panel(backup); }});
    bool told = false;
    {
        ParvaneTest::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.applied());
        window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::BACKUP)->click();
        told = run_until([&] { return !alerts.messages().empty(); }, 60, false);
    }
    ASSERT_TRUE(told);
    EXPECT_EQ(alerts.messages().back(), L"Unable to save the backup file into this location.");
    for (const auto& entry : fs::directory_iterator(home.root()))
        EXPECT_EQ(entry.path().filename().string().find("refused.pvbak"), std::string::npos) << entry.path();
}

// Requests from outside that waited while a backup ran are opened when it ends.
TEST_F(BrowserWindowTest, ABackupOpensTheRequestsFromOutsideThatWaitedWhenItEnds)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::LibraryFilterInfo& library = *storage().get_library_filters().back();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    const fs::path backup = home.root() / "waiting.pvbak";
    ScriptedAlerts alerts;
    later({[&] { choose_in_open_panel(backup); }});
    requests.add_family_ids({library.get_library_id()});
    window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::BACKUP)->click();
    ASSERT_TRUE(run_until([&] { return fs::exists(backup) && window->get_form().is_enabled(); }, 60, false));
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
    EXPECT_TRUE(alerts.messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// A storage folder outside the data folder is named before a backup: Cancel makes no backup, OK goes on to the
// save panel and the backup is written.
TEST_F(BrowserWindowTest, ABackupWithAStorageOutsideTheDataFolderAsksFirst)
{
    const fs::path folder = home.root() / "Elsewhere";
    fs::create_directories(folder);
    ASSERT_NE(storage().add_custom_storage(L"Elsewhere", wide(folder), false, nullptr, nullptr), nullptr);
    const std::wstring question =
        L"Only filters in the default storage location will be included into the backup.You have custom filters "
        L"stored outside the default location.If you need to back up these filters, unlink all custom storages and "
        L"move the filters into 'My Filters'.";
    const fs::path backup = home.root() / "asked.pvbak";
    Controls::MenuItem* item = window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::BACKUP);
    {
        ScriptedAlerts alerts({L"Cancel"});
        bool panel = false;
        bool looked = false;
        // Closes a save panel, should one open, so that a wrong run ends instead of waiting.
        later({[&] {
            looked = true;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible())
                {
                    panel = true;
                    dialog->reject();
                }
        }});
        item->click();
        ASSERT_TRUE(run_until([&] { return looked; }));
        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{question});
        EXPECT_FALSE(panel);
    }
    ScriptedAlerts alerts; // OK
    later({[&] { choose_in_open_panel(backup); }});
    item->click();
    ASSERT_TRUE(run_until([&] { return fs::exists(backup); }, 60, false));
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{question});
    unzFile archive = unzOpen64(backup.c_str());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(unzGoToFirstFile(archive), UNZ_OK);
    unzClose(archive);
}

// A backup the check refuses is told with the check's own message before any question, and a usable one is asked
// about first: a refused or declined restore unpacks nothing, keeps the backup file as it was and leaves the window
// running.
TEST_F(BrowserWindowTest, ARestoreTheCheckRefusesOrTheUserDeclinesChangesNothing)
{
    const std::wstring later_version =
        L"Cannot open the backup file: it was created in a later Parvane version. Please update your Parvane and try "
        L"again.";
    const std::wstring question =
        L"Warning: all your current filters and settings will be replaced with those from the backup file. This action "
        L"cannot be undone. After restoration is complete, Parvane will restart automatically.\nAre you sure you want "
        L"to continue?";
    const PVNLib::Version& version = PVNLib::get_application_version();
    const std::int32_t newer[] = {version.get_major() + 1, 0};
    std::string newer_bytes(sizeof newer, '\0');
    std::memcpy(newer_bytes.data(), newer, sizeof newer);
    struct Case
    {
        const char* name;
        const char* file;
        // Archive entries; none: the file holds "not an archive".
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::wstring> answers;
        std::wstring told;
    };
    const Case cases[] = {
        {"a later version",
         "later.pvbak",
         {{"System/Version", newer_bytes}, {"Options.xml", "<Options/>"}},
         {},
         later_version},
        {"no version entry", "unversioned.pvbak", {{"Options.xml", "<Options/>"}}, {}, later_version},
        {"a version entry of another length", "short.pvbak", {{"System/Version", "1234"}}, {}, later_version},
        {"not an archive", "broken.pvbak", {}, {}, L"Unable to open file: broken.pvbak"},
        {"declined",
         "usable.pvbak",
         {{"System/Version", current_version_bytes()}, {"Options.xml", "<Options/>"}},
         {L"Cancel"},
         question},
    };
    const fs::path unpacked = home.data_folder().string() + "_new";
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const fs::path backup = home.root() / test.file;
        if (test.entries.empty())
            std::ofstream(backup) << "not an archive";
        else
            write_archive(backup, test.entries);
        const auto size = fs::file_size(backup);
        const auto written = fs::last_write_time(backup);
        ScriptedAlerts alerts(test.answers);
        later({[&] { choose_in_open_panel(backup); }});
        window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE)->click();
        ASSERT_TRUE(run_until([&] { return !alerts.messages().empty(); }));

        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{test.told});
        EXPECT_FALSE(fs::exists(unpacked));
        EXPECT_EQ(fs::file_size(backup), size);
        EXPECT_EQ(fs::last_write_time(backup), written);
        EXPECT_NE(window->get_form().get_modal_result(), 2);
        EXPECT_TRUE(window->get_form().is_enabled());
    }
}

// The backup's save panel offers a name of the backup's type (the panel's own default name: it shows no name the
// window stores); closing it writes nothing and asks nothing.
TEST_F(BrowserWindowTest, TheBackupPanelOffersABackupNameAndItsCancelWritesNothing)
{
    ScriptedAlerts alerts;
    std::string offered;
    later({[&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            auto* panel = qobject_cast<QFileDialog*>(widget);
            if (panel == nullptr || !panel->isVisible())
                continue;
            if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                offered = name->text().toStdString();
            panel->setDirectory(QString::fromStdString(home.root().string()));
            static_cast<QDialog*>(panel)->reject();
            return;
        }
        ADD_FAILURE() << "no save panel";
    }});
    window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::BACKUP)->click();
    EXPECT_EQ(fs::path(offered).extension(), ".pvbak") << offered;
    EXPECT_TRUE(alerts.messages().empty());
    for (const auto& entry : fs::directory_iterator(home.root()))
        EXPECT_NE(entry.path().extension(), ".pvbak") << entry.path();
    EXPECT_TRUE(window->get_form().is_enabled());
}

TEST_F(BrowserWindowTest, ARestoreThatLeftNothingOutEndsWithoutAMessage)
{
    const fs::path backup = home.root() / "plain.pvbak";
    write_archive(backup, {{"System/Version", current_version_bytes()}, {"Options.xml", "<Options/>"}});
    ScriptedAlerts alerts;
    later({[&] { choose_in_open_panel(backup); }});
    window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE)->click();

    ASSERT_TRUE(run_until([&] { return window->get_form().get_modal_result() == 2; }));
    // Only the question before the restore.
    EXPECT_EQ(alerts.messages().size(), 1u);
}

// Requests from outside that waited while a restore ran are opened before the window's run ends for the restart.
TEST_F(BrowserWindowTest, ARestoreOpensTheWaitingRequestsBeforeTheWindowCloses)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    const fs::path backup = home.root() / "plain.pvbak";
    write_archive(backup, {{"System/Version", current_version_bytes()}, {"Options.xml", "<Options/>"}});
    PVNLib::LibraryFilterInfo& library = *storage().get_library_filters().back();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    std::vector<std::int32_t> results_when_opened;
    window->set_work_probe([&](const std::wstring& handler) {
        if (handler == L"pending requests")
            results_when_opened.push_back(window->get_form().get_modal_result());
    });
    ScriptedAlerts alerts;
    later({[&] { choose_in_open_panel(backup); }});
    requests.add_family_ids({library.get_library_id()});
    window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE)->click();

    ASSERT_TRUE(run_until([&] { return window->get_form().get_modal_result() == 2; }));
    window->set_work_probe(nullptr);
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
    ASSERT_EQ(results_when_opened.size(), 1u);
    EXPECT_NE(results_when_opened[0], 2);
    window->get_form().show(Controls::SHOW_HIDE);
}

// The open project's question comes before anything is unpacked: Cancel leaves no restore behind; once the
// restore is unpacked the window closes for the restart without asking again.
TEST_F(BrowserWindowTest, TheProjectIsAskedForBeforeTheRestoreUnpacks)
{
    const fs::path backup = home.root() / "plain.pvbak";
    write_archive(backup, {{"System/Version", current_version_bytes()}, {"Options.xml", "<Options/>"}});
    const fs::path unpacked = home.data_folder().string() + "_new";
    window->new_project();
    // The Tools menu's restore is offered while a tab is open.
    window->new_tab();
    PVN::LocalApplication::get_instance().get_project()->mark_modified();
    std::vector<std::wstring> asked;
    std::int32_t answer = PVN::MessageBoxKinds::RESULT_CANCEL;
    window->set_save_question([&](const std::wstring& question) {
        asked.push_back(question);
        return answer;
    });
    {
        ScriptedAlerts alerts({L"Ok"});
        later({[&] { choose_in_open_panel(backup); }});
        window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE)->click();
        ASSERT_TRUE(run_until([&] { return alerts.messages().size() == 1 && asked.size() == 1; }));
        run_until([] { return false; }, 0.2);
        EXPECT_FALSE(fs::exists(unpacked));
        EXPECT_NE(window->get_form().get_modal_result(), 2);
        EXPECT_NE(PVN::LocalApplication::get_instance().get_project(), nullptr);
    }
    answer = PVN::MessageBoxKinds::RESULT_DONT_SAVE;
    ScriptedAlerts alerts({L"Ok"});
    later({[&] { choose_in_open_panel(backup); }});
    window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::RESTORE)->click();
    ASSERT_TRUE(run_until([&] { return window->get_form().get_modal_result() == 2; }));
    EXPECT_TRUE(fs::exists(unpacked / "Options.xml"));
    // The restore's question and the project's, nothing at the close.
    EXPECT_EQ(alerts.messages().size(), 1u);
    EXPECT_EQ(asked, std::vector<std::wstring>(2, L"Save changes to the current project?"));
}

} // namespace
