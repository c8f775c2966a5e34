// The editor's Filter menu commands and side panels in a running session: each change is one undo step, the
// item already chosen records nothing, and the filter's dialogs record only what they changed.
#include "Application/Editor/FilterEditorForm.h"

#include "../Browser/BrowserWindowFixture.h"
#include "../DialogTestSupport.h"

#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "Controls/Lists/ListView.h"
#include "Controls/Lists/ListViewModel.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;
namespace Ids = PVN::FilterEditorMenuIds;

// Once the dialog of the title shows, changes it and sends it the key (Return: OK, Escape: Cancel).
void answer_dialog(const QString& title, int key, std::function<void(QWidget& dialog)> change = {})
{
    // The pending timer holds the poll; the poll reaches itself through a weak pointer, so no poll holds itself.
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle().startsWith(title))
            {
                if (change)
                    change(*window);
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &release);
                return;
            }
        if (auto next = self.lock())
            QTimer::singleShot(10, [next] { (*next)(); });
    };
    QTimer::singleShot(10, [poll] { (*poll)(); });
}

class FilterEditorPanelsTest : public BrowserMessagesTest
{
protected:
    PVNLib::FilterInfo* library_filter()
    {
        for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
            for (PVNLib::FilterCategory* category : group->get_subcategories())
                for (PVNLib::FilterInfo* filter : category->get_filters())
                    return filter;
        return nullptr;
    }
    // Runs the steps in a session on the first library filter; a framework failure fails the test.
    void in_session(std::vector<std::function<void(FilterEditorForm&)>> steps)
    {
        try
        {
            FilterEditorForm editor(&window->get_form());
            std::vector<std::function<void()>> bound;
            for (auto& step : steps)
                bound.push_back([&editor, step] {
                    try
                    {
                        step(editor);
                    }
                    catch (const Zelk::Exception& error)
                    {
                        ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
                    }
                });
            bound.push_back([&editor] {
                editor.get_undo_list().clear();
                editor.set_info_changed(false);
                editor.exit_editor();
            });
            later(bound);
            PVNLib::FilterInfo* edited = library_filter();
            editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
            editor.release();
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    static void choose(FilterEditorForm& editor, std::uint32_t id)
    {
        Controls::MenuItem* item = editor.get_form().get_main_menu().get_item(id);
        ASSERT_TRUE(item->is_enabled()) << id;
        FilterEditorForm::commands().dispatch(editor, *item);
    }
    static std::uint64_t steps(FilterEditorForm& editor) { return editor.get_undo_list().get_count(); }
    static PVNLib::RenderingSettings settings(FilterEditorForm& editor)
    {
        return editor.get_preview_manager()->get_settings(false);
    }
};

TEST_F(FilterEditorPanelsTest, RenderingSettingsItemsAreOneUndoStepEachAndTheChosenItemRecordsNothing)
{
    in_session({[](FilterEditorForm& editor) {
        const PVNLib::RenderingSettings before = settings(editor);
        choose(editor, before.supersampling_kernel == 2 ? 58 : 57);
        const std::uint32_t level = settings(editor).supersampling_kernel;
        EXPECT_NE(level, before.supersampling_kernel);
        EXPECT_EQ(steps(editor), 1u);
        // The same item again changes and records nothing.
        choose(editor, level == 2 ? 57 : 58);
        EXPECT_EQ(steps(editor), 1u);
        choose(editor, before.full_antialiasing ? Ids::EDGES_ONLY : Ids::ALL_PIXELS);
        EXPECT_NE(settings(editor).full_antialiasing, before.full_antialiasing);
        choose(editor, 69);
        EXPECT_DOUBLE_EQ(settings(editor).jitter_amount, 0.4);
        choose(editor, 69);
        choose(editor, Ids::CLIP_HDR);
        EXPECT_NE(settings(editor).clip_hdr_for_result, before.clip_hdr_for_result);
        EXPECT_EQ(editor.get_form().get_main_menu().get_item(Ids::CLIP_HDR)->is_checked(), !before.clip_hdr_for_result);
        EXPECT_EQ(steps(editor), 4u);
        // The diagnostics are a view: no step.
        choose(editor, Ids::DIAGNOSTICS_ZONES);
        EXPECT_EQ(editor.get_preview_manager()->get_output_type(), 1u);
        choose(editor, Ids::DIAGNOSTICS_OFF);
        EXPECT_EQ(steps(editor), 4u);
        while (editor.get_undo_list().can_undo())
            editor.get_undo_list().undo();
        const PVNLib::RenderingSettings after = settings(editor);
        EXPECT_EQ(after.supersampling_kernel, before.supersampling_kernel);
        EXPECT_EQ(after.full_antialiasing, before.full_antialiasing);
        EXPECT_DOUBLE_EQ(after.jitter_amount, before.jitter_amount);
        EXPECT_EQ(after.clip_hdr_for_result, before.clip_hdr_for_result);
        // The Filter menu's checks follow the settings when it opens.
        editor.update_filter_menu();
        EXPECT_TRUE(editor.get_form().get_main_menu().get_item(after.full_antialiasing ? Ids::ALL_PIXELS : Ids::EDGES_ONLY)->is_checked());
    }});
}

TEST_F(FilterEditorPanelsTest, FilterInfoMarksTheFilterChangedOnlyWhenConfirmedWithAChange)
{
    in_session({[](FilterEditorForm& editor) {
                    answer_dialog("Filter Info", Qt::Key_Escape);
                    choose(editor, Ids::EDIT_FILTER_INFO);
                    EXPECT_FALSE(editor.is_info_changed());
                    EXPECT_FALSE(editor.is_modified());
                },
                [](FilterEditorForm& editor) {
                    answer_dialog("Filter Info", Qt::Key_Return, [](QWidget& dialog) {
                        QLineEdit* name = dialog.findChild<QLineEdit*>();
                        ASSERT_NE(name, nullptr);
                        name->setText(name->text() + " Two");
                    });
                    choose(editor, Ids::EDIT_FILTER_INFO);
                    EXPECT_TRUE(editor.is_info_changed());
                    EXPECT_TRUE(editor.is_modified());
                    EXPECT_EQ(editor.get_form().get_text().back(), L'*');
                    EXPECT_EQ(steps(editor), 0u);
                }});
}

TEST_F(FilterEditorPanelsTest, OverridesAndControlsOrderRecordOnlyWhatTheyChange)
{
    in_session({[](FilterEditorForm& editor) {
                    answer_dialog("Overrides", Qt::Key_Escape);
                    choose(editor, Ids::OVERRIDES);
                    EXPECT_EQ(steps(editor), 0u);
                    // The filter's order is up to date: a cancelled dialog records nothing.
                    answer_dialog("Order of Controls", Qt::Key_Escape);
                    choose(editor, Ids::CONTROLS_ORDER);
                    EXPECT_EQ(steps(editor), 0u);
                },
                [](FilterEditorForm& editor) {
                    const PVNLib::SettingsOverrides before = editor.get_filter_info()->get_settings_overrides();
                    answer_dialog("Overrides", Qt::Key_Return, [](QWidget& dialog) {
                        QComboBox* size = dialog.findChild<QComboBox*>();
                        ASSERT_NE(size, nullptr);
                        size->setCurrentIndex((size->currentIndex() + 1) % size->count());
                    });
                    choose(editor, Ids::OVERRIDES);
                    EXPECT_EQ(steps(editor), 1u);
                    EXPECT_FALSE(editor.get_filter_info()->get_settings_overrides() == before);
                    editor.get_undo_list().undo();
                    EXPECT_TRUE(editor.get_filter_info()->get_settings_overrides() == before);
                }});
}

TEST_F(FilterEditorPanelsTest, ThePresetsPanelFillsItsPageAndAnAddedPresetIsOneUndoStep)
{
    in_session({[](FilterEditorForm& editor) {
        PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
        EXPECT_EQ(presets.get_parent(), editor.get_window_parts().presets_page);
        ASSERT_EQ(presets.get_filter_info(), editor.get_filter_info());
        const std::uint32_t count = editor.get_filter_info()->get_presets_count();
        presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
        EXPECT_EQ(editor.get_filter_info()->get_presets_count(), count + 1);
        EXPECT_EQ(steps(editor), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_filter_info()->get_presets_count(), count);
    }});
}

TEST_F(FilterEditorPanelsTest, AnAppliedPresetIsRecordedOnceItsImagesAreLoadedAndItsUndoGoesBack)
{
    double size = 0;
    in_session({[&](FilterEditorForm& editor) {
                    size = editor.get_preview_manager()->get_settings(true).size;
                    PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
                    presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
                    PVN::GlobalSizeChangeAction half(&editor, size, size / 2);
                    ASSERT_TRUE(half.redo());
                    editor.get_undo_list().add(half);
                    ASSERT_EQ(steps(editor), 2u);
                    presets.get_list().model().set_selected_index(
                        static_cast<int>(editor.get_filter_info()->get_presets_count()) - 1);
                    presets.run_menu_item(PVN::FilterPresetsPanel::MENU_APPLY);
                },
                [&](FilterEditorForm& editor) {
                    EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size);
                    EXPECT_EQ(steps(editor), 3u);
                    EXPECT_TRUE(editor.get_form().is_enabled());
                    editor.get_undo_list().undo();
                    EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size / 2);
                }});
}

