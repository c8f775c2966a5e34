#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/FilterEditorForm.h"
// Before the fixtures, which bring in Qt's keywords.
#include "PVNLib/Graph/Map.h"
#include "support/FileSizeLimit.h"

#include "EditorSessionFixture.h"

#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SimpleEventArgs.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_IO/File.h"
#include "Zelk_UI/Screens.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;

std::string bytes_of(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class FilterEditorFormTest : public EditorSessionTest
{
protected:
    // A user filter made from a library filter, with a name and an author.
    PVNLib::FilterInfo* user_filter()
    {
        std::unique_ptr<PVNLib::FilterInfo> copy(library_filter()->clone());
        copy->set_localized_name(Zelk::LocalizedString(L"Mine"));
        copy->set_author(L"Ann");
        return storage().save_filter(std::move(copy), nullptr, my_filters());
    }
    // The body's framework failure as a test failure with its message.
    static void guarded(const std::function<void()>& body)
    {
        try
        {
            body();
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    void answer(std::vector<std::wstring> answers)
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers)));
    }
};

TEST_F(FilterEditorFormTest, OpensWithTheFilterInSixCopiesAndLeavesUnsavedWithoutAQuestion)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = library_filter();
        ASSERT_NE(filter, nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        EXPECT_EQ(editor.get_form().get_text(), L"Filter Editor");
        double min_width = 0, min_height = 0, max_width = 0, max_height = 0;
        editor.get_form().get_size_limits(min_width, min_height, max_width, max_height);
        EXPECT_EQ(min_width, 980);
        EXPECT_EQ(min_height, 578);
        editor.get_left_column().get_size_limits(min_width, min_height, max_width, max_height);
        EXPECT_EQ(min_width, 383);
        // Before any filter the view items that need one are off; Show Border is checked.
        for (const std::uint32_t id : {PVN::FilterEditorMenuIds::ACTUAL_PIXELS, PVN::FilterEditorMenuIds::SHOW_BORDER,
                                       PVN::FilterEditorMenuIds::WORKSPACE_ACTUAL_SIZE})
            EXPECT_FALSE(editor.get_form().get_main_menu().get_item(id)->is_enabled()) << id;
        EXPECT_TRUE(editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::SHOW_BORDER)->is_checked());

        std::vector<std::wstring> menu_state;
        bool all_copies = false;
        later({[&] {
            EXPECT_EQ(editor.get_form().get_text(), L"Filter Editor - " + filter->get_name());
            all_copies = true;
            for (std::size_t copy = 0; copy < PVN::EditorMirrorSet::COPY_COUNT; ++copy)
            {
                PVNLib::RenderingManager* manager =
                    editor.get_mirror().get_copy(static_cast<PVN::EditorMirrorSet::Copy>(copy));
                all_copies = all_copies && manager != nullptr && manager->has_filter();
            }
            Controls::MenuItem* medium =
                editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::THUMBNAILS_MEDIUM);
            EXPECT_TRUE(medium->is_checked());
            EXPECT_FALSE(editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::UNDO)->is_enabled());
            // Group with nothing selected changes nothing.
            editor.get_workspace().deselect_all();
            editor.editing().group_selected_components();
            EXPECT_FALSE(editor.get_undo_list().can_undo());
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr));
        EXPECT_TRUE(all_copies);
        EXPECT_EQ(edited, nullptr);
        EXPECT_TRUE(take_messages().empty());
        EXPECT_EQ(editor.get_edit_mode(), FilterEditorForm::MODE_NO_EDIT_SESSION);
        EXPECT_EQ(editor.get_preview_manager(), nullptr);
        // The release deletes the adapter of the form's own save request.
        EXPECT_TRUE(editor.get_save_request_event().can_raise());
        editor.release();
        EXPECT_FALSE(editor.get_save_request_event().can_raise());
    });
}

// The workspace's copy is the master of the session: it takes its filter once and refuses another.
TEST_F(FilterEditorFormTest, TheWorkspacesCopyTakesOneFilterPerSession)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::wstring refused;
        std::wstring expected;
        bool kept = false;
        later({[&] {
            PVNLib::RenderingManager* master = editor.get_thumbnails_manager();
            expected = Zelk::Strings::format(L"Cannot reload filter for rendering context %p.",
                                             static_cast<const void*>(static_cast<PVNLib::RenderingContext*>(master)));
            try
            {
                master->reload_filter(filter);
            }
            catch (const Zelk::StateError& error)
            {
                refused = error.get_message();
            }
            kept = master->has_filter();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_EQ(refused, expected);
        EXPECT_TRUE(kept);
        take_messages();
        editor.release();
    });
}

// A change that reaches only some copies makes them equal to the workspace's copy again: the preview's copy, which
// the application made, takes the workspace's filter anew.
TEST_F(FilterEditorFormTest, AChangeThePreviewsCopyRefusedReloadsItFromTheWorkspacesCopy)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::wstring failure;
        bool reloaded = false;
        later({[&] {
            PVNLib::RenderingManager* preview = editor.get_preview_manager();
            const PVNLib::ComponentManager* before = &preview->get_component_manager();
            const std::size_t components = before->get_components().size();
            try
            {
                editor.get_mirror().apply([](PVNLib::ComponentManager&, PVN::EditorMirrorSet::Copy copy) {
                    if (copy == PVN::EditorMirrorSet::PREVIEW)
                        throw Zelk::StateError(L"injected");
                });
            }
            catch (const Zelk::Exception& error)
            {
                failure = error.get_message();
            }
            // A reload builds the copy's graph anew, with the workspace's components.
            reloaded = preview->has_filter() && &preview->get_component_manager() != before &&
                       preview->get_component_manager().get_components().size() == components;
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_EQ(failure, L"");
        EXPECT_TRUE(reloaded);
        take_messages();
        editor.release();
    });
}

