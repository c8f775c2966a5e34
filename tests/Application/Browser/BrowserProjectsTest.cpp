// The main window's projects: the save-changes question guards New, Open and Close, a save writes the file and
// the recent list, a failed Save As takes the new path but keeps the changes and stays out of the recent list,
// and a recent project that is gone is dropped.
#include "BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Documents/Model/XProject.h"

#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"


#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

#include <filesystem>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
namespace Ids = PVN::BrowserMenuIds;

class BrowserProjectsTest : public BrowserMessagesTest
{
protected:
    void before_window() override
    {
        folder = std::filesystem::path(home.data_folder()) / "Projects";
        std::filesystem::create_directories(folder);
    }
    void answer(std::vector<std::wstring> answers)
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers)));
    }
    // The paths the project dialogs answer, in turn; then cancelled.
    void choose(std::vector<std::wstring> paths)
    {
        chosen = std::move(paths);
        window->set_project_path_chooser([this](bool save, const std::wstring& preset) {
            asked.push_back({save, preset});
            if (chosen.empty())
                return std::wstring();
            const std::wstring path = chosen.front();
            chosen.erase(chosen.begin());
            return path;
        });
    }
    PVN::XProject* project() { return application->get_project(); }
    std::wstring in_folder(const char* name) { return (folder / name).wstring(); }
    const std::list<std::wstring>& recent() { return application->get_preferences().get_recent_projects(); }

    std::filesystem::path folder;
    std::vector<std::wstring> chosen;
    std::vector<std::pair<bool, std::wstring>> asked;
};

TEST_F(BrowserProjectsTest, ANewProjectIsSavedThroughTheDialogOnceAndThenInPlace)
{
    window->new_project();
    ASSERT_NE(project(), nullptr);
    EXPECT_NE(window->get_form().get_text().find(L"Untitled Project - "), std::wstring::npos);
    project()->mark_modified();

    const std::wstring path = in_folder("First.pvproj");
    choose({path});
    ASSERT_TRUE(window->save_project(false));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(path)));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].first);
    EXPECT_EQ(recent().front(), path);
    EXPECT_EQ(window->get_form().get_text().rfind(L"First.pvproj - ", 0), 0u);

    // Known path: written in place, no dialog.
    project()->mark_modified();
    EXPECT_TRUE(window->save_project(false));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(project()->is_modified());

    // An unchanged project closes without a question; the project menu commands follow.
    window->close_project();
    EXPECT_EQ(project(), nullptr);
    EXPECT_TRUE(take_messages().empty());
    EXPECT_TRUE(window->open_project_file(path));
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->get_file_path(), path);
}

// The question is the program's own box with Save, Don't Save and Cancel.
TEST_F(BrowserProjectsTest, TheSaveChangesQuestionCancelsSavesOrDropsTheChanges)
{
    window->new_project();
    project()->mark_modified();
    std::vector<std::wstring> asked_texts;
    std::int32_t answer = PVN::MessageBoxKinds::RESULT_CANCEL;
    window->set_save_question([&](const std::wstring& question) {
        asked_texts.push_back(question);
        return answer;
    });

    // Cancel keeps the project open, as does a cancelled save dialog.
    EXPECT_FALSE(window->confirm_project_close(true));
    ASSERT_NE(project(), nullptr);
    choose({});
    answer = PVN::MessageBoxKinds::RESULT_OK;
    EXPECT_FALSE(window->confirm_project_close(true));
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(asked.size(), 1u) << "Save runs the save dialog";

    // The window's close asks the same question and stays open on Cancel.
    answer = PVN::MessageBoxKinds::RESULT_CANCEL;
    Controls::CloseQueryEventArgs query(&window->get_form());
    window->get_form().m_close_query_event.raise(query);
    EXPECT_FALSE(query.can_close);
    EXPECT_NE(project(), nullptr);
    // A confirmation that fails is told and keeps the window open with the project and its changes.
    window->set_save_question(
        [&](const std::wstring&) -> std::int32_t { throw Zelk::RuntimeError(L"The question could not be asked."); });
    Controls::CloseQueryEventArgs failed(&window->get_form());
    window->get_form().m_close_query_event.raise(failed);
    EXPECT_FALSE(failed.can_close);
    ASSERT_NE(project(), nullptr);
    EXPECT_TRUE(project()->is_modified());
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"The question could not be asked."});
    window->set_save_question([&](const std::wstring& question) {
        asked_texts.push_back(question);
        return answer;
    });

    // Save writes the project and closes it; the question names a project that has a file.
    const std::wstring path = in_folder("Asked.pvproj");
    choose({path});
    answer = PVN::MessageBoxKinds::RESULT_OK;
    EXPECT_TRUE(window->confirm_project_close(true));
    EXPECT_EQ(project(), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(path)));
    ASSERT_TRUE(window->open_project_file(path));
    project()->mark_modified();

    // Don't Save drops the changes.
    answer = PVN::MessageBoxKinds::RESULT_DONT_SAVE;
    EXPECT_TRUE(window->confirm_project_close(true));
    EXPECT_EQ(project(), nullptr);
    EXPECT_EQ(asked_texts, (std::vector<std::wstring>{
                               L"Save changes to the current project?", L"Save changes to the current project?",
                               L"Save changes to the current project?", L"Save changes to the current project?",
                               L"Save changes to Asked.pvproj?"}));
    EXPECT_TRUE(take_messages().empty());
}