TEST_F(FilterEditorPanelsTest, ALiveValueChangeReachesEveryCopyWithoutAnUndoStep)
{
    in_session({[](FilterEditorForm& editor) {
        // The first yes-or-no property of the filter's components.
        PVNLib::ComponentManager& master = editor.get_thumbnails_manager()->get_component_manager();
        PVNLib::FilterComponent* component = nullptr;
        std::optional<PVNLib::Property> found;
        for (const auto& [name, candidate] : master.get_components())
        {
            PVNLib::PropertiesList list;
            candidate->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
            for (const PVNLib::Property& entry : list)
                if (component == nullptr && entry.get_type() == PVNLib::PROPERTY_BOOL)
                {
                    component = candidate;
                    found = entry;
                }
        }
        ASSERT_NE(component, nullptr);
        PVNLib::Property property = *found;
        const bool value = !property.get_bool();
        property.set_bool(value);
        editor.change_item_property(*component, property, true);
        EXPECT_EQ(steps(editor), 0u);
        for (std::size_t copy = 0; copy < PVN::EditorMirrorSet::COPY_COUNT; ++copy)
        {
            PVNLib::RenderingManager* manager = editor.get_mirror().get_copy(static_cast<PVN::EditorMirrorSet::Copy>(copy));
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->get_component_manager()
                          .get_component(component->get_name())
                          ->get_property(property.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY)
                          .get_bool(),
                      value)
                << copy;
        }
    }});
}