// Without a last used author the login name becomes it, cut to 100 characters, and a library filter's working copy
// takes it as its author; without a login name it is "Unknown".
TEST_F(FilterEditorFormTest, AnEmptyLastUsedAuthorTakesTheLoginNameCutTo100Characters)
{
    guarded([&] {
        PVNCommon::Preferences& preferences = PVN::ServicesHost::get().get_preferences();
        const char* before = std::getenv("USER");
        const std::string kept = before != nullptr ? before : "";
        const std::string long_login(150, 'a');
        const std::vector<std::pair<const char*, std::wstring>> table = {
            {long_login.c_str(), std::wstring(100, L'a')}, {nullptr, L"Unknown"}, {"", L""}};
        for (const auto& [login, expected] : table)
        {
            if (login != nullptr)
                setenv("USER", login, 1);
            else
                unsetenv("USER");
            preferences.set_last_used_author(L"");
            PVNLib::FilterInfo* filter = library_filter();
            ASSERT_NE(filter, nullptr);
            FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                    PVN::LocalApplication::get_instance());
            std::wstring author;
            later({[&] {
                author = editor.get_filter_info()->get_author();
                editor.exit_editor();
            }});
            PVNLib::FilterInfo* edited = filter;
            editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
            editor.release();
            EXPECT_EQ(preferences.get_last_used_author(), expected) << (login != nullptr ? login : "(unset)");
            EXPECT_EQ(author, expected);
        }
        if (before != nullptr)
            setenv("USER", kept.c_str(), 1);
        else
            unsetenv("USER");
    });
}

// The working copy's controls order is brought in line with the filter's controls as the session opens: a name
// that no control of the filter has leaves it, the filter's controls stay in it.
TEST_F(FilterEditorFormTest, TheSessionBringsTheWorkingCopysControlsOrderInLineWithTheFilter)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        filter->get_controls_order().push_back(L"NoSuchControl");
        std::vector<std::wstring> expected = filter->get_controls_order();
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::vector<std::wstring> order;
        later({[&] {
            order = editor.get_filter_info()->get_controls_order();
            editor.get_workspace().get_component_manager()->get_controls_order(
                expected, editor.get_filter_info()->is_controls_order_automatic());
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, nullptr);
        editor.release();
        EXPECT_EQ(std::count(order.begin(), order.end(), L"NoSuchControl"), 0);
        EXPECT_EQ(order, expected);
    });
}

// A new filter opens with the components palette shown, to take its first components from, and its preview offers
// every channel the blank filter lists.
TEST_F(FilterEditorFormTest, ANewFilterIsStoredWhileTheWindowIsOpenAndTheSessionReturnsIt)
{
    guarded([&] {
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        later({[&] {
            EXPECT_EQ(editor.get_form().get_text(), L"Filter Editor - New Filter");
            EXPECT_TRUE(editor.are_components_visible());
            // The blank filter's preview offers every channel of its export channel list.
            PVNLib::ExportRenderingInfo::ChannelList channels;
            const std::uint64_t listed = editor.get_preview_manager()->get_export_channels(channels);
            EXPECT_NE(listed, 0u);
            EXPECT_EQ(editor.current_channels().rendered & listed, listed);
            editor.get_filter_info()->set_localized_name(Zelk::LocalizedString(L"Fresh"));
            editor.get_filter_info()->set_author(L"Ann");
            editor.save_and_close();
        }});
        PVNLib::FilterInfo* edited = nullptr;
        EXPECT_TRUE(editor.edit_filter(edited, FilterEditorForm::MODE_CREATE_FILTER, nullptr));
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->get_name(), L"Fresh");
        EXPECT_EQ(storage().find_filter_category(edited), my_filters());
        EXPECT_TRUE(Zelk::IO::file_exists(edited->get_path()));
        // The stored file keeps the editor's view.
        EXPECT_NE(bytes_of(edited->get_path()).find("<LockPreview>"), std::string::npos);
        editor.release();
    });
}

// A mode the editor does not know is refused as the working copy is made, with the mode named; a filter to edit that
// is missing is refused before anything is set up. Neither leaves a session behind.
TEST_F(FilterEditorFormTest, AnUnknownModeOrAMissingFilterIsRefused)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const struct
    {
        PVNLib::FilterInfo* filter;
        std::int32_t mode;
        const wchar_t* message;
    } cases[] = {
        {library_filter(), 7, L"Invalid editor mode 7."},
        {nullptr, FilterEditorForm::MODE_EDIT_USER_FILTER, L"Current filter could not be empty."},
        {nullptr, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, L"Current filter could not be empty."},
    };
    for (const auto& c : cases)
    {
        PVNLib::FilterInfo* edited = c.filter;
        try
        {
            editor.edit_filter(edited, static_cast<FilterEditorForm::EditMode>(c.mode), nullptr);
            ADD_FAILURE() << c.mode;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), c.message) << c.mode;
        }
        EXPECT_EQ(editor.get_edit_mode(), FilterEditorForm::MODE_NO_EDIT_SESSION) << c.mode;
        EXPECT_EQ(editor.get_preview_manager(), nullptr) << c.mode;
    }
    editor.release();
}

