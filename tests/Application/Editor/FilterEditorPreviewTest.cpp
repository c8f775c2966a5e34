// The editor's preview and thumbnails on the real window: a curve renders as its plot in the preview and in its
// box, seamless tiling tiles the preview and a component that cannot tile turns the Settings page's box off, a
// lock on the component shown keeps its picture, the root's channel caption follows the option, a preset shows
// the channel it names, a save that waits for the preview shows its progress, and an artboard's picture is saved
// with the artboard's gamma.
#include "Application/Editor/FilterEditorForm.h"

// The graph's headers before Qt's, whose "slots" keyword they use as a name.
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Graph/RootComponent.h"

#include "EditorSessionFixture.h"

#include "Application/Actions/Presets/ApplyPresetAction.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Actions/Presets/RandomizePreset.h"
#include "Application/Actions/Presets/RandomizePresetConversion.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ArtboardSettings.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Notify/NotifyMessageControl.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "support/ControlEvents.h"

#include "Zelk_Core/Exception.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace
{

using PVN::FilterEditorForm;
namespace Ids = PVN::FilterEditorMenuIds;

// The name of a component the preview can show other than the root (the last such in the manager's order), or
// nothing.
std::wstring a_shown_component_besides_the_root(PVNLib::ComponentManager& master)
{
    std::wstring other;
    for (const auto& [name, component] : master.get_components())
        if (component != &master.get_root_map() && component->has_samplable_source() &&
            !component->is_service_component() && !PVNLib::ComponentManager::is_root_like(component))
            other = name;
    return other;
}

class FilterEditorPreviewTest : public ParvaneApplicationTest::EditorSessionTest
{
protected:
    // One of the examples as a user filter.
    PVNLib::FilterInfo* example_filter(const std::string& path)
    {
        std::ifstream file(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/" + path, std::ios::binary);
        return save_user_filter(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()),
                                L"Example");
    }
    // The body in a session on the example; the changes are dropped at the end.
    void in_example(const std::string& path, const std::function<void(FilterEditorForm&)>& body)
    {
        PVNLib::FilterInfo* filter = example_filter(path);
        ASSERT_NE(filter, nullptr);
        run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true, body);
    }
    bool preview_rendered(FilterEditorForm& editor)
    {
        return run_until(
            [&] { return editor.get_form().is_enabled() && editor.get_preview_manager()->is_rendering_complete(); },
            60);
    }
    static void select(FilterEditorForm& editor, const std::wstring& component)
    {
        Controls::FilterEditor& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.select_components({component});
        editor.preview_area().update_properties_panel();
    }
    static PVN::EditorPreviewRenderingStorage& storage(FilterEditorForm& editor)
    {
        return dynamic_cast<PVN::EditorPreviewRenderingStorage&>(editor.get_preview_manager()->get_rendering_storage());
    }
    // Answers the next save panel with the name in the folder; proposed, when given, takes the name it proposed.
    static void answer_save_panel(const std::filesystem::path& folder, const char* name, std::wstring* proposed)
    {
        ParvaneApplicationTest::later({[folder, name = std::string(name), proposed] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible())
                {
                    QLineEdit* edit = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    if (proposed != nullptr)
                        *proposed = edit->text().toStdWString();
                    panel->setDirectory(QString::fromStdString(folder.string()));
                    edit->setText(QString::fromStdString(name));
                    static_cast<QDialog*>(panel)->accept();
                    return;
                }
            ADD_FAILURE() << "no save panel";
        }});
    }
    // The editor's curve colours: the area under the curve light blue, the ground white.
    static bool near(const float* colour, double red, double green, double blue)
    {
        return std::abs(colour[0] - red) < 0.02 && std::abs(colour[1] - green) < 0.02 &&
               std::abs(colour[2] - blue) < 0.02;
    }
    struct CurveColours
    {
        std::size_t area = 0;
        std::size_t ground = 0;
        std::size_t black = 0;
    };
    static CurveColours count_curve_colours(const PVNLib::RenderingBlock& block)
    {
        CurveColours counted;
        const auto& bitmap = block.get_low_precision_bitmap();
        for (int y = 0; y < bitmap.get_height(); ++y)
            for (int x = 0; x < bitmap.get_width(); ++x)
            {
                const float* colour = bitmap.get_row(y)[x].channels;
                counted.area += near(colour, 183.0 / 255, 201.0 / 255, 239.0 / 255) ? 1 : 0;
                counted.ground += near(colour, 1, 1, 1) ? 1 : 0;
                counted.black += near(colour, 0, 0, 0) ? 1 : 0;
            }
        return counted;
    }
};

