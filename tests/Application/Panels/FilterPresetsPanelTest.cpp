// The presets panel over a real filter library with a user filter of five presets: the preset actions run on
// it and their undo gives back the filter and thumbnail files byte for byte, a deletion is checked whole before
// anything goes, storing that fails keeps the files and the panel's presets, the notes dialog stores line
// breaks as "[br]", and thumbnails of an older queue are dropped.
#include "Application/Actions/Presets/AddPresetAction.h"
#include "Application/Actions/Presets/ChangePresetsOrderAction.h"
#include "Application/Actions/Presets/DeletePresetAction.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Rendering/PresetThumbnailsRenderingStorage.h"
#include "Application/Panels/FilterPresetNotesForm.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "Application/DialogTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "support/ExceptionMessage.h"
#include "support/ScratchMount.h"

#include "Controls/Lists/ListView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

namespace fs = std::filesystem;
using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;

std::string read_bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PresetsPanelTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        visual = &application->open_filter_library();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 420, 420});
        panel =
            new PVN::FilterPresetsPanel(form.get(), PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        panel->arrange({0, 0, 400, 400}, 10);
    }
    void TearDown() override
    {
        if (form)
            form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }

    // The example filter as a user's filter of the folder with four more presets, each with its own notes.
    void make_filter(const fs::path& folder)
    {
        fs::create_directories(folder);
        path = folder / "Presets.pvxml";
        fs::copy_file(fs::path(Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR))) /
                          "filters/engine/classes/SliderControl.pvxml",
                      path, fs::copy_options::overwrite_existing);
        PVNLib::Version version;
        ASSERT_EQ(filter.load(wide(path), version), PVNLib::FILTER_READ_OK);
        filter.set_offline_id(L"presets-panel-test");
        for (int number = 1; number <= 4; ++number)
        {
            PVNLib::Preset& preset = filter.insert_preset(filter.get_presets_count());
            preset = filter.get_default_preset();
            preset.set_notes(L"preset " + std::to_wstring(number));
        }
        // Loading into the panel's manager fills the presets' unset channels: saved after it, the file is what
        // every later save writes for the same presets.
        panel->set_filter_info(&filter);
        filter.save(L"");
    }
    std::vector<std::wstring> notes() const
    {
        std::vector<std::wstring> texts;
        for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
            texts.push_back(filter.get_preset(number).get_notes());
        return texts;
    }
    PVNLib::FilterStorage& storage() { return visual->get_filter_storage(); }
    fs::path thumbnails_path()
    {
        return Zelk::Strings::to_utf8(storage().get_thumbnails_of(filter).get_file_path(filter.get_offline_id()));
    }
    // A thumbnail of one grey per preset, kept in the thumbnail file.
    void give_thumbnails()
    {
        for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
        {
            auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>(84, 84);
            for (int y = 0; y < 84; ++y)
                for (int x = 0; x < 84; ++x)
                    for (int c = 0; c < 3; ++c)
                        picture->get_row(y)[x].channels[c] = static_cast<std::uint8_t>(40 * number + 10);
            storage().set_preset_thumbnail(filter, filter.get_preset(number), std::move(picture), false);
        }
    }
    int thumbnail_grey(std::uint32_t number)
    {
        const auto* picture = storage().get_preset_thumbnail(filter, filter.get_preset(number));
        return picture != nullptr ? picture->get_row(0)[0].channels[0] : -1;
    }

    PVN::FilterStorageVisual* visual = nullptr;
    std::unique_ptr<Controls::Form> form;
    PVN::FilterPresetsPanel* panel = nullptr;
    PVNLib::FilterInfo filter;
    fs::path path;
};