// The working copy keeps its thumbnails beside the edited filter's: they are copied from it, and after a save
// as a copy a Filter Type change (which drops the presets' pictures) works.
TEST_F(FilterEditorFormTest, AFilterTypeChangeAfterASaveAsACopyDropsTheWorkingCopysPictures)
{
    guarded([&] {
        // A filter of the user's own making.
        PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
        ASSERT_NE(filter, nullptr);
        PVNLib::FilterBinaryCache& cache = storage().get_library_thumbnails();
        cache.set_preset_thumbnail(*filter, filter->get_preset(0),
                                   std::make_unique<PVNLib::FilterBinaryCache::Picture>(84, 84), false);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool ran = false;
        later({[&] {
            guarded([&] {
                PVNLib::FilterInfo& copy = *editor.get_filter_info();
                EXPECT_NE(cache.get_preset_thumbnail(copy, copy.get_preset(0)), nullptr);
                // A picture the Presets tab renders for the working copy is stored, before and after a save.
                cache.set_preset_thumbnail(copy, copy.get_preset(0),
                                           std::make_unique<PVNLib::FilterBinaryCache::Picture>(84, 84), false);
                editor.save_filter(true);
                cache.set_preset_thumbnail(copy, copy.get_preset(0),
                                           std::make_unique<PVNLib::FilterBinaryCache::Picture>(84, 84), false);
                cache.remove_preset_thumbnail(copy, copy.get_preset(0));
                PVNLib::FilterItem& root = editor.get_workspace().get_component_manager()->get_root_map();
                const PVNLib::Property before = root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                PVNLib::Property after(before);
                after.set_list_index(before.get_list_index() == 0 ? 1 : 0);
                editor.set_filter_item_property(root, before, after, false);
                EXPECT_EQ(root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index(),
                          after.get_list_index());
                ran = true;
            });
            editor.get_undo_list().clear();
            editor.set_info_changed(false);
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_TRUE(ran);
        editor.release();
    });
}

// The working copy of a library filter starts with the library filter's pictures under a name of its own: closing
// the editor erases the copy's pictures with their file and leaves the library filter's thumbnails file, and its
// thumbnail, as they were.
TEST_F(FilterEditorFormTest, ClosingTheEditorKeepsTheEditedFiltersThumbnailsFile)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = library_filter();
        ASSERT_NE(filter, nullptr);
        PVNLib::FilterBinaryCache& cache = storage().get_library_thumbnails();
        const std::wstring stored_file = cache.get_file_path(filter->get_offline_id());
        constexpr int SIDE = PVNLib::FilterBinaryCache::THUMBNAIL_SIZE;
        cache.set_filter_thumbnail(*filter, std::make_unique<PVNLib::FilterBinaryCache::Picture>(SIDE, SIDE), false);
        ASSERT_TRUE(Zelk::IO::file_exists(stored_file));
        std::wstring copy_file;
        {
            FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                    PVN::LocalApplication::get_instance());
            later({[&] {
                PVNLib::FilterInfo& copy = *editor.get_filter_info();
                EXPECT_NE(cache.get_filter_thumbnail(copy), nullptr);
                copy_file = cache.get_file_path(copy.get_offline_id());
                EXPECT_NE(copy_file, stored_file);
                cache.save_thumbnails(copy);
                EXPECT_TRUE(Zelk::IO::file_exists(copy_file));
                editor.exit_editor();
            }});
            PVNLib::FilterInfo* edited = filter;
            EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr));
            editor.release();
        }
        EXPECT_FALSE(copy_file.empty());
        EXPECT_FALSE(Zelk::IO::file_exists(copy_file));
        EXPECT_TRUE(Zelk::IO::file_exists(stored_file));
        cache.forget(*filter);
        EXPECT_NE(cache.get_filter_thumbnail(*filter), nullptr);
        cache.erase(*filter);
    });
}

// The working copy's thumbnails file cannot be deleted (a folder stands in its place): the release of the editor
// still releases every later part and raises the failure at its end, and a dispose from the destructor's path
// raises nothing.
TEST_F(FilterEditorFormTest, AWorkingCopyThatCannotLeaveTheCacheFailsTheReleaseLastAndNeverTheDispose)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = library_filter();
        ASSERT_NE(filter, nullptr);
        PVNLib::FilterBinaryCache& cache = storage().get_library_thumbnails();
        constexpr int SIDE = PVNLib::FilterBinaryCache::THUMBNAIL_SIZE;
        cache.set_filter_thumbnail(*filter, std::make_unique<PVNLib::FilterBinaryCache::Picture>(SIDE, SIDE), false);
        for (const bool release_first : {true, false})
        {
            std::filesystem::path blocker;
            FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                    PVN::LocalApplication::get_instance());
            later({[&] {
                blocker = std::filesystem::path(cache.get_file_path(editor.get_filter_info()->get_offline_id()));
                std::error_code ignored;
                std::filesystem::remove(blocker, ignored);
                std::filesystem::create_directories(blocker, ignored);
                std::ofstream(blocker / "inside") << "x";
                editor.exit_editor();
            }});
            PVNLib::FilterInfo* edited = filter;
            EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr));
            ASSERT_FALSE(blocker.empty());
            if (release_first)
            {
                EXPECT_THROW(editor.release(), Zelk::SystemCallError);
                // The steps after the cache's ran all the same, up to the object's own release.
                EXPECT_NE(editor.get_release_count(), 0);
            }
            else
            {
                EXPECT_NO_THROW(editor.dispose());
                EXPECT_NO_THROW(editor.release());
            }
            std::filesystem::remove_all(blocker);
        }
        cache.erase(*filter);
    });
}