// A registered script class whose name says it is a map (a component that cannot tile), or none.
std::wstring script_map_class()
{
    std::wstring script;
    for (const auto& [name, functions] : PVNLib::get_custom_component_class_registry().get_entries())
        if (functions.get_class_domain != nullptr && functions.get_class_domain() == PVNLib::CLASS_DOMAIN_SCRIPT &&
            name.find(L"Map") != std::wstring::npos)
            script = name;
    return script;
}

// "Bias Curve": the curve's box and the preview show the curve's plot, its area light blue over white, where both
// were black squares: the preview's plot at 520 × 520, the thumbnail at its box's size.
TEST_F(FilterEditorPreviewTest, ACurveShowsAsItsPlotInThePreviewAndInItsBox)
{
    in_example("filters/curves/Bias.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        ASSERT_TRUE(run_until([&] { return editor.get_thumbnails_manager()->is_rendering_complete(); }, 60));
        Controls::FilterEditor& workspace = editor.get_workspace();
        PVNLib::FilterComponent& curve = *workspace.get_component_manager()->get_component(L"curve");
        const CurveColours box = count_curve_colours(workspace.get_preview_block(curve));
        EXPECT_GT(box.area, 50u);
        EXPECT_GT(box.ground, 50u);

        select(editor, L"curve");
        ASSERT_EQ(storage(editor).get_mode(), PVN::EditorPreviewRenderingStorage::MODE_CURVE);
        ASSERT_TRUE(preview_rendered(editor));
        const CurveColours plot = count_curve_colours(storage(editor).get_curve_block());
        EXPECT_GT(plot.area, 520u * 100);
        EXPECT_GT(plot.ground, 520u * 100);
        EXPECT_LT(plot.black, 520u * 10);
        // The preview draws the plot it was given.
        const QImage shown = editor.get_preview().get_handle().get_view()->get_native_view()->grab().toImage();
        std::size_t blue = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
            {
                const QRgb pixel = shown.pixel(x, y);
                blue += std::abs(qRed(pixel) - 183) < 6 && std::abs(qGreen(pixel) - 201) < 6 &&
                                std::abs(qBlue(pixel) - 239) < 6
                            ? 1
                            : 0;
            }
        EXPECT_GT(blue, 1000u);
    });
}

// Ticking Seamless Tiling on the Settings page tiles the preview, with its border, once the picture is rendered;
// a script component, which cannot tile, turns the box off (the notice says so) and the tiling with it.
TEST_F(FilterEditorPreviewTest, SeamlessTilingTilesThePreviewAndAScriptComponentTurnsTheBoxOff)
{
    const std::wstring script = script_map_class();
    ASSERT_FALSE(script.empty());
    in_example("filters/curves/Bias.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        Controls::CheckBox& seamless = editor.get_filter_controls().get_seamless_control();
        ASSERT_TRUE(seamless.is_enabled());
        seamless.set_checked(true);
        Controls::ControlNotificationEventArgs click(&seamless);
        seamless.click_event.raise(click);
        ASSERT_TRUE(editor.get_preview_manager()->get_settings(true).seamless);
        ASSERT_TRUE(preview_rendered(editor));
        Controls::FilterPreview& preview = editor.get_preview();
        EXPECT_TRUE(preview.is_tiled_view());
        EXPECT_TRUE(preview.is_border_visible());
        EXPECT_TRUE(editor.get_form().get_main_menu().get_item(Ids::SHOW_BORDER)->is_enabled());

        editor.create_palette_component(script);
        EXPECT_TRUE(editor.images().has_image_notice(L"NonSeamlessCustomComponentWarningMessageID"));
        // The notices lie over the workspace, from its margin, where the window has room for their text.
        std::size_t notices = 0;
        for (Controls::ChildControl* child : editor.get_workspace_holder().get_children())
            if (auto* notice = dynamic_cast<PVN::NotifyMessageControl*>(child))
            {
                ++notices;
                EXPECT_EQ(notice->get_bounds().left, PVN::EditorImageState::NOTICE_MARGIN);
                EXPECT_GE(notice->get_bounds().top, PVN::EditorImageState::NOTICE_MARGIN);
            }
        EXPECT_GE(notices, 1U);
        EXPECT_FALSE(editor.get_preview_manager()->can_be_seamless());
        EXPECT_FALSE(seamless.is_enabled());
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_FALSE(editor.get_preview_manager()->can_be_seamless());
        // Shown again by the root's Filter Controls, the box stays off.
        Controls::FilterEditor& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.set_selected(workspace.get_component_manager()->get_root_map(), 1, true, false);
        editor.preview_area().update_properties_panel();
        ASSERT_TRUE(editor.get_window_parts().tab_area->is_visible());
        EXPECT_FALSE(editor.get_filter_controls().get_seamless_control().is_enabled());
        EXPECT_FALSE(editor.get_form().get_main_menu().get_item(Ids::SHOW_BORDER)->is_enabled());
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_FALSE(preview.is_tiled_view());
        // Undone, the filter tiles again and the box comes back (the Settings page's controls are made anew).
        editor.get_undo_list().undo();
        EXPECT_TRUE(editor.get_filter_controls().get_seamless_control().is_enabled());
    });
}

