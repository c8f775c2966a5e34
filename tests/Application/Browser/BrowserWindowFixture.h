// The main window offscreen over the application object and the small example library in a temporary home,
// shared by the window's tests. A test prepares what the application needs before the window is made
// (before_window) and may run the application's events until a condition holds.
#pragma once

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Application/ApplicationTestSupport.h"

#include "Controls/Lists/ListBox.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/UserStorages.h"

#include "support/ControlEvents.h"
#include "support/FixtureLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ParvaneApplicationTest
{

// The first control of the type under the control (depth first) whose text is the given one, when one is given.
template <class T>
T* find_control(Controls::Control& control, const std::wstring& text = std::wstring())
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && (text.empty() || found->get_text() == text))
            return found;
        if (T* found = find_control<T>(*child, text))
            return found;
    }
    return nullptr;
}

class BrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
            ParvaneTest::write_fixture_library(
                wide(home.data_folder()), (std::filesystem::path(PARVANE_TEST_DATA_DIR) / "FrozenExamples").wstring());
            before_application();
            application = std::make_unique<PVN::LocalApplication>(PVN::LocalApplication::Interface::none);
            before_window();
            window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                              PVN::LocalApplication::get_instance());
            // The application's search follows its main window, as at the program's start.
            application->open_filter_search();
        }
        catch (const Zelk::Exception& error)
        {
            FAIL() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    void TearDown() override
    {
        try
        {
            if (window && window->get_release_count() == 0)
                window->release();
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
        window.reset();
        // The test's own filters leave the folders they were listed in before the library goes.
        for (const auto& [folder, filter] : listed)
            folder->remove_filter(filter);
        if (application && application->get_release_count() == 0)
            application->release();
        application.reset();
    }

    // What the data folder gets before the application opens it (the library is written), and what the
    // application gets before the window is made.
    virtual void before_application() {}
    virtual void before_window() {}

    // Runs the application's environment (and Qt's events) until the condition holds or the time is up.
    // Qt's own events (timers, painting) only where the test needs them: Qt's threaded raster fills synchronise in
    // ways ThreadSanitizer cannot see.
    bool run_until(const std::function<bool()>& condition, double seconds = 60, bool pump_qt = true)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ParvaneTest::run_environment(application->get_environment(), 0.05, pump_qt);
        }
        return true;
    }

    PVNLib::FilterStorage& storage() { return window->get_visual().get_filter_storage(); }

    // Loads an example filter into the test's own filter, under an offline id of the test's own.
    void load_example(PVNLib::FilterInfo& filter, const std::wstring& file, const std::wstring& offline_id)
    {
        PVNLib::Version version;
        ASSERT_EQ(filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + file, version),
                  PVNLib::FILTER_READ_OK);
        filter.set_offline_id(offline_id);
    }
    // load_example, then the filter chosen in the window and its preview waited for (Qt's events left alone).
    void show_example(PVNLib::FilterInfo& filter, const std::wstring& file, const std::wstring& offline_id)
    {
        load_example(filter, file, offline_id);
        if (HasFatalFailure())
            return;
        window->select_filter(&filter);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
    // load_example, then the filter listed in the user's default folder and its row chosen as a click chooses it,
    // its preview waited for: the commands for the one filter row whose properties show (Copy Image, Save Image
    // As, Show Original, Show Border) are offered.
    void show_example_in_list(PVNLib::FilterInfo& filter, const std::wstring& file, const std::wstring& offline_id)
    {
        load_example(filter, file, offline_id);
        if (HasFatalFailure())
            return;
        choose_in_list(list_filter(filter), filter);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
    // Lists the test's own filter in the user's default folder until the test ends; answers the folder.
    PVNLib::FilterCategory* list_filter(PVNLib::FilterInfo& filter)
    {
        PVNLib::FilterCategory* folder =
            static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category();
        folder->add_filter(&filter);
        listed.emplace_back(folder, &filter);
        return folder;
    }
    // Selects the folder and the filter's row in it, as a click on the row chooses the filter.
    void choose_in_list(PVNLib::FilterCategory* folder, PVNLib::FilterInfo& filter)
    {
        ASSERT_TRUE(window->select_category(folder));
        select_in_list(&filter);
        ASSERT_EQ(window->get_active_document()->get_filter(), &filter);
    }
    // Chooses the first filter of the library's Gradients as a click on its row does, and waits for its preview.
    void choose_first_gradient()
    {
        PVNLib::FilterCategory* gradients = library_category(L"Gradients");
        ASSERT_NE(gradients, nullptr);
        choose_in_list(gradients, *gradients->get_filters().front());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
    PVNLib::FilterCategory* library_category(const std::wstring& name)
    {
        for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
            if (PVNLib::FilterCategory* found = group->find_subcategory_by_name(name))
                return found;
        return nullptr;
    }
    // Selects the list's row of the item as a click does: through the list's selection handler.
    void select_in_list(const PVNLib::FilterCategoryItem* item)
    {
        Controls::ListBox& list = window->get_filter_list();
        for (int index = 0; index < list.get_item_count(); ++index)
            if (list.model().get_item(index).data == item)
                list.set_selected_index(index);
    }
    std::vector<std::wstring> list_texts()
    {
        std::vector<std::wstring> texts;
        Controls::ListBox& list = window->get_filter_list();
        for (int index = 0; index < list.get_item_count(); ++index)
            texts.push_back(list.model().get_item(index).text);
        return texts;
    }

    TemporaryHome home;
    std::unique_ptr<PVN::LocalApplication> application;
    std::unique_ptr<PVN::FilterBrowserForm> window;
    // The folders show_example_in_list listed a test's filter in.
    std::vector<std::pair<PVNLib::FilterCategory*, PVNLib::FilterInfo*>> listed;
};

// The browser window with its message boxes answered by a script, and what they said.
class BrowserMessagesTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        previous_presenter =
            PVNCommon::set_message_box_presenter(std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>());
    }
    void TearDown() override
    {
        PVNCommon::set_message_box_presenter(std::move(previous_presenter));
        BrowserWindowTest::TearDown();
    }
    // The message boxes shown since the last call.
    std::vector<PVNCommon::MessageBoxRequest> take_requests()
    {
        std::unique_ptr<PVNCommon::MessageBoxPresenter> presenter =
            PVNCommon::set_message_box_presenter(std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>());
        return static_cast<PVNCommon::ScriptedMessageBoxPresenter&>(*presenter).get_requests();
    }
    // The messages shown since the last call.
    std::vector<std::wstring> take_messages()
    {
        std::vector<std::wstring> messages;
        for (const PVNCommon::MessageBoxRequest& request : take_requests())
            messages.push_back(request.message);
        return messages;
    }
    PVNLib::FilterCategory* my_filters()
    {
        return static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category();
    }

    std::unique_ptr<PVNCommon::MessageBoxPresenter> previous_presenter;
};

} // namespace ParvaneApplicationTest