// The working copy keeps its pictures under a name of its own, whether it copies a filter of the user's own making
// or a library filter: a picture stored for it during an edit that is given up leaves the edited filter's
// thumbnails file as it was.
TEST_F(FilterEditorFormTest, AnEditGivenUpLeavesTheEditedFiltersThumbnailsFileAsItWas)
{
    guarded([&] {
        PVNLib::FilterInfo* user = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
        ASSERT_NE(user, nullptr);
        PVNLib::FilterInfo* library = library_filter();
        ASSERT_NE(library, nullptr);
        const struct
        {
            PVNLib::FilterInfo* filter;
            FilterEditorForm::EditMode mode;
            PVNLib::FilterCategory* category;
        } cases[] = {{user, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()},
                     {library, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr}};
        for (const auto& c : cases)
        {
            PVNLib::FilterInfo* filter = c.filter;
            PVNLib::FilterBinaryCache& cache = storage().get_library_thumbnails();
            constexpr int SIDE = PVNLib::FilterBinaryCache::THUMBNAIL_SIZE;
            cache.set_filter_thumbnail(*filter, std::make_unique<PVNLib::FilterBinaryCache::Picture>(SIDE, SIDE),
                                       false);
            const std::wstring stored_file = cache.get_file_path(filter->get_offline_id());
            const std::string before = bytes_of(stored_file);
            ASSERT_FALSE(before.empty());
            {
                FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                        PVN::LocalApplication::get_instance());
                later({[&] {
                    PVNLib::FilterInfo& copy = *editor.get_filter_info();
                    EXPECT_NE(cache.get_file_path(copy.get_offline_id()), stored_file);
                    constexpr int PRESET_SIDE = PVNLib::FilterBinaryCache::PRESET_THUMBNAIL_SIZE;
                    auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>(PRESET_SIDE, PRESET_SIDE);
                    cache.set_preset_thumbnail(copy, copy.get_preset(0), std::move(picture), false);
                    editor.exit_editor();
                }});
                PVNLib::FilterInfo* edited = filter;
                EXPECT_FALSE(editor.edit_filter(edited, c.mode, c.category));
                editor.release();
            }
            EXPECT_TRUE(bytes_of(stored_file) == before) << static_cast<int>(c.mode);
        }
    });
}

// The user root or no category saves a new filter into the user root's default category, as a user filter.
TEST_F(FilterEditorFormTest, ANewFilterFromTheUserRootOrNoCategoryIsSavedIntoItsDefaultCategory)
{
    guarded([&] {
        PVNLib::FilterCategory* user_default =
            static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category();
        const std::vector<PVNLib::FilterCategory*> givens{storage().get_user_root(), nullptr};
        for (PVNLib::FilterCategory* given : givens)
        {
            FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                    PVN::LocalApplication::get_instance());
            PVNLib::FilterCategory* saved_into = nullptr;
            editor.set_store([&](std::unique_ptr<PVNLib::FilterInfo>, PVNLib::FilterInfo*,
                                 PVNLib::FilterCategory* category) -> PVNLib::FilterInfo* {
                saved_into = category;
                throw Zelk::RuntimeError(L"Not stored.");
            });
            bool project = true;
            later({[&] {
                project = static_cast<PVN::EditorImagesSession&>(editor).is_project_category();
                EXPECT_THROW(editor.save_filter(true), Zelk::RuntimeError);
                editor.exit_editor();
            }});
            PVNLib::FilterInfo* edited = nullptr;
            EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_CREATE_FILTER, given));
            EXPECT_EQ(saved_into, user_default) << (given != nullptr);
            EXPECT_FALSE(project);
            editor.release();
        }
    });
}

// Where a save lands: the project root, or a category of the project, makes the filter a project filter, the root
// giving its default category; the user root or no category give the user root's default category; any other
// category stays as given.
TEST_F(FilterEditorFormTest, TheSavesCategoryIsARootsDefaultOneAndTheProjectRootCountsAsTheProjects)
{
    window->new_project();
    PVNLib::FilterCategory* project_root = storage().get_project_root();
    ASSERT_NE(project_root, nullptr);
    PVNLib::FilterCategory* project_default =
        static_cast<PVNLib::FilterCategoryProjectRoot*>(project_root)->get_default_category();
    PVNLib::FilterCategory* user_default =
        static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category();
    const struct
    {
        PVNLib::FilterCategory* given;
        PVNLib::FilterCategory* target;
        bool project;
    } cases[] = {
        {project_root, project_default, true},
        {project_default, project_default, true},
        {storage().get_user_root(), user_default, false},
        {nullptr, user_default, false},
        {my_filters(), my_filters(), false},
    };
    for (const auto& c : cases)
    {
        const PVN::EditorTargetCategory target = PVN::editor_target_category(storage(), c.given);
        EXPECT_EQ(target.category, c.target) << (&c - cases);
        EXPECT_EQ(target.project, c.project) << (&c - cases);
    }
}