// A script component's property set for the component the settings panel shows reaches every copy of the
// filter, and the panel shows it; without a component shown it is refused.
TEST_F(FilterEditorPreviewTest, AScriptPropertyReachesEveryCopyOfTheComponentShown)
{
    const std::wstring script = script_map_class();
    ASSERT_FALSE(script.empty());
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        editor.create_palette_component(script);
        Controls::FilterEditor& workspace = editor.get_workspace();
        std::wstring name;
        for (const auto& entry : workspace.get_selection_state())
            if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item);
                component != nullptr && entry.selected)
                name = component->get_name();
        ASSERT_FALSE(name.empty());
        select(editor, name);
        ASSERT_EQ(editor.get_component_settings().get_filter_item(),
                  workspace.get_component_manager()->get_component(name));
        const std::string text = "function get_sample(x, y)\n  return 0.25, 0.5, 0.75, 1\nend\n";
        PVNLib::Property property = workspace.get_component_manager()->get_component(name)->get_property(L"Script", 1);
        property.set_bytes(text);
        editor.set_script_property(property);
        for (PVNLib::RenderingManager* copy : {editor.get_preview_manager(), editor.get_thumbnails_manager()})
            EXPECT_EQ(copy->get_component_manager().get_component(name)->get_property(L"Script", 1).get_bytes(), text);
        EXPECT_EQ(workspace.get_component_manager()->get_component(name)->get_property(L"Script", 1).get_bytes(), text);

        workspace.deselect_all();
        editor.preview_area().update_properties_panel();
        ASSERT_EQ(editor.get_component_settings().get_filter_item(), nullptr);
        EXPECT_THROW(editor.set_script_property(property), Zelk::StateError);
    });
}

// Locking the preview on the component it shows keeps what is rendered: nothing renders again; a lock on
// another component renders that one, and unlocking goes back to the selection.
TEST_F(FilterEditorPreviewTest, ALockOnTheComponentShownKeepsItsPicture)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::wstring root = master.get_root_map().get_name();
        select(editor, root);
        ASSERT_TRUE(preview_rendered(editor));
        editor.lock_preview(root);
        EXPECT_TRUE(storage(editor).is_locked());
        EXPECT_TRUE(editor.get_preview_manager()->is_rendering_complete());
        EXPECT_TRUE(storage(editor).is_queue_empty());
        EXPECT_TRUE(editor.get_window_parts().lock_preview->is_checked());
        EXPECT_TRUE(editor.get_form().get_main_menu().get_item(Ids::LOCK_PREVIEW)->is_checked());
        EXPECT_TRUE(editor.get_form().get_main_menu().get_item(Ids::RENDER_CHANNELS)->is_enabled());
        // Undone: unlocked, the selection is shown again; redone: locked again. Undo and redo hold rendering back
        // while they run and then render the preview anew.
        editor.get_undo_list().undo();
        EXPECT_FALSE(storage(editor).is_locked());
        ASSERT_TRUE(preview_rendered(editor));
        editor.get_undo_list().redo();
        EXPECT_TRUE(storage(editor).is_locked());
        EXPECT_TRUE(preview_rendered(editor));
        EXPECT_TRUE(storage(editor).is_locked());
    });
}

