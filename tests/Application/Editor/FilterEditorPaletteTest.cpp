// The editor's palette rows at work: a double click makes the row's class near the centre of the view from the
// form's generator, a row dropped on the workspace makes one at the drop point, script rows give the filter a
// class of its own, each as one undo step back to the saved filter; the open palette keeps the graph beside it.
#include "Application/Editor/FilterEditorForm.h"

// The graph's headers before Qt's, whose "slots" keyword they use as a name.
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "../Browser/BrowserWindowFixture.h"
#include "EditorSessionFixture.h"
#include "../DialogTestSupport.h"

#include "Application/Panels/EditorLayout.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_IO/MemoryStream.h"

#include "support/ControlEvents.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;
using Workspace = Controls::FilterEditor;

class FilterEditorPaletteTest : public EditorSessionTest
{
protected:
    void in_session(const std::function<void(FilterEditorForm&)>& body)
    {
        run_session(library_filter(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr, true, body);
    }
    // The filter as the editor would save it now, without the top level's view origin.
    static std::string saved(FilterEditorForm& editor) { return EditorSessionTest::saved(editor, true); }
    static std::set<std::wstring> names(FilterEditorForm& editor)
    {
        std::set<std::wstring> result;
        for (const auto& [name, component] : editor.get_workspace().get_component_manager()->get_components())
            result.insert(name);
        return result;
    }
    // The one component made since the names were taken.
    static PVNLib::FilterComponent* made_since(FilterEditorForm& editor, const std::set<std::wstring>& before)
    {
        PVNLib::FilterComponent* made = nullptr;
        for (const auto& [name, component] : editor.get_workspace().get_component_manager()->get_components())
            if (before.count(name) == 0)
            {
                EXPECT_EQ(made, nullptr) << "more than one component made";
                made = component;
            }
        return made;
    }
    static std::vector<std::wstring> selected(Workspace& workspace)
    {
        std::vector<std::wstring> result;
        for (const Workspace::SelectionEntry& entry : workspace.get_selection_state())
            if (entry.selected && entry.area == 0)
                if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item))
                    result.push_back(component->get_name());
        return result;
    }
    static QWidget& native(Controls::Control& control)
    {
        return *static_cast<QWidget*>(control.get_handle().get_view()->get_native_view());
    }
    static void double_click(Controls::Control& control, QPointF at, Qt::MouseButton button)
    {
        QWidget& widget = native(control);
        const QPointF global = widget.mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
        {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
            QMouseEvent event(type, at, global, button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &event);
        }
    }
};

TEST_F(FilterEditorPaletteTest, ADoubleClickMakesTheClassNearTheViewsCentreFromTheFormsGeneratorAsOneStep)
{
    in_session([this](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        Workspace& workspace = editor.get_workspace();
        struct Case
        {
            std::uint32_t seed;
            bool palette;
        };
        // With the palette open, the centre is that of the part of the view beside it.
        const std::vector<Case> cases = {{1, false}, {20261219, true}, {0xFFFFFFFFu, false}, {7, true}};
        for (const Case& one : cases)
        {
            editor.set_components_visible(one.palette);
            editor.seed_placement(one.seed);
            const Workspace::Point origin = workspace.get_origin();
            const double width =
                one.palette ? workspace.get_bounds().width() - editor.get_window_parts().palette->get_bounds().width()
                            : workspace.get_bounds().width();
            std::uint32_t state = one.seed;
            const PVN::EditorLayout::Point centre = PVN::EditorLayout::double_click_position(
                {origin.x.get_value(), origin.y.get_value()}, width, workspace.get_bounds().height(),
                static_cast<std::int32_t>(workspace.get_zoom_level()), state);
            const std::set<std::wstring> before = names(editor);
            editor.create_palette_component(L"Blend6");
            PVNLib::FilterComponent* made = made_since(editor, before);
            ASSERT_NE(made, nullptr) << "seed " << one.seed;
            const Workspace::Rect box = workspace.get_item_rectangle(*made);
            EXPECT_DOUBLE_EQ(double(box.left) + std::floor(double(box.right - box.left) / 2), centre.x) << one.seed;
            EXPECT_DOUBLE_EQ(double(box.top) + std::floor(double(box.bottom - box.top) / 2), centre.y) << one.seed;
            EXPECT_EQ(selected(workspace), std::vector<std::wstring>{made->get_name()});
            EXPECT_TRUE(editor.get_undo_list().can_undo());
            editor.get_undo_list().undo();
            EXPECT_EQ(names(editor), before);
            EXPECT_EQ(saved(editor), original) << "seed " << one.seed;
        }

        // The user's double click on the selected row; another button does nothing.
        editor.set_components_visible(true);
        editor.search_palette(L"Blend");
        Controls::ListBox& list = *editor.get_window_parts().palette_list;
        ASSERT_GT(list.get_item_count(), 0);
        const auto& entry = *static_cast<const PVN::ComponentPaletteEntry*>(list.model().get_item_data(0));
        const std::set<std::wstring> before = names(editor);
        double_click(list, {30, 20}, Qt::MiddleButton);
        EXPECT_EQ(names(editor), before);
        double_click(list, {30, 20}, Qt::LeftButton);
        PVNLib::FilterComponent* made = made_since(editor, before);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_class_info().get_class_name(), entry.class_name);
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);
    });
}