TEST_F(FilterEditorFormTest, AFailedStoreKeepsTheWindowTheUndoListAndTheFile)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        const std::wstring path = filter->get_path();
        const std::string before = bytes_of(path);
        const std::size_t files_before =
            std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          std::filesystem::directory_iterator());
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        editor.set_store(
            [](std::unique_ptr<PVNLib::FilterInfo>, PVNLib::FilterInfo*,
               PVNLib::FilterCategory*) -> PVNLib::FilterInfo* { throw Zelk::RuntimeError(L"The disk is full."); });
        answer({L"Ok", L"No"});
        bool still_open = false;
        bool still_modified = false;
        later({[&] {
                   PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 2);
                   ASSERT_TRUE(action.redo());
                   editor.get_undo_list().add(action);
                   EXPECT_EQ(editor.get_form().get_text(), L"Filter Editor - Mine*");
                   // The caption's asterisk is the mark: the window's own would show a second one in the title.
                   EXPECT_FALSE(editor.get_form().is_modified());
                   QWindow* native =
                       ParvaneApplicationTest::window_of(editor.get_form()).get_native_window()->windowHandle();
                   ASSERT_NE(native, nullptr);
                   EXPECT_EQ(native->title(), QStringLiteral("Filter Editor - Mine*"));
                   editor.save_and_close();
               },
               [&] {
                   still_open = editor.get_form().is_visible();
                   still_modified = editor.is_modified() && editor.get_undo_list().can_undo();
                   // Leaving asks, and No leaves without saving.
                   editor.exit_editor();
               }});
        PVNLib::FilterInfo* edited = filter;
        EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()));
        EXPECT_TRUE(still_open);
        EXPECT_TRUE(still_modified);
        EXPECT_EQ(edited, filter);
        const std::vector<std::wstring> messages = take_messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], L"The disk is full.");
        EXPECT_EQ(messages[1], L"The filter has been modified. Save changes?");
        EXPECT_EQ(bytes_of(path), before);
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                                    std::filesystem::directory_iterator())),
                  files_before);
        editor.release();
    });
}

// A changed filter information (Edit Filter Info... makes no undo step) stays a change when the store fails: the
// close still asks, and the name typed is not dropped without a word. A store that succeeds clears it.
TEST_F(FilterEditorFormTest, AFailedStoreKeepsAChangedFilterInformationUnsaved)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool failing = true;
        editor.set_store([&](std::unique_ptr<PVNLib::FilterInfo> copy, PVNLib::FilterInfo* existing,
                             PVNLib::FilterCategory* category) -> PVNLib::FilterInfo* {
            if (failing)
                throw Zelk::RuntimeError(L"The disk is full.");
            return storage().save_filter(std::move(copy), existing, category);
        });
        bool modified_after_failure = false;
        bool modified_after_save = true;
        later({[&] {
            editor.get_filter_info()->set_description(Zelk::LocalizedString(L"A new description"));
            editor.set_info_changed(true);
            ASSERT_FALSE(editor.get_undo_list().is_modified());
            EXPECT_THROW(editor.save_filter(false), Zelk::RuntimeError);
            modified_after_failure = editor.is_modified();
            failing = false;
            editor.save_filter(false);
            modified_after_save = editor.is_modified();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_TRUE(modified_after_failure);
        EXPECT_FALSE(modified_after_save);
        editor.release();
    });
}

TEST_F(FilterEditorFormTest, SavingAUserFilterInPlaceMarksTheListSavedAndRewritesItsFile)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        const std::string before = bytes_of(filter->get_path());
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool saved_state = false;
        later({[&] {
            PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 0);
            ASSERT_TRUE(action.redo());
            editor.get_undo_list().add(action);
            EXPECT_TRUE(editor.request_save(true));
            saved_state = !editor.is_modified() && editor.get_form().get_text() == L"Filter Editor - Mine" &&
                          !editor.get_form().is_modified();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        EXPECT_TRUE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()));
        EXPECT_TRUE(saved_state);
        EXPECT_EQ(edited, filter);
        EXPECT_TRUE(take_messages().empty());
        const std::string after = bytes_of(filter->get_path());
        EXPECT_NE(after, before);
        EXPECT_NE(after.find("<ThumbnailSize value=\"0\""), std::string::npos);
        editor.release();
    });
}

// A change of the filter's information alone (its author, its name) is no undo step: after a store that failed
// the filter still counts as modified, so that leaving asks; a later store that succeeds clears it.
TEST_F(FilterEditorFormTest, AnInformationChangeStaysUnsavedAfterAFailedStore)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        ASSERT_NE(filter, nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool refuse = true;
        editor.set_store([&](std::unique_ptr<PVNLib::FilterInfo> copy, PVNLib::FilterInfo* existing,
                             PVNLib::FilterCategory* category) -> PVNLib::FilterInfo* {
            if (refuse)
                throw Zelk::RuntimeError(L"The disk is full.");
            return storage().save_filter(std::move(copy), existing, category);
        });
        answer({L"Ok"});
        bool modified_before = false;
        bool refused = false;
        bool modified_after_failure = false;
        bool modified_after_save = true;
        later({[&] {
            editor.get_filter_info()->set_author(L"Another Author");
            editor.set_info_changed(true);
            modified_before = editor.is_modified() && !editor.get_undo_list().can_undo();
            refused = !editor.request_save(true);
            modified_after_failure = editor.is_modified();
            refuse = false;
            EXPECT_TRUE(editor.request_save(true));
            modified_after_save = editor.is_modified();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_TRUE(modified_before);
        EXPECT_TRUE(refused);
        EXPECT_TRUE(modified_after_failure);
        EXPECT_FALSE(modified_after_save);
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"The disk is full."});
        editor.release();
    });
}