// Inspecting the preview shows the pixel's colour beside the pointer; the release hides the read-out and offers
// that colour for pasting into colour controls.
TEST_F(FilterEditorPreviewTest, AnInspectionEndsByOfferingItsColourForPasting)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        select(editor, editor.get_workspace().get_component_manager()->get_root_map().get_name());
        ASSERT_TRUE(preview_rendered(editor));
        Controls::ColorControl::set_clipboard_color(Controls::RealColor{-1, -1, -1, -1});
        Controls::FilterPreview& preview = editor.get_preview();
        PVN::ColorInspectorForm& inspector = editor.get_color_inspector();
        preview.set_mouse_mode(Controls::FilterPreview::MOUSE_INSPECT);
        const Controls::ControlRect client = preview.get_client_rect();
        const double x = client.width() / 2;
        const double y = client.height() / 2;
        ASSERT_NO_THROW(ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, x, y, ParvaneTest::LEFT));
        EXPECT_TRUE(inspector.is_visible());
        double colour[4];
        ASSERT_TRUE(inspector.get_color(colour));
        ASSERT_NO_THROW(ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, x, y, ParvaneTest::LEFT));
        EXPECT_FALSE(inspector.is_visible());
        const Controls::RealColor pasted = Controls::ColorControl::get_clipboard_color();
        EXPECT_EQ(pasted.red, colour[0]);
        EXPECT_EQ(pasted.green, colour[1]);
        EXPECT_EQ(pasted.blue, colour[2]);
        EXPECT_EQ(pasted.alpha, colour[3]);
    });
}

// The root's channel caption (the map description) shows as the option asks; another component has none.
TEST_F(FilterEditorPreviewTest, TheRootsChannelCaptionShowsAsTheOptionAsks)
{
    PVNCommon::Options& options = PVN::LocalApplication::get_instance().get_options();
    const bool kept = options.get_show_map_description();
    for (const bool shown : {true, false})
    {
        options.set_show_map_description(shown);
        in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
            PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
            select(editor, master.get_root_map().get_name());
            EXPECT_EQ(editor.get_preview().is_channel_label_visible(), shown);
            const std::wstring other = a_shown_component_besides_the_root(master);
            ASSERT_FALSE(other.empty());
            select(editor, other);
            EXPECT_FALSE(editor.get_preview().is_channel_label_visible());
            EXPECT_EQ(editor.get_preview().get_channel_mask(), 1u);
        });
    }
    options.set_show_map_description(kept);
}

// A preset that names a channel the filter offers shows it beside the others; one the filter does not allow
// shows the main channel.
TEST_F(FilterEditorPreviewTest, APresetShowsTheChannelItNamesWhenTheFilterAllowsIt)
{
    in_example("filters/LitSurface.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        PVNLib::ExportRenderingInfo::ChannelList channels;
        preview.get_export_channels(channels);
        ASSERT_GE(channels.size(), 2u);
        const std::uint64_t second = channels[1].first;
        PVNLib::Preset preset;
        preview.store_to_preset(preset);
        preset.get_settings().m_map_type =
            static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(second));
        PVNLib::Preset before;
        preview.store_to_preset(before);
        PVN::ApplyPresetAction action(&editor, before, PVN::RandomizePreset(), preset);
        action.redo();
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_EQ(editor.get_preview().get_active_channel(), second);
        EXPECT_NE(editor.get_preview().get_channel_mask() & second, 0u);

        // A channel outside what the filter's settings allow: the main one.
        std::uint64_t refused = 0;
        for (std::uint64_t bit = 2; bit != 0 && refused == 0; bit <<= 1)
            if (PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(bit) != 0 &&
                !preview.are_channels_allowed(bit, preview.get_settings(true).channels))
                refused = bit;
        ASSERT_NE(refused, 0u);
        preset.get_settings().m_map_type =
            static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(refused));
        PVN::ApplyPresetAction other(&editor, before, PVN::RandomizePreset(), preset);
        other.redo();
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_EQ(editor.get_preview().get_active_channel(), 1u);
    });
}