// Classes of different categories that share a caption are told apart by their category, so that no two rows of
// "All" or of a search read alike; each still answers a search for its caption.
TEST_F(FilterEditorPaletteTest, ClassesSharingACaptionAreToldApartByTheirCategory)
{
    in_session([&](FilterEditorForm& editor) {
        std::map<std::wstring, std::wstring> names;
        std::map<std::wstring, int> rows;
        for (const PVN::ComponentPaletteCategory& category : editor.get_palette_categories())
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
            {
                names[entry.class_name] = entry.display_name;
                ++rows[entry.display_name];
            }
        for (const auto& [name, count] : rows)
            EXPECT_EQ(count, 1) << Zelk::Strings::to_utf8(name);
        ASSERT_EQ(names.count(L"Blend6"), 1u);
        ASSERT_EQ(names.count(L"BlendCurve"), 1u);
        EXPECT_EQ(names[L"Blend6"], L"Blend (Processing)");
        EXPECT_EQ(names[L"BlendCurve"], L"Blend (Curve Ops)");
        editor.search_palette(L"blend");
        std::set<std::wstring> found;
        for (const PVN::ComponentPaletteEntry* entry : editor.get_palette_search_results())
            found.insert(entry->class_name);
        EXPECT_EQ(found.count(L"Blend6") + found.count(L"BlendCurve"), 2u);
    });
}

TEST_F(FilterEditorPaletteTest, AScriptRowGivesTheFilterAClassOfItsOwnListedInThePaletteAndUndoneInOneStep)
{
    std::wstring base;
    for (const auto& [name, functions] : PVNLib::get_custom_component_class_registry().get_entries())
        if (functions.get_class_domain != nullptr && functions.get_class_domain() == PVNLib::CLASS_DOMAIN_SCRIPT)
            base = name;
    ASSERT_FALSE(base.empty());
    in_session([&](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        PVNLib::TheComponentDispatcher& dispatcher =
            editor.get_workspace().get_component_manager()->get_component_dispatcher();
        const bool seamless = editor.get_preview_manager()->can_be_seamless();
        const std::set<std::wstring> before = names(editor);
        editor.create_palette_component(base);
        PVNLib::FilterComponent* made = made_since(editor, before);
        ASSERT_NE(made, nullptr);
        const std::wstring own = made->get_class_info().get_class_name();
        EXPECT_NE(own, base);
        EXPECT_TRUE(dispatcher.has_custom_class(own));
        EXPECT_TRUE(editor.get_undo_list().can_undo());
        // A script is not seamless by default: the notice tells so when the filter was.
        if (seamless && !editor.get_preview_manager()->can_be_seamless())
        {
            EXPECT_TRUE(editor.images().has_image_notice(L"NonSeamlessCustomComponentWarningMessageID"));
        }
        EXPECT_FALSE(editor.images().has_image_notice(L"NonSeamlessWarningMessageID"));

        // The palette lists the filter's own script class beside the class it came from; the group classes' bases,
        // which only grouping may use, never show.
        editor.fill_categories_list();
        bool listed = false;
        for (const PVN::ComponentPaletteCategory& category : editor.get_palette_categories())
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
            {
                listed = listed || (entry.class_name == own && category.name == L"Advanced");
                EXPECT_NE(entry.class_name, L"MapGroup");
                EXPECT_NE(entry.class_name, L"CurveGroup");
            }
        EXPECT_TRUE(listed);

        editor.get_undo_list().undo();
        EXPECT_FALSE(dispatcher.has_custom_class(own));
        EXPECT_EQ(names(editor), before);
        EXPECT_EQ(saved(editor), original);
    });
}