// A save the disk refuses (a file-size limit stands in for a full disk) shows the storage's own failure, and
// leaves the filter's file and the unsaved state as they were.
TEST_F(FilterEditorFormTest, ASaveTheDiskRefusesShowsTheStoragesFailureAndKeepsTheFile)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        const std::string before = bytes_of(filter->get_path());
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::wstring raised;
        editor.set_store([&](std::unique_ptr<PVNLib::FilterInfo> copy, PVNLib::FilterInfo* existing,
                             PVNLib::FilterCategory* category) -> PVNLib::FilterInfo* {
            try
            {
                return storage().save_filter(std::move(copy), existing, category);
            }
            catch (const Zelk::Exception& error)
            {
                raised = error.get_message();
                throw;
            }
        });
        bool refused = false;
        bool still_modified = false;
        std::vector<std::wstring> messages;
        later({[&] {
            PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 0);
            ASSERT_TRUE(action.redo());
            editor.get_undo_list().add(action);
            take_messages();
            {
                ParvaneTest::FileSizeLimit limit(64);
                refused = !editor.request_save(true);
            }
            still_modified = editor.is_modified();
            messages = take_messages();
            answer({L"No"});
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
        EXPECT_TRUE(refused);
        EXPECT_TRUE(still_modified);
        ASSERT_FALSE(raised.empty());
        EXPECT_EQ(messages, std::vector<std::wstring>{raised});
        EXPECT_EQ(bytes_of(filter->get_path()), before);
        editor.release();
    });
}

// "Save Filter" and its keys raise the form's save request, which the session's handler answers. Muted, the
// request is not raised: nothing is saved, and a library filter's "Save Filter", which comes again as
// "Save Filter As...", saves nothing and keeps the window open without asking for a name.
TEST_F(FilterEditorFormTest, AMutedSaveRequestSavesNothingAndTheHandlerAnswersWhetherItSaved)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        const std::string before = bytes_of(filter->get_path());
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool muted_saved_nothing = false;
        std::uint8_t answer_of_handler = 0;
        bool saved_then = false;
        later({[&] {
            PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 0);
            ASSERT_TRUE(action.redo());
            editor.get_undo_list().add(action);
            editor.set_save_request_muted(true);
            const bool answered = editor.request_save(true);
            editor.run_command(*editor.menu_item(PVN::FilterEditorMenuIds::SAVE_FILTER));
            muted_saved_nothing = !answered && editor.is_modified() && bytes_of(filter->get_path()) == before;
            editor.set_save_request_muted(false);
            Controls::SimpleEventArgs request(nullptr, 1);
            editor.get_save_request_event().raise(request);
            answer_of_handler = request.value;
            saved_then = !editor.is_modified();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        EXPECT_TRUE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()));
        EXPECT_TRUE(muted_saved_nothing);
        EXPECT_EQ(answer_of_handler, 1);
        EXPECT_TRUE(saved_then);
        EXPECT_NE(bytes_of(filter->get_path()), before);
        EXPECT_TRUE(take_messages().empty());
        editor.release();
    });
    guarded([&] {
        const std::size_t mine = my_filters()->get_filters().size();
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool stayed_open = false;
        later({[&] {
            editor.set_save_request_muted(true);
            editor.save_and_close();
            stayed_open = editor.get_form().get_modal_result() == 0 &&
                          editor.get_edit_mode() == FilterEditorForm::MODE_EDIT_LIBRARY_FILTER;
            editor.set_save_request_muted(false);
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = library_filter();
        EXPECT_FALSE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr));
        EXPECT_TRUE(stayed_open);
        EXPECT_EQ(edited, nullptr);
        EXPECT_EQ(my_filters()->get_filters().size(), mine);
        EXPECT_TRUE(take_messages().empty());
        editor.release();
    });
}

// The save gives an open root the proposed source without an undo step of its own: the list keeps the user's
// steps only, and undoing the user's disconnection after the save brings the same connection back.
TEST_F(FilterEditorFormTest, SavingConnectsAnOpenRootWithoutAnUndoStepAndWritesTheSettings)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = user_filter();
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        answer({L"No"});
        bool reconnected = false;
        bool saved_then_undoable = false;
        bool undo_reconnects = false;
        later({[&] {
            PVNLib::ComponentManager& master = editor.get_thumbnails_manager()->get_component_manager();
            PVNLib::ConnectionPoint* input = master.get_group_root_input(L"");
            PVNLib::RenderableComponent* source = input->get_connected_component();
            ASSERT_NE(source, nullptr);
            PVN::ComponentConnectDisconnectAction open(&editor, PVN::FilterEditorOperations::GroupSet{std::wstring()},
                                                       *input, nullptr, nullptr, source);
            ASSERT_TRUE(open.redo());
            editor.get_undo_list().add(open);
            ASSERT_FALSE(master.is_group_root_connected(L""));
            EXPECT_TRUE(editor.request_save(true));
            reconnected = master.is_group_root_connected(L"") &&
                          editor.get_preview_manager()->get_component_manager().is_group_root_connected(L"");
            saved_then_undoable = !editor.is_modified() && editor.get_undo_list().get_count() == 1;
            editor.get_undo_list().undo();
            undo_reconnects = master.is_group_root_connected(L"") && input->get_connected_component() == source &&
                              editor.is_modified();
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        EXPECT_TRUE(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()));
        EXPECT_TRUE(reconnected);
        EXPECT_TRUE(saved_then_undoable);
        EXPECT_TRUE(undo_reconnects);
        // The file reads back through the filter schema with the preview's rendering settings in it.
        Zelk::IO::File file(filter->get_path(), Zelk::IO::File::mode_read);
        PVNLib::Serialization::XMLSerializer serializer(PVNLib::get_filter_schema());
        const std::unique_ptr<PVNLib::Serialization::DataItem> saved = serializer.read(file, false);
        file.release();
        ASSERT_TRUE(saved->has_item(L"Settings"));
        const PVNLib::Serialization::DataItem& settings = saved->get_item(L"Settings");
        EXPECT_TRUE(settings.has_parameter(L"size_factor"));
        EXPECT_EQ(settings.get_parameter(L"units").get_id(), L"pixels");
        editor.release();
    });
}

