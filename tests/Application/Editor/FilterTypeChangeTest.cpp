// A change of the filter's type in the editor, as a user makes it in the Result's settings: the Result's box on
// the canvas shows the inputs of the new type, a component dropped on one of them feeds it, the filter saves,
// and the undo list takes every change back; the main window renders as before once the editor is left
// without saving.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/LightingSettingsPanel.h"
// Before the fixtures, which bring in Qt's keywords.
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/Map.h"

#include "EditorSessionFixture.h"

#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/EditorEditing.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/FilterEditorWindowLauncher.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::FilterEditorForm;

// Every type to every other: 0 → 1 → 2 → 0 → 2 → 1 → 0 takes each of the six changes once.
const std::vector<std::uint32_t> TYPE_TOUR{1, 2, 0, 2, 1, 0};

// The input each type takes a noise on: a required one where the type has it.
const wchar_t* fed_input(std::uint32_t type)
{
    return type == 0 ? L"Source" : type == 1 ? L"Height" : L"PBRHeight";
}

class FilterTypeChangeTest : public EditorSessionTest
{
protected:
    PVNLib::FilterInfo* example_filter(const std::string& path)
    {
        std::ifstream file(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/" + path, std::ios::binary);
        return save_user_filter(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()),
                                L"Example");
    }

    static PVNLib::RootComponent& root_of(FilterEditorForm& editor)
    {
        return dynamic_cast<PVNLib::RootComponent&>(editor.get_workspace().get_component_manager()->get_root_map());
    }

    // Chooses the type in the Filter Type list of the Result's settings, as a user does (the list shows the
    // types first, third, second).
    static void choose_type(FilterEditorForm& editor, std::uint32_t type)
    {
        PVN::ComponentSettings& panel = editor.get_component_settings();
        panel.show_filter_item(&root_of(editor), false, 0);
        for (const auto& row : panel.get_rows())
            if (row->m_property.get_name() == L"FilterType")
                if (auto* list = dynamic_cast<Controls::ComboBox*>(row->m_editor))
                {
                    list->set_selected_index(type == 1 ? 2 : type == 2 ? 1 : 0);
                    return;
                }
        ADD_FAILURE() << "no Filter Type list";
    }

    // The names of the inputs the Result's box shows, and of those the Result shows.
    static std::set<std::wstring> box_rows(FilterEditorForm& editor)
    {
        std::set<std::wstring> names;
        auto& box = dynamic_cast<Controls::ComponentInfo&>(editor.get_workspace().find_item_info(L"result"));
        for (const auto& row : box.get_connection_point_infos())
            names.insert(row->get_connection_point().get_name());
        return names;
    }
    static std::set<std::wstring> shown_inputs(FilterEditorForm& editor)
    {
        std::set<std::wstring> names;
        for (PVNLib::ConnectionPoint* point : root_of(editor).get_interface())
            if (PVNLib::ComponentInterface::is_visible_point(point))
                names.insert(point->get_name());
        return names;
    }

    // A Perlin noise dropped from the palette on the Result's row of the input; the name of what feeds it then.
    static std::wstring drop_noise_on(FilterEditorForm& editor, const wchar_t* input)
    {
        Controls::FilterEditor& workspace = editor.get_workspace();
        const Controls::ConnectionPointInfo& row = workspace.find_connection_point_info(L"result", input);
        const Controls::FilterEditor::Rect target = row.get_target_rect(workspace.make_view_transform());
        editor.editing().create_component(L"PerlinNoise2", {(double(target.left) + double(target.right)) / 2,
                                                            (double(target.top) + double(target.bottom)) / 2});
        PVNLib::ConnectionPoint* point = root_of(editor).get_interface().find_connection_point(input);
        PVNLib::RenderableComponent* source = point != nullptr ? point->get_connected_component() : nullptr;
        return source != nullptr && !source->is_service_component() ? source->get_class_info().get_class_name()
                                                                    : std::wstring();
    }
};