TEST_F(FilterEditorPaletteTest, ARowDroppedOnTheWorkspaceMakesItsClassAtTheDropPointAndOtherSourcesAreDeclined)
{
    in_session([this](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        Workspace& workspace = editor.get_workspace();
        editor.set_components_visible(true);
        editor.search_palette(L"Blend");
        Controls::ListBox& list = *editor.get_window_parts().palette_list;
        ASSERT_GT(list.get_item_count(), 0);
        const auto& entry = *static_cast<const PVN::ComponentPaletteEntry*>(list.model().get_item_data(0));
        const Zelk::NativePoint row{30, 20};

        // Only the component list's rows (and the workspace's own drags) are taken.
        EXPECT_EQ(Controls::Control::query_drag_over(&workspace, &list, {10, 10}, nullptr), 2);
        EXPECT_EQ(
            Controls::Control::query_drag_over(&workspace, editor.get_window_parts().palette_search, {10, 10}, nullptr),
            0);
        EXPECT_EQ(Controls::Control::query_drag_over(&list, &list, {10, 10}, nullptr), 1);
        EXPECT_EQ(Controls::Control::query_drag_over(&list, &workspace, {10, 10}, nullptr), 0);

        // Empty space: the box's corner at the drop point (mirrored views count from the right edge).
        const Workspace::Point origin = workspace.get_origin();
        const double scale = double(1u << workspace.get_zoom_level());
        std::set<std::wstring> before = names(editor);
        Controls::Control::perform_drop(&workspace, &list, {40, 30}, row, nullptr);
        PVNLib::FilterComponent* made = made_since(editor, before);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_class_info().get_class_name(), entry.class_name);
        const Workspace::Rect box = workspace.get_item_rectangle(*made);
        if (workspace.is_left_to_right())
            EXPECT_DOUBLE_EQ(double(box.right),
                             double(origin.x) + std::trunc(workspace.get_client_width()) * scale - 40 * scale);
        else
            EXPECT_DOUBLE_EQ(double(box.left), double(origin.x) + 40 * scale);
        EXPECT_DOUBLE_EQ(double(box.top), double(origin.y) + 30 * scale);
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);

        // A drag that started below the rows has no class to make.
        before = names(editor);
        EXPECT_THROW(Controls::Control::perform_drop(&workspace, &list, {40, 30}, {30, 5000}, nullptr),
                     Zelk::StateError);
        EXPECT_EQ(names(editor), before);
        EXPECT_EQ(saved(editor), original);
    });
}

TEST_F(FilterEditorPaletteTest, TheOpenedEditorShowsItsGraphFittedInTheView)
{
    // A filter without a stored view opens fitted: at the size the workspace has, not the size it had before it
    // first showed.
    in_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        const Workspace::Rect bounds = workspace.get_items_screen_bounds(workspace.make_view_transform());
        const Controls::ControlRect client = workspace.get_bounds();
        // The window may be made smaller after it shows (a small display): the graph stays whole in sight.
        EXPECT_LT(workspace.get_zoom_level(), 4u);
        EXPECT_GE(double(bounds.left), 0);
        EXPECT_GE(double(bounds.top), 0);
        EXPECT_LE(double(bounds.right), client.width());
        EXPECT_LE(double(bounds.bottom), client.height());
    });
}

TEST_F(FilterEditorPaletteTest, TheOpenPaletteKeepsTheFittedGraphBesideIt)
{
    in_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        const double palette = editor.get_window_parts().palette->get_bounds().width();
        for (bool shown : {true, false})
        {
            editor.set_components_visible(shown);
            workspace.fit_view();
            const Workspace::Rect bounds = workspace.get_items_screen_bounds(workspace.make_view_transform());
            const double free_width = workspace.get_client_width() - (shown ? palette : 0);
            EXPECT_LE(double(bounds.right), free_width) << "palette shown " << shown;
            EXPECT_GE(double(bounds.left), 0) << "palette shown " << shown;
            // Centred in the free part.
            EXPECT_NEAR((double(bounds.left) + double(bounds.right)) / 2, free_width / 2, 1)
                << "palette shown " << shown;
        }
    });
}