TEST_F(FilterEditorPanelsTest, DraggingTheSizeThroughFiveValuesIsOneStepBackToTheSizeBeforeTheDrag)
{
    in_session({[](FilterEditorForm& editor) {
        Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
        const double before = editor.get_preview_manager()->get_settings(true).size;
        const auto value_at = [&](int step) {
            const Controls::ValueModel& model = size.get_model();
            if (size.get_type() == Controls::VALUE_LIST)
            {
                size.set_list_value(model.get_values_list().at(static_cast<std::size_t>(step) % model.get_values_list().size()));
                return size.get_list_value();
            }
            size.set_real_value(model.get_real_minimum() + (model.get_real_maximum() - model.get_real_minimum()) * (step + 1) / 8);
            return size.get_real_value();
        };
        size.begin_change();
        double last = 0;
        for (int step = 0; step < 5; ++step)
        {
            last = value_at(step);
            size.raise_change_event();
            EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, last);
        }
        size.end_change();
        size.raise_change_event();
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(steps(editor), 1u);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, before);
    }});
}

TEST_F(FilterEditorPanelsTest, TheSizeAndVariationLocksAreUndoSteps)
{
    in_session({[](FilterEditorForm& editor) {
        const PVNLib::LocksInfo& locks = editor.get_filter_info()->get_locks();
        const bool size_before = locks.is_size_locked();
        const bool variation_before = locks.is_variation_locked();
        editor.get_filter_controls().get_size_lock_control().set_locked(!size_before);
        editor.get_filter_controls().get_variation_lock_control().set_locked(!variation_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_size_locked(), !size_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), !variation_before);
        EXPECT_EQ(steps(editor), 2u);
        editor.get_undo_list().undo();
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_size_locked(), size_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), variation_before);
    }});
}

} // namespace