// Each change of the tour rebuilds the Result's box for the new type's inputs; a noise dropped on the type's
// input feeds it; the filter then saves and reads back with that type and wire. Undoing every step gives the
// box, the wiring and the bytes the filter was opened with.
TEST_F(FilterTypeChangeTest, EveryTypeChangeShowsTheNewInputsWiresSavesAndUndoesBack)
{
    run_session(example_filter("ImagePassThrough.pvxml"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    const std::string opened = saved(editor, true);
                    const std::set<std::wstring> rows_opened = box_rows(editor);
                    ASSERT_EQ(root_of(editor).get_filter_type(), 0);
                    ASSERT_EQ(rows_opened, shown_inputs(editor));
                    for (const std::uint32_t type : TYPE_TOUR)
                    {
                        choose_type(editor, type);
                        ASSERT_EQ(root_of(editor).get_filter_type(), static_cast<std::int32_t>(type));
                        EXPECT_EQ(box_rows(editor), shown_inputs(editor)) << type;
                        EXPECT_EQ(drop_noise_on(editor, fed_input(type)), L"PerlinNoise2") << type;
                        std::string bytes;
                        EXPECT_NO_THROW(bytes = saved(editor, true)) << type;
                        // The saved filter reads back, with the noise in it.
                        Zelk::IO::MemoryStream stream;
                        stream.write(bytes.size(), bytes.data());
                        stream.seek(0, Zelk::IO::Stream::seek_from_start);
                        std::unique_ptr<PVNLib::FilterInfo> read;
                        EXPECT_NO_THROW(read = PVNLib::FilterInfo::read_from_stream(stream)) << type;
                        stream.release();
                        EXPECT_NE(read, nullptr) << type;
                        EXPECT_NE(bytes.find("PerlinNoise2"), std::string::npos) << type;
                        // The preview renders the same type.
                        EXPECT_EQ(dynamic_cast<PVNLib::RootComponent&>(
                                      editor.get_preview_manager()->get_component_manager().get_root_map())
                                      .get_filter_type(),
                                  static_cast<std::int32_t>(type));
                    }
                    while (editor.get_undo_list().can_undo())
                        editor.get_undo_list().undo();
                    EXPECT_EQ(root_of(editor).get_filter_type(), 0);
                    EXPECT_EQ(box_rows(editor), rows_opened);
                    EXPECT_EQ(saved(editor, true), opened);
                    // Redoing all of it brings the last type back with its box.
                    while (editor.get_undo_list().can_redo())
                        editor.get_undo_list().redo();
                    EXPECT_EQ(box_rows(editor), shown_inputs(editor));
                });
}

// An opened filter's lighting panel takes the surface type of its Result once the presets' images have loaded:
// PBR lighting for a PBR surface, classic lighting for a classic one.
TEST_F(FilterTypeChangeTest, AnOpenedSurfacesLightingPanelTakesItsType)
{
    const struct
    {
        const char* filter;
        std::int32_t mode;
    } cases[] = {{"surfaces/PBRBricks.pvxml", 1}, {"surfaces/LegacyMarble.pvxml", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.filter);
        bool checked = false;
        run_session(example_filter(c.filter), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                    [&](FilterEditorForm& editor) {
                        ASSERT_NE(editor.get_lighting_panel(), nullptr);
                        EXPECT_EQ(editor.get_lighting_panel()->get_filter_type(), c.mode);
                        checked = true;
                    });
        EXPECT_TRUE(checked);
    }
}