// Without a stand-in the question is the program's box in its save layout: its buttons and what each answers.
TEST_F(BrowserProjectsTest, TheSaveChangesQuestionIsTheProgramsBoxWithSaveDontSaveAndCancel)
{
    window->new_project();
    project()->mark_modified();
    struct Case
    {
        const wchar_t* press;
        bool closed;
    };
    for (const Case test : {Case{L"Cancel", false}, Case{L"Don't Save", true}})
    {
        SCOPED_TRACE(test.closed ? "Don't Save" : "Cancel");
        std::vector<std::wstring> captions;
        bool pressed = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Controls::Form* form = Controls::Form::get_running_form(application->get_environment());
            if (pressed || form == nullptr || form == &window->get_form())
                return;
            Controls::PushButton* chosen = nullptr;
            for (Controls::ChildControl* child : form->get_children())
                for (Controls::ChildControl* control : child->get_children())
                    if (auto* button = dynamic_cast<Controls::PushButton*>(control))
                    {
                        captions.push_back(button->get_text());
                        if (button->get_text() == test.press)
                            chosen = button;
                    }
            pressed = true;
            if (chosen != nullptr)
                chosen->perform_click();
        });
        timer.start();
        EXPECT_EQ(window->confirm_project_close(true), test.closed);
        timer.stop();
        std::sort(captions.begin(), captions.end());
        EXPECT_EQ(captions, (std::vector<std::wstring>{L"Cancel", L"Don't Save", L"Save"}));
    }
    EXPECT_EQ(project(), nullptr);
}

// The side page chosen last is kept with the project; opening the project chooses it again, also after its
// artboard's tab has opened.
TEST_F(BrowserProjectsTest, AnOpenedProjectShowsTheSidePageItWasSavedWith)
{
    window->set_artboard_properties_runner([](PVN::Artboard&, bool) { return true; });
    auto* tabs = dynamic_cast<Controls::TabHeader*>(window->get_lighting_panel().get_parent()->get_parent());
    ASSERT_NE(tabs, nullptr);
    window->new_project();
    window->new_artboard();
    ASSERT_TRUE(run_until([&] { return window->get_form().is_enabled(); }, 60, false));
    const std::vector<Controls::TabHeader::Tab> pages = tabs->get_tabs();
    ASSERT_EQ(pages.size(), 4u);
    // Presets, Settings and About; the Lighting page is hidden for the artboard's blank filter.
    for (const std::size_t saved : {0u, 1u, 3u})
    {
        SCOPED_TRACE(saved);
        tabs->select_tab(pages[saved].panel);
        const std::wstring path = in_folder(("Page" + std::to_string(saved) + ".pvproj").c_str());
        choose({path});
        ASSERT_TRUE(window->save_project(true));
        tabs->select_tab(pages[saved == 0 ? 1 : 0].panel);
        project()->set_modified(false);
        window->close_project();
        ASSERT_TRUE(window->open_project_file(path));
        ASSERT_TRUE(run_until([&] { return window->get_form().is_enabled(); }, 60, false));
        EXPECT_EQ(tabs->get_selected_panel(), pages[saved].panel);
    }
    EXPECT_TRUE(take_messages().empty());
}

// In a project without artboards both links where the tabs would be read "Create an artboard." and make one, which
// opens in a tab of the project; no picture tab of its own opens.
TEST_F(BrowserProjectsTest, TheLinksOfAProjectWithoutArtboardsMakeAnArtboard)
{
    window->set_artboard_properties_runner([](PVN::Artboard&, bool) { return true; });
    Controls::LinkWithDescriptionControl& column_link = window->get_no_document_link();
    PVN::DocumentsViewControl& view = window->get_documents_view();
    const std::pair<const char*, std::function<void()>> links[] = {
        {"library column",
         [&] {
             Controls::ControlNotificationEventArgs click(&column_link);
             column_link.click_event.raise(click);
         }},
        {"documents view",
         [&] {
             Controls::ControlNotificationEventArgs click(&view);
             view.on_empty_link.raise(click);
         }},
    };
    for (const auto& [name, click] : links)
    {
        SCOPED_TRACE(name);
        window->new_project();
        ASSERT_NE(project(), nullptr);
        ASSERT_TRUE(window->has_no_documents());
        EXPECT_TRUE(column_link.is_visible());
        EXPECT_EQ(Controls::LinkWithDescriptionControl::texts_for(true, 0).link, L"Create an artboard.");
        click();
        ASSERT_TRUE(run_until([&] { return window->get_form().is_enabled(); }, 60, false));
        ASSERT_EQ(project()->get_artboards().size(), 1u);
        ASSERT_FALSE(window->has_no_documents());
        EXPECT_NE(window->get_active_document()->get_artboard(), nullptr);
        EXPECT_FALSE(column_link.is_visible());
        project()->set_modified(false);
        window->close_project();
    }
    EXPECT_TRUE(take_messages().empty());
}