TEST_F(PresetsPanelTest, DeletionIsCheckedWholeAndItsUndoGivesTheFileBackByteForByte)
{
    make_filter(home.root() / "filters");
    const std::string before = read_bytes(path);
    EXPECT_EQ(panel->get_summary_label().get_text(), L"5 presets (editable)");
    EXPECT_EQ(panel->get_list().model().get_item_count(), 5);

    // A bad number anywhere in the request: nothing is removed, nothing is written.
    EXPECT_EQ(message_of([&] { panel->delete_presets({3, 0}); }), L"Unable to delete default factory preset.");
    EXPECT_EQ(message_of([&] {
                  panel->delete_presets({1, 3, 9});
              }),
              L"Unable to delete presets because of invalid indexes in the presets list is out of bounds.");
    EXPECT_EQ(message_of([&] { panel->delete_presets({}); }),
              L"Empty presets indexes are not allowed in delele presets method.");
    EXPECT_EQ(filter.get_presets_count(), 5u);
    EXPECT_EQ(read_bytes(path), before);

    PVN::DeletePresetAction action(panel);
    action.add_preset(3, filter.get_preset(3));
    action.add_preset(1, filter.get_preset(1));
    ASSERT_TRUE(action.redo());
    EXPECT_EQ(notes(), (std::vector<std::wstring>{L"", L"preset 2", L"preset 4"}));
    EXPECT_EQ(panel->get_list().model().get_item_count(), 3);
    // The smallest deleted number stays selected.
    EXPECT_EQ(panel->get_selection(), std::vector<int>{1});
    EXPECT_EQ(panel->get_summary_label().get_text(), L"3 presets (editable)");
    EXPECT_NE(read_bytes(path), before);

    ASSERT_TRUE(action.undo());
    EXPECT_EQ(notes(), (std::vector<std::wstring>{L"", L"preset 1", L"preset 2", L"preset 3", L"preset 4"}));
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(PresetsPanelTest, ReorderAndItsUndoKeepFilterAndThumbnailFilesByteForByte)
{
    make_filter(home.root() / "filters");
    give_thumbnails();
    const std::string filter_before = read_bytes(path);
    // The thumbnail file begins with the filter file's time, which every save renews.
    const std::string thumbnails_before = read_bytes(thumbnails_path()).substr(8);

    const std::vector<std::uint32_t> order{0, 3, 1, 2, 4};
    PVN::ChangePresetsOrderAction action(panel, PVN::invert_presets_order(order), order);
    ASSERT_TRUE(action.redo());
    EXPECT_EQ(notes(), (std::vector<std::wstring>{L"", L"preset 3", L"preset 1", L"preset 2", L"preset 4"}));
    // Each thumbnail moved with its preset.
    EXPECT_EQ(thumbnail_grey(1), 130);
    EXPECT_NE(read_bytes(thumbnails_path()).substr(8), thumbnails_before);

    ASSERT_TRUE(action.undo());
    EXPECT_EQ(notes(), (std::vector<std::wstring>{L"", L"preset 1", L"preset 2", L"preset 3", L"preset 4"}));
    EXPECT_EQ(read_bytes(path), filter_before);
    EXPECT_EQ(read_bytes(thumbnails_path()).substr(8), thumbnails_before);
}

// The thumbnail file holds the pictures by preset position: a preset added among the others renumbers those
// after it, so the file is written again, and the undo gives the old file back.
TEST_F(PresetsPanelTest, APresetAddedAmongTheOthersRenumbersTheThumbnailFile)
{
    make_filter(home.root() / "filters");
    give_thumbnails();
    storage().save_thumbnails(filter);
    const std::string thumbnails_before = read_bytes(thumbnails_path()).substr(8);

    PVN::AddPresetAction add(panel, 1, filter.get_preset(3));
    ASSERT_TRUE(add.redo());
    EXPECT_EQ(thumbnail_grey(1), -1);
    EXPECT_EQ(thumbnail_grey(2), 50);
    EXPECT_NE(read_bytes(thumbnails_path()).substr(8), thumbnails_before);
    ASSERT_TRUE(add.undo());
    EXPECT_EQ(read_bytes(thumbnails_path()).substr(8), thumbnails_before);
}

TEST_F(PresetsPanelTest, AddAndUpdateThroughTheirActions)
{
    make_filter(home.root() / "filters");
    give_thumbnails();
    const std::string before = read_bytes(path);

    PVNLib::Preset added = filter.get_preset(2);
    added.set_notes(L"added");
    PVN::AddPresetAction add(panel, 5, added);
    ASSERT_TRUE(add.redo());
    EXPECT_EQ(filter.get_preset(5).get_notes(), L"added");
    EXPECT_EQ(panel->get_selection(), std::vector<int>{5});
    EXPECT_EQ(panel->get_summary_label().get_text(), L"6 presets (editable)");
    ASSERT_TRUE(add.undo());
    EXPECT_EQ(filter.get_presets_count(), 5u);
    EXPECT_EQ(read_bytes(path), before);

    // Updating a preset drops its thumbnail, the default preset's also the filter's own picture.
    PVNLib::Preset changed = filter.get_preset(2);
    changed.set_notes(L"changed");
    const std::uint32_t generation = panel->get_generation();
    PVN::UpdatePresetAction update(panel, 2, filter.get_preset(2), changed, true);
    ASSERT_TRUE(update.redo());
    EXPECT_EQ(filter.get_preset(2).get_notes(), L"changed");
    EXPECT_EQ(thumbnail_grey(2), -1);
    EXPECT_EQ(thumbnail_grey(3), 130);
    EXPECT_GT(panel->get_generation(), generation);
    ASSERT_TRUE(update.undo());
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(PresetsPanelTest, AFailedSaveKeepsTheFileAndThePanelsPresetsAndTheTypedNotes)
{
    ParvaneTest::ScratchMount mount(1024 * 1024);
    if (!mount.mounted())
        GTEST_SKIP() << mount.reason();
    make_filter(mount.path() / "filters");
    const std::string before = read_bytes(path);
    ASSERT_TRUE(mount.make_read_only());
    const std::vector<std::wstring> kept = notes();

    PVNLib::Preset changed = filter.get_preset(1);
    changed.set_notes(L"changed");
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"delete",
         [&] {
             panel->delete_presets({1, 3});
         }},
        {"reorder",
         [&] {
             panel->change_presets_order({0, 4, 3, 2, 1});
         }},
        {"add", [&] { panel->add_preset(2, changed); }},
        {"update", [&] { panel->update_preset(1, changed); }},
    };
    for (const auto& [name, operation] : operations)
    {
        EXPECT_THROW(operation(), Zelk::Exception) << name;
        EXPECT_EQ(notes(), kept) << name;
        EXPECT_EQ(panel->get_list().model().get_item_count(), 5) << name;
        EXPECT_EQ(read_bytes(path), before) << name;
    }

    // The notes dialog leaves the file as it was and keeps the typed notes in the preset, which a later save
    // writes.
    PVN::FilterPresetNotesForm notes_form(form.get(), PVN::LocalApplication::get_instance());
    later({[&] {
        notes_form.get_notes_edit().set_localized_text(
            Zelk::LocalizedString(L"typed", Zelk::Languages::get_current_language()));
        notes_form.get_form().set_modal_result(PVN::ModalForm::RESULT_OK);
    }});
    EXPECT_THROW(notes_form.execute(filter, filter.get_preset(2)), Zelk::Exception);
    notes_form.release();
    EXPECT_EQ(filter.get_preset(2).get_notes(), L"typed");
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(PresetsPanelTest, NotesKeepTheirLineBreakAsBrInTheFile)
{

    make_filter(home.root() / "filters");
    const std::string before = read_bytes(path);
    {
        // OK without a change saves nothing.
        PVN::FilterPresetNotesForm notes_form(form.get(), PVN::LocalApplication::get_instance());
        later({[&] { notes_form.get_form().set_modal_result(PVN::ModalForm::RESULT_OK); }});
        EXPECT_TRUE(notes_form.execute(filter, filter.get_preset(1)));
        notes_form.release();
        EXPECT_EQ(read_bytes(path), before);
    }
    {
        PVN::FilterPresetNotesForm notes_form(form.get(), PVN::LocalApplication::get_instance());
        later({[&] {
            notes_form.get_notes_edit().set_localized_text(
                Zelk::LocalizedString(L"a\r\nb", Zelk::Languages::get_current_language()));
            notes_form.get_form().set_modal_result(PVN::ModalForm::RESULT_OK);
        }});
        EXPECT_TRUE(notes_form.execute(filter, filter.get_preset(1)));
        notes_form.release();
    }
    const std::string stored = read_bytes(path);
    EXPECT_NE(stored.find("a[br]b"), std::string::npos);
    PVNLib::FilterInfo again;
    PVNLib::Version version;
    ASSERT_EQ(again.load(wide(path), version), PVNLib::FILTER_READ_OK);
    EXPECT_EQ(again.get_preset(1).get_notes(), L"a\r\nb");
}

TEST_F(PresetsPanelTest, MenuAndSelectedPresetFollowTheSelection)
{

    make_filter(home.root() / "filters");
    const auto enabled = [&](bool with_add) {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        panel->build_menu(menu, with_add);
        std::vector<std::pair<std::uint32_t, bool>> items;
        for (std::uint32_t id = 1; id <= 5; ++id)
        {
            try
            {
                items.emplace_back(id, menu.find_item(id)->is_enabled());
            }
            catch (const Zelk::Exception&)
            {
            }
        }
        guard.release();
        return items;
    };
    panel->get_list().model().set_selected_indices({0});
    EXPECT_EQ(enabled(true),
              (std::vector<std::pair<std::uint32_t, bool>>{{1, true}, {2, true}, {3, true}, {4, true}, {5, false}}));
    EXPECT_EQ(&panel->get_selected_preset(), &filter.get_preset(0));
    panel->get_list().model().clear_selection();
    panel->get_list().model().set_selected_indices({1, 3});
    EXPECT_EQ(enabled(false),
              (std::vector<std::pair<std::uint32_t, bool>>{{2, false}, {3, false}, {4, false}, {5, true}}));
    EXPECT_NE(message_of([&] { panel->get_selected_preset(); }).find(L"empty or multiple selection"),
              std::wstring::npos);
    EXPECT_EQ(message_of([&] { panel->run_menu_item(9); }), L"Invalid presets popup menu item (9).");

    // The question names the count; Yes raises the numbers, largest first.
    std::vector<std::uint32_t> raised;
    struct Listener
    {
        std::vector<std::uint32_t>* raised;
        void on_delete(const PVN::FilterPresetsPanel::DeletePresetsEventArgs& arguments)
        {
            *raised = arguments.m_indexes;
        }
    } listener{&raised};
    panel->on_delete_presets.set_handler(Zelk::Events::make_invoke_adapter(&listener, &Listener::on_delete));
    ScriptedAlerts alerts({L"Yes"});
    panel->run_menu_item(PVN::FilterPresetsPanel::MENU_DELETE);
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"Delete these presets?"});
    EXPECT_EQ(raised, (std::vector<std::uint32_t>{3, 1}));
    panel->on_delete_presets.delete_handler();
}