// The occlusion controls of the lighting panel follow the channels chosen, not the one picture the preview shows
// while it is locked to another component than the root.
TEST_F(FilterEditorPreviewTest, TheChosenChannelsDecideTheOcclusionControlsWhileAComponentIsShown)
{
    in_example("filters/surfaces/PBRBricks.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVN::LightingSettingsPanel* lighting = editor.get_lighting_panel();
        ASSERT_NE(lighting, nullptr);
        PVNLib::ExportRenderingInfo::ChannelList channels;
        editor.get_preview_manager()->get_export_channels(channels);
        std::uint64_t occlusion = 0;
        for (const auto& [mask, info] : channels)
            if (info.UsesOcclusion && occlusion == 0)
                occlusion = mask;
        ASSERT_NE(occlusion, 0u) << "the example offers no occlusion channel";
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::wstring other = a_shown_component_besides_the_root(master);
        ASSERT_FALSE(other.empty());
        editor.lock_preview(other);
        ASSERT_EQ(editor.get_preview().get_channel_mask(), 1u);
        // The example's lighting has no occlusion of its own: only a channel can ask for the controls.
        editor.show_channels(1, 1);
        ASSERT_FALSE(lighting->get_occlusion_quality().is_enabled());
        editor.show_channels(1, 1 | occlusion);
        EXPECT_EQ(editor.get_preview().get_channel_mask(), 1u);
        EXPECT_TRUE(lighting->get_occlusion_quality().is_enabled());
        editor.show_channels(1, 1);
        EXPECT_FALSE(lighting->get_occlusion_quality().is_enabled());
    });
}

// A connection that the first instance refuses (a component fed by itself) changes nothing and answers false; the
// preview, stopped for the attempt, renders again.
TEST_F(FilterEditorPreviewTest, ARefusedConnectionAnswersFalseAndThePreviewRendersAgain)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        const auto rendering = [&] { return preview.is_enabled() && !preview.is_rendering_complete(); };
        EXPECT_FALSE(editor.connect_in_instances(L"noise", L"Noise", L"noise", nullptr));
        const PVNLib::ConnectionPoint* input =
            editor.get_workspace().get_component_manager()->get_connection_point(L"noise", L"Noise");
        ASSERT_NE(input, nullptr);
        ASSERT_NE(input->get_connected_component(), nullptr);
        EXPECT_EQ(input->get_connected_component()->get_name(), L"colour");
        EXPECT_TRUE(rendering());
        ASSERT_TRUE(preview_rendered(editor));
    });
}

// A loop's body input is shown with the loop's warnings: a connection that cuts the Accumulated slave off the
// body brings the missing-slave warning onto the loop's row, and connecting it again takes the warning away.
TEST_F(FilterEditorPreviewTest, CuttingTheAccumulatedSlaveOffTheBodyShowsTheWarningOnTheLoopsRow)
{
    in_example("filters/engine/classes/Loop.pvxml", [&](FilterEditorForm& editor) {
        const auto warned = [&] {
            auto& box = dynamic_cast<Controls::ComponentInfo&>(editor.get_workspace().find_item_info(L"loop"));
            for (const auto& row : box.get_connection_point_infos())
                if (row->get_connection_point().get_name() == L"Accumulator")
                    return row->find_info_area(L"Missing Required Slave") != 0;
            ADD_FAILURE() << "the loop's box has no Accumulator row";
            return false;
        };
        const PVNLib::ConnectionPoint* body =
            editor.get_workspace().get_component_manager()->get_connection_point(L"loop", L"Accumulator");
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->is_accumulator());
        EXPECT_FALSE(warned());
        ASSERT_TRUE(editor.connect_in_instances(L"acc", L"SourceA", L"", nullptr));
        EXPECT_TRUE(warned());
        ASSERT_TRUE(editor.connect_in_instances(L"acc", L"SourceA", L"accumulated", nullptr));
        EXPECT_FALSE(warned());
    });
}

// Rendering suspended twice is allowed again only at the second release, which restarts nothing: the caller
// restarts what it changed, and under the update lock that restart waits for the lock's release. A third release
// is refused.
TEST_F(FilterEditorPreviewTest, TheLastReleaseOfASuspensionAllowsRenderingAndTheCallerRestarts)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        const auto rendering = [&] { return preview.is_enabled() && !preview.is_rendering_complete(); };
        editor.allow_rendering(false);
        editor.allow_rendering(false);
        EXPECT_FALSE(preview.is_enabled());
        editor.allow_rendering(true);
        EXPECT_FALSE(preview.is_enabled()) << "one suspension is still held";
        editor.allow_rendering(true);
        EXPECT_TRUE(preview.is_enabled()) << "at the last release";
        EXPECT_FALSE(rendering()) << "the release restarts nothing";
        EXPECT_TRUE(storage(editor).is_queue_empty());
        editor.resume_rendering();
        EXPECT_TRUE(rendering()) << "the caller's restart";
        ASSERT_TRUE(preview_rendered(editor));

        editor.set_update_lock(true);
        editor.allow_rendering(false);
        editor.allow_rendering(true);
        editor.resume_rendering();
        EXPECT_FALSE(rendering()) << "while the update lock is held";
        editor.set_update_lock(false);
        EXPECT_TRUE(rendering()) << "at the update lock's release";
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_TRUE(storage(editor).is_queue_empty());
        try
        {
            editor.allow_rendering(true);
            ADD_FAILURE() << "a release without a suspension";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), L"Allow rendering reference counter is underflow.");
        }
    });
}