// The Lighting tab shows for the two lit types with the panel in their mode (classic lighting for the surface, PBR
// for the PBR surface) and hides for the plain filter; a Lighting tab that was selected as it hid is selected again
// when it comes back, also through undo and redo.
TEST_F(FilterTypeChangeTest, TheLightingTabFollowsTheTypeAndComesBackSelected)
{
    run_session(example_filter("ImagePassThrough.pvxml"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    Controls::TabHeader& tabs = *editor.get_window_parts().side_tabs;
                    Controls::Panel* page = editor.get_window_parts().lighting_page;
                    const auto shown = [&] {
                        for (const Controls::TabHeader::Tab& tab : tabs.get_tabs())
                            if (tab.panel == page)
                                return tab.state != Controls::TAB_HIDDEN;
                        return false;
                    };
                    ASSERT_NE(editor.get_lighting_panel(), nullptr);
                    ASSERT_FALSE(shown());
                    choose_type(editor, 1);
                    EXPECT_TRUE(shown());
                    EXPECT_EQ(editor.get_lighting_panel()->get_filter_type(), 0);
                    EXPECT_NE(tabs.get_selected_panel(), page);
                    tabs.select_tab(page);
                    choose_type(editor, 0);
                    EXPECT_FALSE(shown());
                    EXPECT_NE(tabs.get_selected_panel(), page);
                    choose_type(editor, 2);
                    EXPECT_TRUE(shown());
                    EXPECT_EQ(tabs.get_selected_panel(), page);
                    EXPECT_EQ(editor.get_lighting_panel()->get_filter_type(), 1);
                    editor.get_undo_list().undo();
                    EXPECT_FALSE(shown());
                    editor.get_undo_list().undo();
                    EXPECT_TRUE(shown());
                    EXPECT_EQ(tabs.get_selected_panel(), page);
                    EXPECT_EQ(editor.get_lighting_panel()->get_filter_type(), 0);
                });
}

// The main window's choice of channels, per channels set, and the channels its document renders.
struct MainWindowChannels
{
    std::vector<std::uint64_t> sets;
    std::uint64_t rendered = 0;
    PVNLib::RenderingSettings::ChannelsSettings settings;

    explicit MainWindowChannels(PVN::Document& document)
        : rendered(document.get_export_channels()), settings(document.get_channels_settings())
    {
        for (const PVN::Document::ChannelSet& set : document.get_channel_sets())
            sets.insert(sets.end(), {set.mask, set.current, std::uint64_t(set.initialised)});
    }
    bool operator==(const MainWindowChannels& other) const
    {
        return sets == other.sets && rendered == other.rendered && settings == other.settings;
    }
};

// A plain filter chosen in the main window, the editor opened on it by New (which starts from nothing) and by
// Edit, its type changed to both lit types, and the editor left with "No" to the close question: the main window
// chooses the filter again with the channels it had, and renders it without a message.
TEST_F(FilterTypeChangeTest, AnEditorLeftWithoutSavingLeavesTheMainWindowsChannelsAsTheyWere)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* factory = gradients->get_filters().front();
    select_in_list(factory);
    ASSERT_EQ(window->get_current_item(), factory);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    take_messages();
    const MainWindowChannels before(*window->get_active_document());

    for (const bool create : {true, false})
    {
        bool changed = false;
        PVN::FilterEditorLauncher::install([&](Controls::Control* parent, PVN::ServicesHost& services,
                                               PVN::DocumentServices& documents, PVNLib::FilterInfo*& filter,
                                               std::int32_t mode, PVNLib::FilterCategory* category, bool&) {
            FilterEditorForm editor(parent, services, documents, *PVN::LocalApplication::find_resources());
            ParvaneApplicationTest::later({[&] {
                for (const std::uint32_t type : {2u, 1u})
                    choose_type(editor, type);
                changed = root_of(editor).get_filter_type() == 1 && editor.get_undo_list().get_count() == 2;
                PVNCommon::set_message_box_presenter(
                    std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
                editor.exit_editor();
            }});
            const bool saved = editor.edit_filter(filter, static_cast<FilterEditorForm::EditMode>(mode), category);
            editor.release();
            return saved;
        });
        if (create)
            window->on_new_filter();
        else
            window->on_edit_filter();
        PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
        EXPECT_TRUE(changed) << create;
        ASSERT_EQ(window->get_current_item(), factory) << create;
        ASSERT_EQ(window->get_active_document()->get_filter(), factory) << create;
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false)) << create;
        // Only the editor's close question was shown; no render of the main window told of a failure.
        std::vector<std::wstring> messages = take_messages();
        std::erase(messages, std::wstring(L"The filter has been modified. Save changes?"));
        EXPECT_EQ(messages, std::vector<std::wstring>{}) << create;
        EXPECT_TRUE(MainWindowChannels(*window->get_active_document()) == before) << create;
    }
}