// A save whose archive cannot replace the file keeps the project modified, so closing it still asks: the changes
// exist only in the work folder, which the close deletes.
TEST_F(BrowserProjectsTest, AFailedSaveAsTakesTheNewPathAndKeepsTheChangesForTheCloseQuestion)
{
    window->new_project();
    const std::wstring path = in_folder("Kept.pvproj");
    const std::wstring lost = L"/proc/no such folder/Lost.pvproj";
    choose({path, lost});
    ASSERT_TRUE(window->save_project(true));
    project()->mark_modified();
    answer({L"\r", L"\r", L"\r"});
    EXPECT_FALSE(window->save_project(true));
    EXPECT_EQ(project()->get_file_path(), lost);
    EXPECT_TRUE(project()->is_modified());
    EXPECT_EQ(recent().front(), path);

    std::vector<std::wstring> questions;
    window->set_save_question([&](const std::wstring& question) {
        questions.push_back(question);
        return PVN::MessageBoxKinds::RESULT_CANCEL;
    });
    EXPECT_FALSE(window->confirm_project_close(true));
    EXPECT_NE(project(), nullptr);
    EXPECT_EQ(questions, std::vector<std::wstring>{L"Save changes to Lost.pvproj?"});
}

TEST_F(BrowserProjectsTest, RecentProjectsKeepNineAndAMissingOneIsDropped)
{
    window->new_project();
    for (int index = 0; index < 10; ++index)
    {
        const std::wstring path = in_folder(("P" + std::to_string(index) + ".pvproj").c_str());
        choose({path});
        ASSERT_TRUE(window->save_project(true)) << index;
    }
    EXPECT_EQ(recent().size(), 9u);
    EXPECT_EQ(recent().front(), in_folder("P9.pvproj"));

    const std::wstring gone = in_folder("P8.pvproj");
    std::filesystem::remove(std::filesystem::path(gone));
    ASSERT_EQ(*std::next(recent().begin()), gone);
    take_messages();
    window->on_recent_project(Ids::RECENT_PROJECTS_FIRST + 2);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"file " + gone + L" cannot be found."});
    EXPECT_EQ(recent().size(), 8u);
    EXPECT_EQ(std::find(recent().begin(), recent().end(), gone), recent().end());
}

// Recent Projects numbers its entries by their file names, and without entries holds only the disabled "Empty"
// after the last entry's identifiers.
TEST_F(BrowserProjectsTest, RecentProjectsNumbersItsEntriesAndAnEmptyListShowsEmpty)
{
    Controls::MenuItem& submenu = *window->get_form().get_main_menu().get_item(Ids::RECENT_PROJECTS);
    const auto open_submenu = [&] {
        Controls::MenuPopupEventArgs arguments(&submenu);
        submenu.popup_event.raise(arguments);
    };
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.begin_update();
    while (!preferences.get_recent_projects().empty())
        preferences.remove_recent_project(preferences.get_recent_projects().front());
    preferences.end_update();
    open_submenu();
    ASSERT_EQ(submenu.get_item_count(), 1);
    EXPECT_EQ(submenu.get_item_at(0)->get_identifier(), Ids::RECENT_PROJECTS_FIRST + 10);
    EXPECT_EQ(submenu.get_item_at(0)->get_caption(), L"Empty");
    EXPECT_FALSE(submenu.get_item_at(0)->is_enabled());

    preferences.begin_update();
    preferences.add_recent_project(in_folder("Second.pvproj"));
    preferences.add_recent_project(in_folder("First.pvproj"));
    preferences.end_update();
    open_submenu();
    ASSERT_EQ(submenu.get_item_count(), 2);
    EXPECT_EQ(submenu.get_item_at(0)->get_caption(), L"1 First.pvproj");
    EXPECT_EQ(submenu.get_item_at(1)->get_caption(), L"2 Second.pvproj");
    EXPECT_EQ(submenu.get_item_at(1)->get_identifier(), Ids::RECENT_PROJECTS_FIRST + 2);
}

} // namespace