TEST_F(FilterEditorPaletteTest, APaletteRowDraggedOverAPlaceThatTakesNoDropShowsTheDeclinedCursorAndMakesNothing)
{
    // The cursors as the program makes them with its main window.
    application->load_drag_cursors();
    in_session([this](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        editor.set_components_visible(true);
        Controls::ListBox& list = *editor.get_window_parts().palette_list;
        ASSERT_GT(list.get_item_count(), 0);
        EXPECT_EQ(editor.get_form().get_declined_cursor(), application->get_declined_drag_cursor());
        // The search field above the rows takes no drop.
        Controls::Control& search = *editor.get_window_parts().palette_search;
        const Zelk::NativePoint over = list.screen_to_client(search.client_to_screen({5, 5}));
        const std::set<std::wstring> before = names(editor);
        EXPECT_NO_THROW({
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 30, 20, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, 30, 40, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, over.x, over.y, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, over.x, over.y, ParvaneTest::LEFT);
        });
        EXPECT_EQ(names(editor), before);
        EXPECT_EQ(saved(editor), original);
    });
}

// Every class of the palette, made on the workspace, takes a wire into each of its inputs from a component of the
// filter that the input accepts, and feeds an input of the filter that accepts it: each wire is one undo step that
// connects exactly that input, and its undo gives back the saved filter.
TEST_F(FilterEditorPaletteTest, EveryPaletteClassIsWiredInAndOutByADraggedWire)
{
    in_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        const std::string original = saved(editor);
        // The filter's own components that the workspace shows, which the wires come from and go to.
        std::vector<std::wstring> present;
        for (const auto& [name, component] : master.get_components())
            if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
                renderable != nullptr && !renderable->is_service_component() && component->get_group_name().empty())
                present.push_back(name);
        const auto wire = [&](PVNLib::RenderableComponent& source, PVNLib::ConnectionPoint& input,
                              const std::string& what) {
            const std::int64_t steps = editor.get_undo_list().get_position();
            Workspace::ComponentConnectDisconnectEventArgs connect(&workspace, &source, nullptr, &input);
            workspace.m_on_component_connect_disconnect.raise(connect);
            EXPECT_TRUE(input.is_connected() && input.get_connected_component() == &source) << what;
            EXPECT_EQ(editor.get_undo_list().get_position(), steps + 1) << what;
            editor.get_undo_list().undo();
        };
        int wired = 0;
        for (const PVN::ComponentPaletteCategory& category : editor.get_palette_categories())
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
            {
                if (PVNLib::TheComponentDispatcher::is_custom_base_class(entry.class_name))
                    continue;
                const std::set<std::wstring> before = names(editor);
                editor.create_palette_component(entry.class_name);
                // A class may bring slaves of its own: the component of the row's class is the one wired.
                PVNLib::RenderableComponent* made = nullptr;
                for (const auto& [name, component] : master.get_components())
                    if (before.count(name) == 0 && component->get_class_info().get_class_name() == entry.class_name)
                        made = dynamic_cast<PVNLib::RenderableComponent*>(component);
                if (made == nullptr)
                {
                    editor.get_undo_list().undo();
                    continue;
                }
                const std::string label = Zelk::Strings::to_utf8(entry.class_name);
                SCOPED_TRACE(label);
                for (PVNLib::ConnectionPoint* input : made->get_interface())
                {
                    if (!input->is_visible() || input->is_connected())
                        continue;
                    for (const std::wstring& name : present)
                        if (PVNLib::RenderableComponent* source = master.get_renderable_component(name);
                            source != nullptr && input->check_connection(source) == 0)
                        {
                            wire(*source, *input, label + " <- " + Zelk::Strings::to_utf8(name));
                            ++wired;
                            break;
                        }
                }
                bool fed = false;
                for (const std::wstring& name : present)
                    if (auto* target = master.get_renderable_component(name); target != nullptr && !fed)
                        for (PVNLib::ConnectionPoint* input : target->get_interface())
                            if (input->is_visible() && !input->is_connected() && input->check_connection(made) == 0)
                            {
                                wire(*made, *input, label + " -> " + Zelk::Strings::to_utf8(name));
                                fed = true;
                                ++wired;
                                break;
                            }
                const std::wstring made_name = made->get_name();
                editor.get_undo_list().undo();
                EXPECT_FALSE(master.has_component(made_name)) << label;
            }
        EXPECT_GT(wired, 50);
        EXPECT_EQ(saved(editor), original);
    });
}

} // namespace