// A filter saved while the editor shows another channel than the final image keeps that channel: its default
// preset names it, and the filter opens on it again.
TEST_F(FilterTypeChangeTest, AFilterSavedWhileShowingAChannelReopensOnIt)
{
    PVNLib::FilterInfo* filter = example_filter("LitSurface.pvxml");
    ASSERT_NE(filter, nullptr);
    using Info = PVNLib::ExportRenderingInfo;
    std::uint64_t shown = 0;
    run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true, [&](FilterEditorForm& editor) {
        ASSERT_EQ(root_of(editor).get_filter_type(), 2);
        const std::uint64_t opened = editor.current_channels().shown;
        // The Height channel of the render channel items, which list the channels the preview offers.
        Info::ChannelList offered;
        editor.get_preview_manager()->get_export_channels(offered);
        for (const auto& [mask, info] : offered)
            if (info.DisplayName == L"Height")
                shown = mask;
        ASSERT_NE(shown, 0u);
        ASSERT_NE(shown, opened);
        editor.select_render_channels(PVN::RENDER_CHANNEL_FIRST +
                                      static_cast<std::uint32_t>(Info::ExportChannelInfo::get_channel_index(shown)));
        ASSERT_EQ(editor.current_channels().shown, shown);
        EXPECT_TRUE(editor.request_save(true));
    });
    EXPECT_EQ(Info::ExportChannelInfo::get_channel_mask(
                  static_cast<std::int32_t>(filter->get_default_preset().get_settings().m_map_type)),
              shown);
    run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) { EXPECT_EQ(editor.current_channels().shown, shown); });
}


// The constants a type change carries between the legacy and the PBR inputs overwrite those the new type's inputs
// held: undoing every change of a lit filter's type gives the bytes it was opened with, redoing them the changed
// ones, twice over.
TEST_F(FilterTypeChangeTest, ALitSurfaceKeepsItsInputsValuesThroughTheTypeChangesAndUndoesBack)
{
    run_session(example_filter("LitSurface.pvxml"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    const std::string opened = saved(editor, true);
                    for (const std::uint32_t type : {0u, 1u, 2u, 1u, 0u, 2u})
                        choose_type(editor, type);
                    const std::string changed = saved(editor, true);
                    for (int round = 0; round < 2; ++round)
                    {
                        while (editor.get_undo_list().can_undo())
                            editor.get_undo_list().undo();
                        EXPECT_EQ(saved(editor, true), opened) << round;
                        while (editor.get_undo_list().can_redo())
                            editor.get_undo_list().redo();
                        EXPECT_EQ(saved(editor, true), changed) << round;
                    }
                });
}


// A PBR surface whose height is not the lighting's: a change to either other type carries the lighting's height
// in when it is taken back, and the undo still gives the surface its own height.
TEST_F(FilterTypeChangeTest, UndoingAChangeFromAPBRSurfaceGivesItsSurfaceHeightBack)
{
    run_session(example_filter("surfaces/PBRBricks.pvxml"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    ASSERT_EQ(root_of(editor).get_filter_type(), 2);
                    // The lighting's height moved as a randomized state moves it, one step of the undo list.
                    PVNLib::PresetState drawn;
                    drawn.capture(*editor.get_preview_manager());
                    drawn.lighting.m_height_scale += 0.25;
                    editor.apply_randomize_preset(drawn);
                    const std::string before = saved(editor, true);
                    for (const std::uint32_t type : {0u, 1u})
                    {
                        SCOPED_TRACE(type);
                        choose_type(editor, type);
                        editor.get_undo_list().undo();
                        EXPECT_EQ(root_of(editor).get_filter_type(), 2);
                        EXPECT_EQ(saved(editor, true), before);
                    }
                });
}