TEST_F(FilterEditorFormTest, TheCloseQueryAsksOnlyForChangesAndFollowsTheAnswer)
{
    struct Case
    {
        const char* name;
        bool undo_step;
        bool info_changed;
        std::vector<std::wstring> answers;
        bool open_after_first_exit;
        bool saved;
        std::size_t questions;
    };
    const std::vector<Case> cases = {
        {"unchanged", false, false, {}, false, false, 0},
        {"changed, No", true, false, {L"No"}, false, false, 1},
        {"information changed, No", false, true, {L"No"}, false, false, 1},
        {"changed, Cancel", true, false, {L"Cancel", L"No"}, true, false, 2},
        {"changed, Yes", true, false, {L"Yes"}, false, true, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        guarded([&] {
            PVNLib::FilterInfo* filter = user_filter();
            const std::string before = bytes_of(filter->get_path());
            FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                    PVN::LocalApplication::get_instance());
            answer(test.answers);
            bool open_after_first_exit = false;
            later({[&] {
                if (test.undo_step)
                {
                    PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 2);
                    ASSERT_TRUE(action.redo());
                    editor.get_undo_list().add(action);
                }
                editor.set_info_changed(test.info_changed);
                editor.exit_editor();
                // A refused close leaves no modal result; the second exit is answered No.
                open_after_first_exit = editor.get_form().get_modal_result() == 0;
                if (open_after_first_exit)
                    editor.exit_editor();
            }});
            PVNLib::FilterInfo* edited = filter;
            EXPECT_EQ(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()), test.saved);
            EXPECT_EQ(open_after_first_exit, test.open_after_first_exit);
            EXPECT_EQ(take_messages().size(), test.questions);
            EXPECT_EQ(bytes_of(filter->get_path()) != before, test.saved);
            editor.release();
        });
    }
}

// A library filter saved from the editor is stored as the user's own filter, not as a second library filter in
// the user's folder: it can be submitted, and all its presets are the user's.
TEST_F(FilterEditorFormTest, ALibraryFilterSavedAsNewIsStoredAsTheUsersOwnFilter)
{
    guarded([&] {
        PVNLib::FilterInfo* filter = library_filter();
        ASSERT_NE(filter, nullptr);
        ASSERT_FALSE(filter->is_user_filter());
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        PVNLib::FilterInfo* stored = nullptr;
        later({[&] {
            editor.get_filter_info()->set_localized_name(Zelk::LocalizedString(L"Own Copy"));
            editor.save_filter(true);
            for (PVNLib::FilterInfo* found : my_filters()->get_filters())
                if (found->get_name() == L"Own Copy")
                    stored = found;
            editor.exit_editor();
        }});
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->is_user_filter());
        EXPECT_EQ(stored->get_read_only_presets_count(), 0u);
        EXPECT_FALSE(filter->is_user_filter());
        editor.release();
    });
}

TEST_F(FilterEditorFormTest, TheWindowComesBackOnAVisibleDisplayAndRemembersItsPlace)
{
    guarded([&] {
        const std::vector<Zelk::NativeRect> screens = Zelk::get_screens_visible_frames();
        ASSERT_FALSE(screens.empty());
        const Zelk::NativeRect primary = screens.front();
        PVNCommon::Preferences& preferences = application->get_preferences();
        // Stored while a display now gone was attached.
        const double left = primary.x + primary.width + 3000;
        preferences.set_editor_window_rectangle({left, primary.y + 10, left + 990, primary.y + 10 + 600});
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        const Controls::ControlRect bounds = editor.get_form().get_bounds();
        EXPECT_GE(bounds.left, primary.x);
        EXPECT_LT(bounds.left, primary.x + primary.width);
        EXPECT_GE(bounds.top, primary.y);
        EXPECT_LT(bounds.top, primary.y + primary.height);

        // The window keeps the frame its last move left, and stores it as it hides.
        preferences.set_editor_window_rectangle({});
        Controls::ControlRect shown;
        later({[&] {
                   const Controls::ControlRect opened = editor.get_form().get_placement();
                   editor.get_form().set_placement(
                       {opened.left + 20, opened.top + 10, opened.right + 20, opened.bottom + 10});
               },
               [&] {
                   shown = editor.get_form().get_placement();
                   editor.exit_editor();
               }});
        PVNLib::FilterInfo* edited = library_filter();
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
        ASSERT_TRUE(preferences.has_editor_window_rectangle());
        const auto& stored = preferences.get_editor_window_rectangle();
        EXPECT_EQ(stored, (PVNCommon::Preferences::Rectangle{shown.left, shown.top, shown.right, shown.bottom}));
        EXPECT_GT(stored.right - stored.left, 0);
        EXPECT_FALSE(preferences.get_editor_window_maximized());
        editor.release();
    });
}