TEST_F(PresetsPanelTest, TooltipsNameTheEditableMarkAndNotesTooLongForTheThumbnail)
{
    make_filter(home.root() / "filters");
    filter.get_preset(1).set_notes(L"A long note about this preset\r\nthat cannot fit under its thumbnail");
    // Cell 0 at the grid's origin, cell 1 beside it.
    EXPECT_EQ(panel->get_tooltip_text({84, 4}), L"This preset is editable");
    EXPECT_EQ(panel->get_tooltip_text({40, 40}), L"");
    EXPECT_EQ(panel->get_tooltip_text({90 + 40, 40}), filter.get_preset(1).get_notes());
    EXPECT_EQ(panel->get_tooltip_text({2 * 90 + 40, 40}), L"");
    EXPECT_EQ(panel->get_tooltip_text({40, 3 * 90 + 40}), L"");
}

TEST_F(PresetsPanelTest, ADropRaisesTheNewOrderWithItsInverse)
{
    make_filter(home.root() / "filters");
    std::vector<std::uint32_t> new_order;
    std::vector<std::uint32_t> restore_order;
    struct Listener
    {
        std::vector<std::uint32_t>* new_order;
        std::vector<std::uint32_t>* restore_order;
        void on_order(const PVN::FilterPresetsPanel::ChangePresetsOrderEventArgs& arguments)
        {
            *new_order = arguments.m_new_order;
            *restore_order = arguments.m_restore_order;
        }
    } listener{&new_order, &restore_order};
    panel->on_change_presets_order.set_handler(Zelk::Events::make_invoke_adapter(&listener, &Listener::on_order));
    Controls::ListViewModel& model = panel->get_list().model();
    model.clear_selection();
    model.set_selected_indices({1});
    // Over the right half of the fourth cell: preset 1 goes after preset 3.
    model.update_drop(true, true, 3 * 90 + 70, 40);
    panel->request_drop();
    EXPECT_EQ(new_order, (std::vector<std::uint32_t>{0, 2, 3, 1, 4}));
    EXPECT_EQ(restore_order, PVN::invert_presets_order(new_order));
    // The panel only asks: the presets stay until the owner's action reorders them.
    EXPECT_EQ(filter.get_preset(1).get_notes(), L"preset 1");
    // Dropped where it lies: the request is raised all the same, with the order as it stands.
    new_order.clear();
    model.update_drop(true, true, 90 + 70, 40);
    panel->request_drop();
    EXPECT_EQ(new_order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(restore_order, new_order);
    panel->on_change_presets_order.delete_handler();
}

TEST_F(PresetsPanelTest, ThumbnailsOfAnOlderQueueAreDroppedAndFailedOnesStayInMemory)
{
    make_filter(home.root() / "filters");
    PVN::PresetThumbnailsRenderingStorage& queue = panel->get_thumbnails_storage();
    PVNLib::RenderingStorage::QueueItem item;
    item.filter = &filter;
    item.preset = &filter.get_preset(2);
    const auto complete = [&](std::uint32_t generation) {
        item.tag = (std::uint64_t(generation) << 32) | 2u;
        PVNLib::RenderCompleteEventArgs arguments(&panel->get_rendering_manager(), item, PVNLib::RenderResult::done);
        panel->get_rendering_manager().m_render_complete_event.raise(arguments);
        return storage().get_preset_thumbnail(filter, filter.get_preset(2)) != nullptr;
    };
    ASSERT_NE(queue.get_block(), nullptr);
    const std::uint32_t generation = panel->get_generation();
    // The preset changed after its item was queued: the result is not its picture.
    panel->update_preset(2, filter.get_preset(2));
    EXPECT_FALSE(complete(generation));
    EXPECT_TRUE(complete(panel->get_generation()));
    // A new filter starts a new queue too.
    const std::uint32_t shown = panel->get_generation();
    panel->set_filter_info(&filter);
    EXPECT_GT(panel->get_generation(), shown);
    EXPECT_EQ(PVN::PresetThumbnailsRenderingStorage::index_of_tag(item.tag), 2);

    // A render workflow error gives the error picture, in memory only, and is passed on.
    int failures = 0;
    struct Listener
    {
        int* failures;
        void on_failure(const PVNLib::RenderExceptionEventArgs&) { ++*failures; }
    } listener{&failures};
    panel->on_render_exception.set_handler(Zelk::Events::make_invoke_adapter(&listener, &Listener::on_failure));
    const std::string file_before = read_bytes(thumbnails_path());
    item.preset = &filter.get_preset(3);
    item.tag = (std::uint64_t(panel->get_generation()) << 32) | 3u;
    const PVNLib::RenderWorkflowException broken(L"broken", L"top");
    PVNLib::RenderExceptionEventArgs failed(broken, item);
    panel->get_rendering_manager().m_render_exception_event.raise(failed);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(thumbnail_grey(3), visual->get_error_preset_thumbnail(1).get_row(0)[0].channels[0]);
    EXPECT_EQ(read_bytes(thumbnails_path()), file_before);
    panel->on_render_exception.delete_handler();
}

} // namespace