// A preset whose images are all at hand completes during its application: the preview renders it all the same.
TEST_F(FilterEditorPreviewTest, APresetAppliedWithItsImagesAtHandRendersThePreviewAgain)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        const PVN::MessageLog& log = editor.get_message_log();
        const auto completions = [&] {
            int count = 0;
            for (std::int32_t index = 0; index < log.get_count(); ++index)
                if (log.get_text(index).rfind(L"Rendering successfully completed", 0) == 0)
                    ++count;
            return count;
        };
        const int before = completions();
        PVNLib::Preset current;
        editor.get_preview_manager()->store_to_preset(current);
        PVNLib::Preset preset(current);
        preset.get_settings().m_variation = current.get_settings().m_variation + 1;
        PVN::ApplyPresetAction action(&editor, current, PVN::RandomizePreset(), preset);
        action.redo();
        EXPECT_TRUE(run_until([&] { return editor.get_form().is_enabled() && completions() > before; }, 60));
    });
}

// A preset applied from the Presets tab starts the randomizer anew from the preset's values; undone, the
// randomizer's entry of before is its current one again (its size, variation and controls; the lighting is the
// one the filter shows), so that Back and Next go on from the values shown.
TEST_F(FilterEditorPreviewTest, AnUndonePresetBringsBackTheRandomizersEntry)
{
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVN::RandomizePanel& randomizer = editor.get_filter_controls().get_randomize_control();
        for (int variant = 0; variant < 2; ++variant)
        {
            ASSERT_TRUE(randomizer.get_next_button().is_enabled());
            Controls::ControlNotificationEventArgs click(&randomizer.get_next_button());
            randomizer.get_next_button().click_event.raise(click);
        }
        ASSERT_EQ(randomizer.get_history().size(), 3u);
        const PVNLib::PresetState entry = randomizer.get_history().get_current();
        ASSERT_NE(entry, randomizer.get_history().get_entry(0));

        // The randomize panel's states are those of the preview's copy.
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        const auto shown = [&] {
            PVNLib::PresetState state;
            state.capture(preview);
            return state;
        };
        PVNLib::Preset before;
        preview.store_to_preset(before);
        PVN::ApplyPresetAction action(&editor, before, PVN::to_randomize_preset(entry, preview.get_component_manager()),
                                      editor.get_filter_info()->get_default_preset());
        action.redo();
        ASSERT_TRUE(preview_rendered(editor));
        EXPECT_EQ(randomizer.get_history().size(), 1u);
        EXPECT_EQ(randomizer.get_history().get_current(), shown()) << "the preset's values start the randomizer";
        EXPECT_NE(randomizer.get_history().get_current(), entry);
        action.undo();
        ASSERT_TRUE(preview_rendered(editor));
        PVNLib::PresetState current = randomizer.get_history().get_current();
        current.lighting = entry.lighting;
        EXPECT_EQ(current, entry) << "the entry of before is the current one";
    });
}