// A colour row's picker opened before the rows a type change asks for are built keeps its row while it runs (the
// picker writes its colour into that row's control); the rows of the new type come once it ends.
TEST_F(FilterTypeChangeTest, APickerOpenedRightAfterATypeChangeKeepsItsRowUntilItEnds)
{
    run_session(example_filter("ImagePassThrough.pvxml"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    PVN::ComponentSettings& panel = editor.get_component_settings();
                    const auto colour_row = [&](const wchar_t* name) -> Controls::ColorControl* {
                        for (const auto& row : panel.get_rows())
                            if (row->m_property.get_name() == name)
                                return dynamic_cast<Controls::ColorControl*>(row->m_editor);
                        return nullptr;
                    };
                    choose_type(editor, 1);
                    ASSERT_TRUE(run_until([&] { return colour_row(L"SurfaceColor") != nullptr; }));
                    // The rows of the PBR surface are asked for; the click on the legacy colour comes first.
                    choose_type(editor, 2);
                    Controls::ColorControl* colour = colour_row(L"SurfaceColor");
                    ASSERT_NE(colour, nullptr);
                    bool kept = false;
                    bool ran = false;
                    ParvaneApplicationTest::later({[&] {
                        Controls::Form* picker = Controls::Form::get_running_form(application->get_environment());
                        ASSERT_NE(picker, nullptr);
                        ran = picker != &editor.get_form();
                        ParvaneTest::run_environment(application->get_environment(), 0.1, true);
                        kept = colour_row(L"SurfaceColor") == colour;
                        picker->set_modal_result(2);
                    }});
                    ParvaneTest::send_mouse(*colour, Zelk::EC_EVENT_MOUSE_DOWN, 5, 5, ParvaneTest::LEFT);
                    ParvaneTest::send_mouse(*colour, Zelk::EC_EVENT_MOUSE_UP, 5, 5, ParvaneTest::LEFT);
                    EXPECT_TRUE(ran);
                    EXPECT_TRUE(kept);
                    EXPECT_FALSE(editor.get_undo_list().is_locked());
                    EXPECT_TRUE(run_until([&] { return colour_row(L"PBRAlbedo") != nullptr; }));
                    EXPECT_EQ(colour_row(L"SurfaceColor"), nullptr);
                });
}


// A library filter opened with Edit this filter takes the tour too: after each change its box shows the new type's
// inputs, a noise dropped on one feeds it, the working copy saves as the user's own filter and saves again without
// a message, and undoing the last change after the saves shows its box and canvas again.
TEST_F(FilterTypeChangeTest, ALibraryFilterEditedTakesEveryTypeAndSavesAgainAndAgain)
{
    PVNLib::FilterInfo* library = library_filter();
    ASSERT_NE(library, nullptr);
    take_messages();
    run_session(library, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr, true, [&](FilterEditorForm& editor) {
        editor.get_filter_info()->set_localized_name(Zelk::LocalizedString(L"Own Typed Copy"));
        const auto first = static_cast<std::uint32_t>(root_of(editor).get_filter_type());
        bool as_new = true;
        for (const std::uint32_t step : TYPE_TOUR)
        {
            const std::uint32_t type = (first + step) % 3;
            choose_type(editor, type);
            ASSERT_EQ(root_of(editor).get_filter_type(), static_cast<std::int32_t>(type));
            EXPECT_EQ(box_rows(editor), shown_inputs(editor)) << type;
            EXPECT_EQ(drop_noise_on(editor, fed_input(type)), L"PerlinNoise2") << type;
            for (int save = 0; save < 2; ++save)
            {
                EXPECT_NO_THROW(editor.save_filter(as_new)) << type;
                as_new = false;
            }
            EXPECT_EQ(take_messages(), std::vector<std::wstring>{}) << type;
        }
        const std::size_t boxes = editor.get_workspace().get_item_infos().size();
        editor.get_undo_list().undo();
        EXPECT_EQ(box_rows(editor), shown_inputs(editor));
        EXPECT_LT(editor.get_workspace().get_item_infos().size(), boxes);
        EXPECT_GT(editor.get_workspace().get_item_infos().size(), 0u);
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{});
    });
    EXPECT_FALSE(library->is_user_filter());
    // The user's own copy, once, with the last type of the tour and its noise.
    int copies = 0;
    for (PVNLib::FilterInfo* found : my_filters()->get_filters())
        if (found->get_name() == L"Own Typed Copy")
            ++copies;
    EXPECT_EQ(copies, 1);
}

} // namespace