// Counts the format requests that reach it.
struct FormatRequests
{
    void on_request(PVNCommon::BitmapFormatOptions::RequestChangesEventArgs& arguments)
    {
        ++count;
        arguments.accepted = false;
    }
    int count = 0;
};

TEST_F(FilterEditorFormTest, TheFormatsGetTheirOwnHandlersBackAfterASessionThatFails)
{
    guarded([&] {
        PVNCommon::FileFormatOptions& options = application->get_file_format_options();
        std::vector<PVNCommon::BitmapFormatOptions*> formats = {
            &options.get_bmp_options(), &options.get_jpeg_options(), &options.get_tiff_options(),
            &options.get_tga_options(), &options.get_png_options(),  &options.get_exr_options()};
        FormatRequests requests;
        for (PVNCommon::BitmapFormatOptions* format : formats)
        {
            format->set_request_changes_handler(
                Zelk::Events::make_invoke_adapter(&requests, &FormatRequests::on_request));
            format->set_handler_disabled(true);
        }
        // A filter whose graph names a class nobody registered cannot be loaded into the copies.
        std::unique_ptr<PVNLib::FilterInfo> broken = PVNLib::FilterInfo::create();
        auto root = std::make_unique<PVNLib::Serialization::DataItem>(L"Filter");
        root->add_unique_item(L"Components")
            .add_item(L"NoSuchComponentClass")
            .add_parameter(PVNLib::Serialization::TYPE_ID, L"id")
            .set_id(L"ghost");
        broken->set_new_data(std::move(root));
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        PVNLib::FilterInfo* edited = broken.get();
        EXPECT_THROW(editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters()),
                     Zelk::Exception);
        EXPECT_EQ(editor.get_edit_mode(), FilterEditorForm::MODE_NO_EDIT_SESSION);
        // The session failed before its window took the formats: each keeps its own handler, still muted.
        for (PVNCommon::BitmapFormatOptions* format : formats)
            EXPECT_FALSE(format->request_changes());
        EXPECT_EQ(requests.count, 0);
        for (PVNCommon::BitmapFormatOptions* format : formats)
        {
            format->set_handler_disabled(false);
            EXPECT_FALSE(format->request_changes());
        }
        EXPECT_EQ(requests.count, 6);
        for (PVNCommon::BitmapFormatOptions* format : formats)
            format->set_request_changes_handler(nullptr);
        editor.release();
    });
}

} // namespace

// The copies load the working copy, never the stored filter: a preset without channels (an old file's), which the
// copies complete with the filter's type as they load, is completed in the working copy alone, and an edit that is
// given up leaves the stored filter's preset as it was.
TEST_F(FilterEditorFormTest, AnEditGivenUpLeavesAStoredPresetWithoutChannelsAsItWas)
{
    guarded([&] {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
        PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Unset");
        ASSERT_NE(filter, nullptr);
        filter->get_preset(0).get_settings().m_channels.type = -1;
        ASSERT_FALSE(filter->get_preset(0).get_settings().has_all_channels());
        bool completed = false;
        run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true, [&](FilterEditorForm& editor) {
            completed = editor.get_filter_info()->get_preset(0).get_settings().has_all_channels();
        });
        EXPECT_TRUE(completed) << "the working copy's preset takes the filter's channels";
        EXPECT_FALSE(filter->get_preset(0).get_settings().has_all_channels()) << "the stored filter is untouched";
    });
}

// Earlier saves wrote the editor's channels into the presets whatever the filter's type, and such a copy stopped
// rendering once read again. A save aligns every preset with the channels of the filter's type.
TEST_F(FilterEditorFormTest, ASaveLeavesEveryPresetWithTheChannelsOfTheFiltersType)
{
    guarded([&] {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
        PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Channels");
        ASSERT_NE(filter, nullptr);
        filter->add_preset() = filter->get_default_preset();
        for (std::uint32_t number = 0; number < filter->get_presets_count(); ++number)
            filter->get_preset(number).get_settings().m_channels = PVNLib::RenderingSettings::ChannelsSettings(2);
        PVNLib::RenderingSettings::ChannelsSettings rendered;
        run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), false,
                    [&](FilterEditorForm& editor) {
                        rendered = editor.get_preview_manager()->get_settings(true).channels;
                        editor.save_filter(false);
                    });
        EXPECT_EQ(rendered, PVNLib::RenderingSettings::ChannelsSettings(0)) << "the preview renders the filter's type";
        PVNLib::FilterInfo reread;
        PVNLib::Version version;
        ASSERT_EQ(reread.load(filter->get_path(), version), PVNLib::FILTER_READ_OK);
        ASSERT_EQ(reread.get_presets_count(), 2u);
        for (std::uint32_t number = 0; number < reread.get_presets_count(); ++number)
            EXPECT_EQ(reread.get_preset(number).get_settings().m_channels,
                      PVNLib::RenderingSettings::ChannelsSettings(0))
                << number;
    });
}