// Save Image As while the preview renders: the wait shows the preview's progress in its bar; the dialog proposes
// "Untitled" in the default format.
TEST_F(FilterEditorPreviewTest, TheWaitOfASaveFollowsThePreviewsProgress)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    ParvaneApplicationTest::ScriptedAlerts alerts;
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        // 65 samples on every pixel: a render slow enough to be waited for.
        editor.set_supersampling(8, true, false);
        ASSERT_FALSE(editor.get_preview_manager()->is_rendering_complete());
        std::wstring proposed;
        answer_save_panel(folder, "waited", &proposed);
        std::set<std::int32_t> positions;
        std::int32_t end = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                if (auto* bar = ParvaneApplicationTest::find_control<Controls::ProgressBar>(*running))
                {
                    std::int32_t start = 0;
                    bar->get_range(start, end);
                    positions.insert(bar->get_position());
                }
        });
        watch.start(5);
        editor.images().save_result_image();
        watch.stop();
        EXPECT_EQ(proposed, L"Untitled.pfm");
        ASSERT_TRUE(run_until(
            [&] { return editor.get_form().is_enabled() && std::filesystem::exists(folder / "waited.pfm"); }));
        // The bar moved on from where it started, and never beyond its end.
        ASSERT_FALSE(positions.empty());
        EXPECT_GT(*positions.rbegin(), *positions.begin());
        EXPECT_LE(*positions.rbegin(), end);
    });
    EXPECT_TRUE(alerts.messages().empty());
}

// A save from a reduced preview renders at full size; cancelling its "Rendering..." wait writes nothing and brings
// the reduced preview back.
TEST_F(FilterEditorPreviewTest, CancellingTheWaitOfASaveFromAReducedPreviewReducesThePreviewAgain)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    ParvaneApplicationTest::ScriptedAlerts alerts;
    in_example("filters/noises/Cells.pvxml", [&](FilterEditorForm& editor) {
        ASSERT_TRUE(preview_rendered(editor));
        PVNLib::DataExchange& exchange = *PVN::DocumentServices::get().get_data_exchange();
        exchange.set_proxy_sampling_rate(2);
        exchange.set_proxy_mode(true);
        std::int32_t reduced_width = 0;
        std::int32_t reduced_height = 0;
        exchange.get_working_image_size(reduced_width, reduced_height);
        // 65 samples on every pixel: a render slow enough to be waited for.
        editor.set_supersampling(8, true, false);
        answer_save_panel(folder, "cancelled", nullptr);
        bool full_size_while_waiting = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
            if (running == nullptr || running == &editor.get_form())
                return;
            if (auto* cancel = ParvaneApplicationTest::find_control<Controls::PushButton>(*running, L"Cancel"))
            {
                full_size_while_waiting = !exchange.is_proxy_mode();
                ParvaneApplicationTest::click_native(*cancel);
            }
        });
        watch.start(5);
        editor.images().save_result_image();
        watch.stop();
        EXPECT_TRUE(full_size_while_waiting);
        EXPECT_TRUE(exchange.is_proxy_mode());
        EXPECT_EQ(editor.get_preview_manager()->get_settings(false).output_width, reduced_width);
        EXPECT_TRUE(editor.get_form().is_enabled());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 0);
    });
    EXPECT_TRUE(alerts.messages().empty());
}

// A picture saved from a project's artboard takes the artboard's gamma setting, not the option.
TEST_F(FilterEditorPreviewTest, ASavedPictureOfAnArtboardTakesTheArtboardsGamma)
{
    application->get_file_format_options().set_default_format(L"PFM");
    application->get_options().set_gamma_correction(true);
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    PVN::XProject project(PVN::DocumentServices::get(), ParvaneApplicationTest::wide(home.root() / "Project"));
    PVN::Artboard* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    ParvaneApplicationTest::ScriptedAlerts alerts;
    run_session(library_filter(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr, true,
                [&](FilterEditorForm& editor) {
                    ASSERT_TRUE(preview_rendered(editor));
                    document->set_artboard(artboard);
                    for (const bool enforced : {true, false})
                    {
                        PVN::ArtboardSettings settings = artboard->get_settings();
                        settings.EnforceConsistentGamma = enforced;
                        artboard->set_settings(settings);
                        const std::string name = enforced ? "corrected" : "as-is";
                        answer_save_panel(folder, name.c_str(), nullptr);
                        editor.images().save_result_image();
                        ASSERT_TRUE(run_until([&] {
                            return editor.get_form().is_enabled() && std::filesystem::exists(folder / (name + ".pfm"));
                        }));
                    }
                    document->set_artboard(nullptr);
                });
    project.release();
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string corrected = bytes(folder / "corrected.pfm");
    const std::string as_is = bytes(folder / "as-is.pfm");
    ASSERT_FALSE(corrected.empty());
    EXPECT_EQ(corrected.size(), as_is.size());
    EXPECT_NE(corrected, as_is);
    EXPECT_TRUE(alerts.messages().empty());
}

} // namespace
