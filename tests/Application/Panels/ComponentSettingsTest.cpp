// The component settings panel offscreen over example filters and a real component manager: a row per
// property with the control of its type, the panel's events reaching the form through the rows, the
// information areas, a UTF-8 script through a show and an edit, and refreshing in place.
#include "Application/Panels/ComponentInfoText.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Controls/Widgets/CurveControl.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/ScriptText.h"

#include "support/ExceptionMessage.h"
#include "support/FilterText.h"
#include "support/QtTestApplication.h"

#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include <QCoreApplication>
#include "Controls/MessageEvents.h"
#include "Controls/SystemColors.h"
#include "Controls/TimerWrapper.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/LocalizedPropertyEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScintillaEdit.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/ComponentInterface.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QWidget>

#include <array>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace
{

using ParvaneTest::message_of;

// Fixture that puts a real panel on a real form and feeds it filters parsed from example text. A
// test calls open() or open_text(), which builds a ComponentManager and hands it to the panel,
// then shows an item and inspects rows, title and buttons. The panel gets null for its last three
// constructor arguments, so these tests cover what it does without them.
class ComponentSettingsTest : public ::testing::Test
{
protected:
    // Runs before each test and leaves the panel with a parent control but no component manager. A
    // test that needs components has to call open() or open_text() first.
    void SetUp() override
    {
        // Qt requires its application object before the first widget exists, so this comes ahead
        // of the form and everything placed on it.
        ZelkQtTests::application();
        // The application object installs its own defaults; these tests lend one for their time only.
        if (!PVNLib::ComponentDefaults::has_instance())
        {
            // The instance is shared by the whole process, which is why it is installed only when
            // none is present. It is given a file name in the temporary directory, so the tests do
            // not point it at a user's own defaults.
            PVNLib::ComponentDefaults::install_instance(
                std::make_unique<PVNLib::ComponentDefaults>(Zelk::Strings::from_utf8(
                    (std::filesystem::temp_directory_path() / "parvane-panels-defaults.xml").string())));
            // Remembers that this fixture did the installing. TearDown removes the instance only
            // then, and one that was already there stays for whoever installed it.
            installed_defaults = true;
        }
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 400, 720});
        // Created with the form as its parent and kept as a plain pointer. The fixture does not
        // delete it, so the pointer is good only as long as the form lives.
        host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
        host->set_bounds({0, 0, 372, 700});
        host->set_visible(true);
        panel = std::make_unique<PVN::ComponentSettings>(form.get(), nullptr, nullptr, nullptr);
        // The panel needs a parent before it can show anything, and accepts one only once:
        // InformationAreas checks that a second call is refused and that a panel without a parent
        // throws on show.
        panel->set_parent_control(host);
    }
    // Takes things down from user to used: the panel refers to the manager and sits on the form,
    // and the manager was built on the dispatcher, so the panel goes first and the dispatcher
    // after the manager. Each of these objects gets release() before it is destroyed.
    void TearDown() override
    {
        panel->release();
        panel.reset();
        // A test that opened no filter has no manager, so the release is conditional.
        if (manager)
            manager->release();
        manager.reset();
        form->release();
        form.reset();
        dispatcher.release();
        if (installed_defaults)
            PVNLib::ComponentDefaults::remove_instance();
    }
    // Reads an example by its path below the filters directory and passes the bytes to
    // open_text(). Tests that edit the filter first use example_path() and open_text() themselves.
    void open(const std::string& relative) { open_text(ParvaneTests::read_bytes(example_path(relative))); }
    static std::string example_path(const std::string& relative)
    {
        return Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/" + relative;
    }
    // Replaces the current filter with the one in the text and can be called repeatedly in a test.
    // The old manager goes before the new tree is read, then the custom classes are loaded, and
    // only then is the new manager built and given to the panel.
    void open_text(const std::string& text)
    {
        if (manager)
        {
            // The panel may still show an item that belongs to the old manager. Showing nothing
            // makes it drop that item and its rows before the manager is released.
            panel->show_filter_item(nullptr, false, 0);
            manager->release();
            manager.reset();
            // The dispatcher lives through the whole test, so classes defined by the previous
            // filter are removed here. Otherwise they would still be registered when the next
            // filter loads its own.
            dispatcher.unload_custom_classes();
        }
        // Assigning destroys the previous tree, which the old manager was built from. That is why
        // this happens after the manager is gone. The member also keeps the new tree alive as long
        // as the new manager.
        root = ParvaneTests::read_filter_text(text);
        // Custom classes must be known before the manager is built, since the filter's components
        // can be instances of them. Both sections are optional: without CustomClasses nothing is
        // loaded, and a missing Groups section is passed on as null.
        if (root->has_item(L"CustomClasses"))
            dispatcher.load_custom_classes(root->get_item(L"CustomClasses"),
                                           root->has_item(L"Groups") ? &root->get_item(L"Groups") : nullptr);
        // The presets do not depend on the filter, so they are read on the first open and reused
        // by later ones in the same test. The manager receives a pointer to them, which the member
        // keeps valid.
        if (!curve_presets)
            curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(PARVANE_RESOURCES_DIR);
        manager = std::make_unique<PVNLib::ComponentManager>(dispatcher, &curve_presets->get_presets(), *root);
        panel->set_component_manager(manager.get());
    }

public:
    // Public because tests form the pointer &ComponentSettingsTest::on_event inside classes
    // derived from this one, and C++ does not allow that for a protected member named through the
    // base. The static_cast of this at those places gives the object and the member pointer the
    // same class.
    void on_event(const Controls::ControlNotificationEventArgs& args)
    {
        // A sender that is not a Control is stored as null instead of being dropped, so the number
        // of entries still equals the number of notifications.
        raised.push_back(dynamic_cast<Controls::Control*>(args.sender));
    }

protected:

    // Declared ahead of the form, which takes its address. Members are destroyed in reverse order,
    // so the environment outlives the form.
    Zelk::OS::Environment environment;
    std::unique_ptr<Controls::Form> form;
    Controls::Panel* host = nullptr;
    std::unique_ptr<PVN::ComponentSettings> panel;
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::Serialization::DataItem> root;
    std::unique_ptr<PVNLib::CurvePresetsCache> curve_presets;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    // Senders of the notifications received so far, in order. It is not emptied by open() or by
    // showing an item, so a test clears it before the step it wants to count.
    std::vector<Controls::Control*> raised;
    bool installed_defaults = false;
};

// The control a row of each property type carries.
bool has_control_of_its_type(const PVN::PropertyEditorRow& row)
{
    // May be null, as some rows carry no editor. A dynamic_cast of null gives null, so a missing
    // editor fails the cases that ask for a control and satisfies those that ask for none.
    const auto* editor = row.m_editor;
    switch (row.m_property.get_type())
    {
    case PVNLib::PROPERTY_BOOL:
        return dynamic_cast<const Controls::CheckBox*>(editor) != nullptr;
    case PVNLib::PROPERTY_UNSIGNED:
        // With an editor hint above 1 the check accepts whatever control the row has. With a hint
        // of 0 or 1 the editor must be a value control or a spin edit.
        return row.m_property.get_editor_hint() > 1 || dynamic_cast<const Controls::ValueControl*>(editor) != nullptr ||
               dynamic_cast<const Controls::SpinNumericEdit*>(editor) != nullptr;
    case PVNLib::PROPERTY_REAL:
    case PVNLib::PROPERTY_ANGLE:
        return dynamic_cast<const Controls::ValueControl*>(editor) != nullptr;
    case PVNLib::PROPERTY_VALUE:
        return dynamic_cast<const Controls::SpinNumericEdit*>(editor) != nullptr;
    case PVNLib::PROPERTY_COLOR:
    case PVNLib::PROPERTY_HDR_COLOR:
        return dynamic_cast<const Controls::ColorControl*>(editor) != nullptr;
    case PVNLib::PROPERTY_COLOR_MAP:
        return dynamic_cast<const Controls::ColorMapControl*>(editor) != nullptr;
    case PVNLib::PROPERTY_GRAYSCALE_MAP:
    {
        // Its numeric edit and track bar are laid out as those of the value rows.
        const auto* control = dynamic_cast<const Controls::GrayscaleMapControl*>(editor);
        // The layout queries below go through the control, so a wrong or missing one has to leave
        // here.
        if (control == nullptr)
            return false;
        double offset = 0, gap = 0, track_offset = 0, track_gap = 0;
        control->get_numeric_edit().get_layout_metrics(offset, gap);
        control->get_value_control().get_layout_metrics(track_offset, track_gap);
        // The metrics are compared exactly, which works because small whole numbers have exact
        // double values. The edit must report offset 129 and gap 6, the track bar offset 141 and
        // gap 0; a change to the layout of the value rows has to be made here as well.
        return offset == 129 && gap == 6 && track_offset == 141 && track_gap == 0;
    }
    case PVNLib::PROPERTY_LOCALIZED_STRING:
        return dynamic_cast<const Controls::LocalizedPropertyEdit*>(editor) != nullptr;
    case PVNLib::PROPERTY_LOCALIZED_TEXT:
        return dynamic_cast<const Controls::LocalizedEdit*>(editor) != nullptr;
    case PVNLib::PROPERTY_STRING_LIST:
        return dynamic_cast<const Controls::ComboBox*>(editor) != nullptr;
    case PVNLib::PROPERTY_BYTES:
        return dynamic_cast<const Controls::ScintillaEdit*>(editor) != nullptr;
    case PVNLib::PROPERTY_ADD_COMPONENT_ACTION:
        // This row has a button but no editor. The button sits in m_extra, so looking at m_editor
        // alone would take the row for an empty one.
        return editor == nullptr && dynamic_cast<const Controls::PushButton*>(row.m_extra) != nullptr;
    case PVNLib::PROPERTY_TEXT:
    case PVNLib::PROPERTY_OBJECT:
        return editor == nullptr;
    case PVNLib::PROPERTY_CURVE:
    {
        // The curve control holds the property's curve.
        const auto* control = dynamic_cast<const Controls::CurveControl*>(editor);
        // A row with no curve control yields a null curve here, so the result is false rather than
        // a call through a null pointer.
        const auto* curve =
            control != nullptr ? dynamic_cast<const PVN::CurveDefinitionValue*>(control->get_curve()) : nullptr;
        return curve != nullptr && curve->get_definition() == row.m_property.get_curve();
    }
    case PVNLib::PROPERTY_ITEM_REFERENCE:
        // A connected input shows a link in the editor place together with a frame in m_extra. The
        // marker types below have the frame too, but a label is enough for them.
        return dynamic_cast<const Controls::LinkLabel*>(editor) != nullptr && row.m_extra != nullptr;
    case PVNLib::PROPERTY_MARKER_15:
    case PVNLib::PROPERTY_MARKER_16:
    case PVNLib::PROPERTY_MARKER_17:
        return dynamic_cast<const Controls::Label*>(editor) != nullptr && row.m_extra != nullptr;
    case PVNLib::PROPERTY_COMMENT:
    case PVNLib::PROPERTY_FLAGGED_STRING:
        return dynamic_cast<const Controls::Label*>(editor) != nullptr;
    default:
        // Types without a case of their own pass. A property type added later is therefore not
        // checked until it gets a case here.
        return true;
    }
}

// Shows the components of the listed examples one after another and compares the rows with the
// property list the component itself reports. The expectations are derived from the components, so
// editing an example does not require new numbers here, as long as the set of examples still
// covers the types listed at the end.
TEST_F(ComponentSettingsTest, EveryComponentOfTheExamplesGetsARowPerPropertyWithItsControl)
{
    // Collects property types over all examples. Without it a type that no example contains any
    // more would go unnoticed, because the checks inside the loop would simply not run for it.
    std::set<std::uint32_t> types_seen;
    for (const char* example : {"maths/SineWaves.pvxml", "scripts/PerlinSine.pvxml", "blends/BlendMultiply.pvxml",
                                "engine/classes/ColorControl.pvxml", "engine/classes/SliderControl.pvxml",
                                "LitSurface.pvxml", "noises/Perlin.pvxml", "engine/classes/ColorMapControl.pvxml",
                                "engine/classes/GrayscaleMapControl.pvxml", "engine/classes/CurveControl.pvxml"})
    {
        SCOPED_TRACE(example);
        // A missing example is skipped instead of failing. The list of types at the end still
        // fails if the remaining examples no longer cover one of them.
        if (!std::filesystem::exists(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/" + example))
            continue;
        // Each example starts with a fresh panel, so rows and pages from the previous filter
        // cannot influence the result. The old one is released before the assignment destroys it.
        panel->release();
        panel = std::make_unique<PVN::ComponentSettings>(form.get(), nullptr, nullptr, nullptr);
        panel->set_parent_control(host);
        if (manager)
            manager->release();
        open(example);
        for (const auto& [name, item] : manager->get_components())
        {
            SCOPED_TRACE(Zelk::Strings::to_utf8(item->get_name()));
            // message_of() turns the outcome into text, with "<no exception>" for a call that
            // returns normally. A failure therefore prints the panel's message, and the traces
            // above name the example and the component.
            ASSERT_EQ(message_of([&] { panel->show_filter_item(item, false, 0); }), L"<no exception>");
            PVNLib::PropertiesList properties;
            item->get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
            std::size_t expected = 0;
            // Object properties get no row, so they are left out of the count. A component with
            // five properties of which one is an object is expected to have four rows.
            for (const auto& property : properties)
                expected += property.get_type() != PVNLib::PROPERTY_OBJECT ? 1 : 0;
            if (panel->is_showing_info())
            {
                // A component without anything to edit shows a fixed text in place of rows. The
                // row checks below would compare against nothing, so the loop moves on.
                EXPECT_EQ(panel->get_info_text()->get_text(), PVN::NO_COMPONENT_SETTINGS);
                continue;
            }
            ASSERT_EQ(panel->get_rows().size(), expected);
            std::uint32_t order = PVN::PropertyEditorRow::FOCUS_ORDER;
            for (const auto& row : panel->get_rows())
            {
                types_seen.insert(row->m_property.get_type());
                EXPECT_TRUE(has_control_of_its_type(*row)) << row->m_property.get_type();
                if (row->m_editor != nullptr)
                {
                    // find_row() leads from a control back to the row that owns it. It is checked
                    // for the editor here and for the caption below, since notifications arrive
                    // with a control as sender.
                    EXPECT_EQ(&panel->find_row(row->m_editor), row.get());
                    EXPECT_EQ(row->m_editor->is_enabled(), row->m_property.is_enabled());
                }
                // A list's pop-up button fills its place in the row with its bezel.
                if (dynamic_cast<const Controls::ComboBox*>(row->m_editor) != nullptr)
                {
                    // The expected rectangle spans the full editor column, from EDITOR_LEFT to
                    // EDITOR_RIGHT, and lies between 1 and 23 vertically within the row.
                    EXPECT_EQ(row->m_editor->get_bounds(),
                              (Controls::ControlRect{PVN::PropertyEditorRow::EDITOR_LEFT, 1,
                                                     PVN::PropertyEditorRow::EDITOR_RIGHT, 23}));
                }
                EXPECT_EQ(&panel->find_row(row->m_label), row.get());
                // Script rows, comments and notes have captions of their own.
                if (row->m_property.get_type() != PVNLib::PROPERTY_BYTES &&
                    row->m_property.get_type() != PVNLib::PROPERTY_COMMENT &&
                    row->m_property.get_type() != PVNLib::PROPERTY_FLAGGED_STRING)
                {
                    // A property without a display name gets the caption "Untitled", so the row is
                    // never left without a readable label.
                    EXPECT_EQ(row->m_label->get_text(), row->m_property.get_display_name().empty()
                                                            ? L"Untitled"
                                                            : row->m_property.get_display_name());
                }
                ++order;
            }
            // Rows are sorted by kind, keeping the item's order within a kind.
            for (std::size_t i = 1; i < panel->get_rows().size(); ++i)
                EXPECT_LE(panel->get_rows()[i - 1]->m_property.get_kind(), panel->get_rows()[i]->m_property.get_kind());
        }
    }
    // The examples cover the common editors.
    for (std::uint32_t type : {PVNLib::PROPERTY_BOOL, PVNLib::PROPERTY_UNSIGNED, PVNLib::PROPERTY_REAL,
                               PVNLib::PROPERTY_COLOR, PVNLib::PROPERTY_COLOR_MAP, PVNLib::PROPERTY_GRAYSCALE_MAP,
                               PVNLib::PROPERTY_STRING_LIST, PVNLib::PROPERTY_BYTES, PVNLib::PROPERTY_CURVE})
        EXPECT_TRUE(types_seen.count(type)) << type;
    // A control that belongs to no row makes find_row() throw instead of returning something.
    // rfind() with start position 0 can match only at the beginning of the string, so a result of
    // 0 means that the message starts with the text; this form of prefix test is used throughout.
    EXPECT_EQ(message_of([&] { panel->find_row(host); }).rfind(L"Control ", 0), 0u);
}

// Three of the panel's events are connected to the same recorder. Each row is first loaded with
// its present value, which must stay silent, and then has its control's event raised, which must
// arrive exactly once and lead back to the same row.
TEST_F(ComponentSettingsTest, RowsRaiseThePanelsEventsOnlyWhenTheUserChangesThem)
{
    open("maths/SineWaves.pvxml");
    panel->m_value_control_change.set_handler(
        Zelk::Events::make_invoke_adapter(static_cast<ComponentSettingsTest*>(this), &ComponentSettingsTest::on_event));
    panel->m_check_box_change.set_handler(
        Zelk::Events::make_invoke_adapter(static_cast<ComponentSettingsTest*>(this), &ComponentSettingsTest::on_event));
    panel->m_list_change.set_handler(
        Zelk::Events::make_invoke_adapter(static_cast<ComponentSettingsTest*>(this), &ComponentSettingsTest::on_event));
    for (const auto& [name, item] : manager->get_components())
    {
        panel->show_filter_item(item, false, 0);
        for (const auto& row : panel->get_rows())
        {
            // Cleared per row, since the notification of the previous row is still recorded and
            // would make the silent reload look as if it had raised something.
            raised.clear();
            // Loading the current value again reaches no handler of the form.
            row->reload(item->read_property(row->m_property));
            EXPECT_TRUE(raised.empty());
            // The control's event is raised directly, with the control as sender, instead of
            // simulating mouse or keyboard input. What is tested is the way from the control to
            // the form's handler.
            Controls::ControlNotificationEventArgs args(row->m_editor);
            if (auto* control = dynamic_cast<Controls::ValueControl*>(row->m_editor))
                control->change_event.raise(args);
            else if (auto* box = dynamic_cast<Controls::CheckBox*>(row->m_editor))
                box->click_event.raise(args);
            else if (auto* list = dynamic_cast<Controls::ComboBox*>(row->m_editor))
                list->change_event.raise(args);
            else
                continue;
            // One notification proves that the row's control was connected to the panel's event
            // and connected once. None would mean a lost handler, two a handler attached twice.
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_EQ(&panel->find_row(raised.front()), row.get());
        }
    }
}

// A map row's control carries clones of the panel's five map slots; its notifications reach the form's handlers
// with the row's control as sender.
TEST_F(ComponentSettingsTest, MapRowsCarryThePanelsFiveMapSlots)
{
    open("patterns/Bricks.pvxml");
    using Slot = Controls::ControlEvent PVN::ComponentSettings::*;
    using Event = Controls::ControlEvent Controls::MappableControl::*;
    // Pairs each slot of the panel with the event of the map control that has to carry its clone.
    // The names on the two sides differ, for example m_map_live_change goes to placement_change,
    // so this table is the place to look the connection up.
    const std::pair<Slot, Event> slots[] = {
        {&PVN::ComponentSettings::m_map_placement, &Controls::MappableControl::preview_click},
        {&PVN::ComponentSettings::m_map_image_menu, &Controls::MappableControl::button_click},
        {&PVN::ComponentSettings::m_map_change, &Controls::MappableControl::image_change},
        {&PVN::ComponentSettings::m_map_live_change, &Controls::MappableControl::placement_change},
        {&PVN::ComponentSettings::m_map_image_paste, &Controls::MappableControl::image_paste}};
    // The handlers are set before any item is shown because rows take their clones of the slots
    // when they are built. A handler set afterwards would not be in rows that already exist.
    for (const auto& [slot, event] : slots)
        ((*panel).*slot)
            .set_handler(Zelk::Events::make_invoke_adapter(static_cast<ComponentSettingsTest*>(this),
                                                           &ComponentSettingsTest::on_event));
    // Counts the rows actually checked. If the example lost its map rows, the loops would pass
    // without testing anything, and the final comparison with zero catches that.
    std::size_t map_rows = 0;
    for (const auto& [name, item] : manager->get_components())
    {
        panel->show_filter_item(item, false, 0);
        for (const auto& row : panel->get_rows())
        {
            auto* control = dynamic_cast<Controls::MappableControl*>(row->m_editor);
            if (control == nullptr)
                continue;
            ++map_rows;
            for (const auto& [slot, event] : slots)
            {
                const Controls::ControlEvent& copied = control->*event;
                ASSERT_NE(copied.get_handler(), nullptr);
                // The control must have a handler, but not the very object the panel's slot holds.
                // With a clone, changing or destroying one of the two leaves the other intact.
                EXPECT_NE(copied.get_handler(), ((*panel).*slot).get_handler());
                // For pasting, the presence of a separate handler is all that is checked; the
                // event is not raised.
                if (event == &Controls::MappableControl::image_paste)
                    continue;
                raised.clear();
                Controls::ControlNotificationEventArgs args(control);
                copied.raise(args);
                ASSERT_EQ(raised.size(), 1u);
                EXPECT_EQ(&panel->find_row(raised.front()), row.get());
            }
        }
    }
    EXPECT_GT(map_rows, 0u);
}

// Follows a script from bytes in the component to text in the editor and back, then changes it
// behind the panel's back and refreshes. Along the way it checks the layout of the script page,
// which differs from that of ordinary rows.
TEST_F(ComponentSettingsTest, ScriptComponentsGetTheScriptPageAndKeepEveryCharacter)
{
    open("scripts/PerlinSine.pvxml");
    PVNLib::FilterComponent* script = nullptr;
    for (const auto& [name, item] : manager->get_components())
        if (item->is_scriptable_component())
            script = item;
    ASSERT_NE(script, nullptr);
    PVNLib::PropertiesList properties;
    script->get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // This is a copy out of the list. Changing it has no effect on the component until
    // set_property() hands it back, which is the pattern used for changing properties in the tests
    // below too.
    PVNLib::Property text = *std::find_if(properties.begin(), properties.end(), [](const PVNLib::Property& p) {
        return p.get_type() == PVNLib::PROPERTY_BYTES;
    });
    // The text mixes characters of different UTF-8 lengths: the umlaut and the sharp s take two
    // bytes, the two Chinese characters three each and the emoji four. The emoji also lies beyond
    // 16 bits, so where wchar_t has 16 bits it takes two units that must stay together.
    const std::wstring wide = L"-- Gr\u00fc\u00dfe, \u4e16\u754c \U0001F600\nreturn 1\n";
    text.set_bytes(PVN::script_text_to_bytes(wide));
    script->set_property(text);
    ASSERT_EQ(message_of([&] { panel->show_filter_item(script, false, 0); }), L"<no exception>");
    ASSERT_NE(panel->get_tabs(), nullptr);
    // The tab strip, which the header draws at its top edge, lies below the title and does not cover it.
    ASSERT_NE(panel->get_title(), nullptr);
    EXPECT_TRUE(panel->get_title()->is_visible());
    EXPECT_GT(panel->get_title()->get_bounds().height(), 7);
    // Coordinates grow downwards, so the title's bottom must not exceed the top of the tabs. The
    // height check before it rules out a title that fits merely because it collapsed.
    EXPECT_LE(panel->get_title()->get_bounds().bottom, panel->get_tabs()->get_bounds().top);
    EXPECT_TRUE(panel->get_input_editor_button()->is_enabled());
    EXPECT_TRUE(panel->get_script_settings_button()->is_enabled());
    // The shortcut's Command key is Ctrl here, and the caption names it.
    ASSERT_NE(panel->get_apply_changes_button(), nullptr);
    EXPECT_EQ(panel->get_apply_changes_button()->get_text(), L"Apply Changes (Ctrl+Enter)");
    const auto row = std::find_if(panel->get_rows().begin(), panel->get_rows().end(),
                                  [](const auto& r) { return r->m_property.get_type() == PVNLib::PROPERTY_BYTES; });
    ASSERT_NE(row, panel->get_rows().end());
    auto* editor = dynamic_cast<Controls::ScintillaEdit*>((*row)->m_editor);
    ASSERT_NE(editor, nullptr);
    // The script editor belongs to the script page and not to the scrolled rows, although it is
    // still reached through a row of the panel.
    EXPECT_EQ(editor->get_parent(), panel->get_script_page());
    EXPECT_EQ(editor->get_text(), wide);
    // The edited text goes back as the same UTF-8 bytes; bytes that are not UTF-8 survive too.
    EXPECT_EQ(PVN::script_bytes_to_text(PVN::script_text_to_bytes(editor->get_text())), wide);
    // The literal is split after \x9f because a hexadecimal escape takes in as many hexadecimal
    // digits as follow. The letter e is such a digit, so unsplit it would become part of the
    // escape.
    EXPECT_EQ(PVN::script_text_to_bytes(wide), "-- Gr\xc3\xbc\xc3\x9f"
                                               "e, \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\nreturn 1\n");
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so a plain decoder would replace or
    // drop them. The literal is split before b for the same reason as above, b being a hexadecimal
    // digit.
    const std::string broken = "a\xff\xfe"
                               "b";
    EXPECT_EQ(PVN::script_text_to_bytes(PVN::script_bytes_to_text(broken)), broken);

    // A refresh after the filter changed loads the new text into the same row.
    text.set_bytes(PVN::script_text_to_bytes(L"return 2\n"));
    script->set_property(text);
    // The address is kept so that the refresh can be shown to reuse the row. Equal content alone
    // would not tell a reused row from a rebuilt one.
    const PVN::PropertyEditorRow* before = row->get();
    panel->refresh(false);
    ASSERT_EQ(panel->get_rows().size(),
              properties.size() - std::count_if(properties.begin(), properties.end(), [](const PVNLib::Property& p) {
                  return p.get_type() == PVNLib::PROPERTY_OBJECT;
              }));
    // Looked up through the editor pointer obtained before the refresh, so this also proves that
    // the editor control was kept and is still known to its row.
    const auto* refreshed = &panel->find_row(editor);
    EXPECT_EQ(refreshed, before);
    EXPECT_EQ(editor->get_text(), L"return 2\n");
    EXPECT_EQ(refreshed->m_property.get_bytes(), "return 2\n");
}

// Walks through the information areas that replace the rows when the second argument of
// show_filter_item() is true. Which area numbers are accepted depends on the kind of item: a
// component takes 2 and 3 here and a connection point takes 9, and each refuses numbers meant for
// the other.
TEST_F(ComponentSettingsTest, InformationAreas)
{
    open("maths/SineWaves.pvxml");
    // Any component will do for these areas, so the first one in the manager's collection is
    // taken.
    PVNLib::FilterComponent* first = manager->get_components().begin()->second;
    struct Case
    {
        std::uint32_t type;
        std::wstring title;
        std::wstring button;
    };
    for (const Case& test : {Case{2, L"Warnings Inside!", L"Locate"}, Case{3, L"Instanced Group", L"Detach"}})
    {
        panel->show_filter_item(first, true, test.type);
        EXPECT_TRUE(panel->get_rows().empty());
        EXPECT_EQ(panel->get_title()->get_text(), test.title);
        EXPECT_EQ(panel->get_info_button()->get_text(), test.button);
        EXPECT_TRUE(panel->get_info_button()->is_visible());
    }
    // Numbers 4 and 9 are valid for connection points, as shown below and in the remapper test,
    // yet a component refuses them. The message contains the offending number, so the expected
    // text is formatted from the same value.
    for (std::uint32_t type : {4u, 9u, 10u})
        EXPECT_EQ(message_of([&] { panel->show_filter_item(first, true, type); }),
                  Zelk::Strings::format(L"Invalid info area type value = %d", static_cast<int>(type)));
    // A connection point without settings, and its fixed warnings.
    PVNLib::ConnectionPoint* point = nullptr;
    // Looks for a renderable component with at least one input and takes its first connection
    // point. The count is tested before begin() is dereferenced, as an interface can be empty.
    for (const auto& [name, item] : manager->get_components())
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(item);
            renderable != nullptr && renderable->get_interface().get_connection_points_count() > 0)
            point = *renderable->get_interface().begin();
    ASSERT_NE(point, nullptr);
    panel->show_filter_item(point, true, 9);
    EXPECT_EQ(panel->get_title()->get_text(), L"Connection Warning");
    EXPECT_EQ(panel->get_info_text()->get_text().rfind(L"Particle Adapter only makes sense", 0), 0u);
    EXPECT_FALSE(panel->get_info_button()->is_visible());
    // The reverse of the check above: area 2 works for a component but is refused for a connection
    // point.
    EXPECT_EQ(message_of([&] { panel->show_filter_item(point, true, 2); }), L"Invalid info area type value = 2");

    // Nothing shown: no rows, the title hidden, the empty list of rows in place of an information area.
    panel->show_filter_item(first, true, 2);
    // An information area and the scrolled rows exclude each other. The frame is hidden here, and
    // the checks below show it coming back once nothing is shown.
    EXPECT_FALSE(panel->get_scroll_frame()->is_visible());
    panel->show_filter_item(nullptr, false, 0);
    EXPECT_TRUE(panel->get_rows().empty());
    EXPECT_FALSE(panel->get_title()->is_visible());
    EXPECT_FALSE(panel->get_info_text()->is_visible());
    EXPECT_TRUE(panel->get_scroll_frame()->is_visible());
    EXPECT_EQ(panel->get_filter_item(), nullptr);

    // A second parent is refused, and a panel without one cannot show anything.
    EXPECT_NE(message_of([&] { panel->set_parent_control(host); }).find(L"Parent control already assigned"),
              std::wstring::npos);
    // A second panel on the same form, deliberately left without a parent. It is released at the
    // end of the test like the fixture's own panel, before its destructor runs.
    PVN::ComponentSettings orphan(form.get(), nullptr, nullptr, nullptr);
    // The search text has to match the panel's message letter for letter, including its spelling.
    EXPECT_NE(message_of([&] { orphan.show_filter_item(first, false, 0); }).find(L"was not iniatialized"),
              std::wstring::npos);
    orphan.release();
}

// The warning texts come from plain functions, so this test needs neither the fixture nor a
// filter. It searches for the parts that depend on the arguments and leaves the rest of the
// wording free.
TEST(ComponentInfoText, Warnings)
{
    // An incoming range from 0 shows one higher; the input's bounds each plus one.
    EXPECT_NE(PVN::range_warning(0, 9, 0, 4).find(L"(1...10) exceeds the maximum range of this input (1...5)"),
              std::wstring::npos);
    // An incoming range that starts at 2 is printed unchanged as 2...9, in contrast to the one
    // from 0 above, where 0 and 9 became 1 and 10.
    EXPECT_NE(PVN::range_warning(2, 9, 0, 4).find(L"(2...9)"), std::wstring::npos);
    // The largest 32-bit value plus one is 4294967296. Adding in 32 bits would wrap to 0 and print
    // (1...0), so the sum has to be formed in a wider type.
    EXPECT_NE(PVN::range_warning(0, 4294967295u, 0, 4294967295u).find(L"(1...4294967296)"), std::wstring::npos);
    EXPECT_EQ(PVN::control_class_warning(L"Slider", L"Angle", L"Angle Control")
                  .rfind(L"Slider controls are not the best way to control Angle inputs.", 0),
              0u);
    EXPECT_NE(PVN::control_class_warning(L"Slider", L"Angle", L"Angle Control")
                  .find(L"using Angle Control instead of Slider would be a better idea."),
              std::wstring::npos);
}

} // namespace

// Area 3 offers to detach a group. The button must be disabled in exactly one of the four
// combinations below, namely for a component inside a group whose class has more than one
// instance.
TEST_F(ComponentSettingsTest, DetachIsDisabledInsideAGroupOfSeveralInstances)
{
    // The grouped blend with one instance of its group, and with a second instance of the same class.
    const std::string single = ParvaneTests::read_bytes(example_path("groups/GroupedBlend.pvxml"));
    // The second filter is made from the first by inserting text, so the two differ in nothing but
    // the additional instance.
    std::string twice = single;
    const auto insert = [&](const std::string& after, const std::string& text) {
        const std::size_t at = twice.find(after);
        // An ASSERT leaves only the function it stands in, here the lambda. Its purpose is to keep
        // insert() from being called with npos, which would throw; the test itself goes on with
        // the failure recorded.
        ASSERT_NE(at, std::string::npos) << after;
        twice.insert(at + after.size(), text);
    };
    // The second instance needs two additions: the element of the class itself, and below it a
    // group entry that names its inner components. Both use the same id, "tinted noise 2".
    insert("<MapGroup01 id=\"tinted noise\"/>", "<MapGroup01 id=\"tinted noise 2\"/>");
    insert("<GroupNames>", "<Group id=\"tinted noise 2\"><Components>"
                           "<Component name=\"cool 2\" group_id=\"groupped_perlinnoise2_01\"/>"
                           "<Component name=\"group result 2\" group_id=\"groupped_mapgroupresult_01\"/>"
                           "</Components></Group>");
    struct Case
    {
        // Points at one of the two strings above. The address also serves to tell the cases apart
        // in the trace message.
        const std::string* text;
        bool inside;
        bool enabled;
    };
    for (const Case& test :
         {Case{&single, false, true}, Case{&single, true, true}, Case{&twice, false, true}, Case{&twice, true, false}})
    {
        SCOPED_TRACE(testing::Message() << (test.text == &twice ? "two instances" : "one instance")
                                        << (test.inside ? ", inside" : ", outside"));
        ASSERT_EQ(message_of([&] { open_text(*test.text); }), L"<no exception>");
        // The condition in the loop works as an exclusive or. For an inside case the group name
        // must not be empty, for an outside case it must be, and the group components themselves
        // are passed over in both.
        PVNLib::FilterComponent* shown = nullptr;
        for (const auto& [name, component] : manager->get_components())
            if (component->get_group_name().empty() != test.inside && !component->is_a_group())
                shown = component;
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(message_of([&] { panel->show_filter_item(shown, true, 3); }), L"<no exception>");
        EXPECT_EQ(panel->get_info_button()->get_text(), L"Detach");
        EXPECT_EQ(panel->get_info_button()->is_enabled(), test.enabled);
        // The other button of the area stays enabled.
        panel->show_filter_item(shown, true, 2);
        EXPECT_TRUE(panel->get_info_button()->is_enabled());
    }
}

// The text of a row's label editor, or "-" without one.
std::wstring editor_text(const PVN::PropertyEditorRow& row)
{
    // LinkLabel passes this cast as well, so the function reads connection rows as well as
    // comments and notes. The dash makes a row with some other editor, or none, fail a text
    // comparison visibly.
    const auto* label = dynamic_cast<const Controls::Label*>(row.m_editor);
    return label != nullptr ? label->get_text() : L"-";
}

// Opens a filter per case and reads the text of one input's row. The wording depends on what is
// connected: a control gives "Controlled by", a curve "Supplied by" and an image source "Mapped
// with".
TEST_F(ComponentSettingsTest, ConnectionRowsNameWhatFeedsTheInput)
{
    struct Case
    {
        const char* filter;
        const wchar_t* component;
        const wchar_t* property;
        const wchar_t* text;
    };
    for (const Case& test :
         {Case{"engine/classes/SliderControl.pvxml", L"top", L"Brightness", L"Controlled by Untitled"},
          Case{"engine/classes/SliderControl.pvxml", L"top", L"Source", L"Mapped with Image"},
          Case{"engine/classes/CurveGroup.pvxml", L"top", L"Profile", L"Supplied by 'Wave'"},
          Case{"groups/GroupedBlend.pvxml", L"blend", L"Foreground", L"Mapped with 'Tinted noise'"},
          Case{"groups/GroupedBlend.pvxml", L"blend", L"Background", L"Mapped with Perlin Noise"}})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(test.property));
        open(test.filter);
        panel->show_filter_item(manager->get_component(test.component), false, 0);
        const PVN::PropertyEditorRow* found = nullptr;
        for (const auto& row : panel->get_rows())
            if (row->m_property.get_name() == test.property)
                found = row.get();
        ASSERT_NE(found, nullptr);
        // Checked separately because editor_text() would accept a plain label too, while a
        // connected input must offer a link.
        EXPECT_NE(dynamic_cast<const Controls::LinkLabel*>(found->m_editor), nullptr);
        EXPECT_EQ(editor_text(*found), test.text);
        EXPECT_EQ(found->m_extra->get_bounds().left, PVN::PropertyEditorRow::EDITOR_LEFT);
        // The status frame has no cache settings button for an input without that link.
        EXPECT_EQ(found->m_extra->get_children().size(), 1u);
        panel->show_filter_item(nullptr, false, 0);
    }
}

TEST_F(ComponentSettingsTest, AConnectionRowFollowsARenamedControlOnRefresh)
{
    // The row's property refers to the control and is unchanged by its new name; the row reads the name again.
    open("engine/classes/SliderControl.pvxml");
    panel->show_filter_item(manager->get_component(L"top"), false, 0);
    const PVN::PropertyEditorRow* found = nullptr;
    for (const auto& row : panel->get_rows())
        if (row->m_property.get_name() == L"Brightness")
            found = row.get();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(editor_text(*found), L"Controlled by Untitled");
    // The control is reached through the row's own property, the same reference the row used to
    // compose its text.
    PVNLib::FilterItem* control = found->m_property.get_item_reference();
    ASSERT_NE(control, nullptr);
    // The name is a localized string, so it is set for the current language, the one the row is
    // expected to read. As elsewhere, the property is a copy and takes effect through
    // set_property().
    PVNLib::Property name = PVNLib::ControlComponent::get_name_property(*control);
    name.set_localized_string(Zelk::LocalizedString(L"Glow", Zelk::Languages::get_current_language()));
    control->set_property(name);
    panel->refresh(false);
    // Read through the pointer found before the refresh, so the existing row has changed its text
    // and was not replaced by a new one.
    EXPECT_EQ(editor_text(*found), L"Controlled by Glow");
}

TEST_F(ComponentSettingsTest, StatusNoteAndCommentRows)
{
    // The heights checked below result from wrapping text, which depends on the font. It is
    // therefore set before the rows are built.
    form->set_font(Controls::FontInfo{});
    open("engine/classes/SliderControl.pvxml");
    // The filter's comment wraps, takes the caption's place and the row grows to it.
    panel->show_filter_item(manager->get_component(L"result"), false, 0);
    const PVN::PropertyEditorRow* comment = nullptr;
    for (const auto& row : panel->get_rows())
        if (row->m_property.get_type() == PVNLib::PROPERTY_COMMENT)
            comment = row.get();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->m_label->get_text(), L"");
    EXPECT_NE(editor_text(*comment).find(L"No Lighting Tab"), std::wstring::npos);
    EXPECT_GT(comment->m_editor->get_bounds().height(), 30);
    // The row is 8 units higher than its wrapped text: a label of 60 units would give a row of 68.
    // The panel of the row must have the same height, or the text would be cut off or leave a gap.
    EXPECT_EQ(double(comment->m_height), comment->m_editor->get_bounds().height() + 8);
    EXPECT_EQ(comment->m_row_panel->get_bounds().height(), double(comment->m_height));
    panel->show_filter_item(nullptr, false, 0);

    // The other kinds, as the connection points report them.
    const auto make = [&](std::uint32_t type, const wchar_t* name) {
        // Builds a bare property of the wanted type. Rows can be constructed from it directly on
        // the host, so no component has to be brought into the state that would report it.
        return PVNLib::Property(name, L"Input", type, 2, PVNLib::PROPERTY_INTERFACE_ORDINARY, true);
    };
    {
        // The braces end the row's life before the next one is built at the same place on the same
        // host.
        PVN::PropertyEditorRow row(*panel, make(PVNLib::PROPERTY_MARKER_15, L"Source"), host, 0, 0);
        EXPECT_EQ(editor_text(row), L"Must Be Connected!");
        EXPECT_TRUE(row.m_label->get_text_color() == (Controls::RGBColor{255, 0, 0}));
        EXPECT_TRUE(dynamic_cast<Controls::Label&>(*row.m_editor).get_auto_size());
    }
    // Both marker types are expected to look alike, so one set of checks serves for the two of
    // them.
    for (std::uint32_t type : {PVNLib::PROPERTY_MARKER_16, PVNLib::PROPERTY_MARKER_17})
    {
        PVN::PropertyEditorRow row(*panel, make(type, L"Source"), host, 0, 0);
        EXPECT_EQ(editor_text(row), L"Works When Connected");
        EXPECT_EQ(row.m_extra->get_bounds().right, PVN::PropertyEditorRow::EDITOR_RIGHT);
        EXPECT_TRUE(dynamic_cast<Controls::Label&>(*row.m_editor).get_auto_size());
    }
    // The flag of the string decides whether caption and text are visible. The property is
    // reported in either case, so the row exists in both.
    for (bool flag : {false, true})
    {
        PVNLib::Property note = make(PVNLib::PROPERTY_FLAGGED_STRING, L"ClampWarning");
        note.set_string(L"Values outside 0..1 are clamped by this input, which a long note has to wrap to show.");
        note.set_string_flag(flag);
        PVN::PropertyEditorRow row(*panel, note, host, 0, 0);
        EXPECT_EQ(row.m_label->get_text(), L"Note:");
        EXPECT_EQ(row.m_label->is_visible(), flag);
        EXPECT_EQ(row.m_editor->is_visible(), flag);
        // The row takes its grown height also while hidden.
        EXPECT_GT(double(row.m_height), PVN::PropertyEditorRow::HEIGHT);
    }
    // A source input that links its cache settings gets the "..." button right of its frame.
    PVNLib::Property linked = make(PVNLib::PROPERTY_ITEM_REFERENCE, L"Source");
    // The reference and the linked name together are what brings up the extra button. An ordinary
    // connection without that name has a single child in its frame, as
    // ConnectionRowsNameWhatFeedsTheInput checks.
    linked.set_item_reference(manager->get_component(L"slider"));
    linked.set_linked_name(L"SourceInputCacheSettings");
    {
        PVN::PropertyEditorRow row(*panel, linked, host, 0, 0);
        EXPECT_EQ(editor_text(row), L"Controlled by Untitled");
        const Controls::PushButton* button = nullptr;
        for (Controls::ChildControl* child : row.m_extra->get_children())
            if (auto* candidate = dynamic_cast<const Controls::PushButton*>(child))
                button = candidate;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->get_text(), L"...");
        // The button is 21 units wide, from 187 to 208, and starts one unit above the top of the
        // frame it belongs to.
        EXPECT_EQ(button->get_bounds().left, 187);
        EXPECT_EQ(button->get_bounds().top, -1);
        EXPECT_EQ(button->get_bounds().right, 208);
    }
    // A property of the reference type must refer to something. With null the row's constructor
    // throws and names the property, so no half-built row remains.
    linked.set_item_reference(nullptr);
    EXPECT_EQ(message_of([&] { PVN::PropertyEditorRow row(*panel, linked, host, 0, 0); }),
              L"Empty connected component in property 'Source'.");
}

// A component that does not render has no connections: a connection row built for one names it, but one that
// meets one when it takes a changed property stands for a graph that cannot exist, and says so.
TEST_F(ComponentSettingsTest, AConnectionRowRefreshedOntoANoteIsAFault)
{
    open("groups/GroupedBlend.pvxml");
    PVNLib::FilterComponent* note = manager->get_component(L"note 01");
    ASSERT_NE(note, nullptr);
    PVNLib::Property input(L"Source", L"Input", PVNLib::PROPERTY_ITEM_REFERENCE, 2, PVNLib::PROPERTY_INTERFACE_ORDINARY,
                           true);
    input.set_item_reference(note);
    // Construction accepts the note and gives a placeholder text. Compare the reload at the end of
    // the test, where the same note is an error.
    PVN::PropertyEditorRow row(*panel, input, host, 0, 0);
    EXPECT_EQ(editor_text(row), L"Non-renderable component");
    input.set_item_reference(manager->get_component(L"blend"));
    // Moves the row to a component that renders, which must work. The row is now an ordinary
    // connection row, the state from which the return to the note is refused.
    row.reload(input);
    const std::wstring renderable = editor_text(row);
    EXPECT_EQ(renderable.rfind(L"Mapped with ", 0), 0u) << Zelk::Strings::to_utf8(renderable);
    input.set_item_reference(note);
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { row.reload(input); }),
              L"Non-renderable component cannot be updated after some connection because it cannot have any "
              L"in/out connections.");
}

// A row whose control is not the one its property's type needs refuses the value with a cast error, whichever
// type it takes.
TEST_F(ComponentSettingsTest, ARowRefusesAValueItsControlCannotShow)
{
    // Gives the row a check box. The properties below share the name and display name and differ
    // in type, so the control is the sole reason for a refusal.
    const PVNLib::Property flag(L"Flag", L"Flag", PVNLib::PROPERTY_BOOL, 1, PVNLib::PROPERTY_INTERFACE_ORDINARY, true);
    PVN::PropertyEditorRow row(*panel, flag, host, 0, 0);
    ASSERT_NE(dynamic_cast<Controls::CheckBox*>(row.m_editor), nullptr);
    for (const std::uint32_t type :
         {PVNLib::PROPERTY_COLOR, PVNLib::PROPERTY_HDR_COLOR, PVNLib::PROPERTY_COLOR_MAP,
          PVNLib::PROPERTY_GRAYSCALE_MAP, PVNLib::PROPERTY_CURVE, PVNLib::PROPERTY_STRING_LIST,
          PVNLib::PROPERTY_ITEM_REFERENCE, PVNLib::PROPERTY_COMMENT, PVNLib::PROPERTY_FLAGGED_STRING})
    {
        const PVNLib::Property other(L"Flag", L"Flag", type, 1, PVNLib::PROPERTY_INTERFACE_ORDINARY, true);
        // The message goes on with the names of the types involved, so just its fixed beginning is
        // compared.
        EXPECT_EQ(message_of<Zelk::TypeCastError>([&] { row.reload(other); }).rfind(L"Cannot cast from <", 0), 0u)
            << type;
    }
}

// Sections made anew replace the old ones in the host, also the pages and the caret timer of a script component;
// without a host there is nothing to make them in.
TEST_F(ComponentSettingsTest, RebuiltSectionsReplaceTheOldOnes)
{
    {
        PVN::ComponentSettings orphan(form.get(), nullptr, nullptr, nullptr);
        EXPECT_EQ(message_of<Zelk::StateError>([&] { orphan.rebuild_sections(); }),
                  L"Missing parent control in component settings panel.");
        orphan.release();
    }
    open("scripts/PerlinSine.pvxml");
    PVNLib::FilterComponent* script = nullptr;
    for (const auto& [name, item] : manager->get_components())
        if (item->is_scriptable_component())
            script = item;
    ASSERT_NE(script, nullptr);
    panel->show_filter_item(script, false, 0);
    ASSERT_NE(panel->get_tabs(), nullptr);
    // Counting the host's children before and after shows that the old sections were removed. If
    // they stayed behind the new ones, the count would be higher.
    const std::size_t children = host->get_children().size();
    panel->rebuild_sections();
    EXPECT_EQ(host->get_children().size(), children);
    // Rebuilding makes the empty sections only. The tabs, caret timer and scroll content exist
    // again at once, while the rows wait for the refresh below.
    EXPECT_TRUE(panel->get_rows().empty());
    EXPECT_NE(panel->get_tabs(), nullptr);
    EXPECT_NE(panel->get_caret_timer(), nullptr);
    EXPECT_NE(panel->get_scroll_content(), nullptr);
    // The item is still the panel's, so a refresh builds its rows again.
    panel->refresh(true);
    EXPECT_FALSE(panel->get_rows().empty());
}

// Paints the row list into an image and reads the colours of the group markers from its pixels.
// The expected colour is found through the kind of the rows that the marker stands above.
TEST_F(ComponentSettingsTest, InputGroupsCarryTheirMarkerColours)
{
    // The frame colour of each group's marker; its inside is three quarters of it.
    const std::map<std::uint32_t, std::array<int, 3>> frames{
        {2, {28, 255, 0}}, {3, {205, 200, 195}}, {4, {147, 221, 255}}};
    // The kinds for which a marker was really found. The comparison at the end demands that 2, 3
    // and 4 all turned up in the examples.
    std::set<std::uint32_t> seen;
    for (const char* example : {"blends/BlendMultiply.pvxml", "engine/classes/SliderControl.pvxml",
                                "engine/classes/CurveGroup.pvxml", "engine/classes/CurveControl.pvxml"})
    {
        SCOPED_TRACE(example);
        open(example);
        for (const auto& [name, item] : manager->get_components())
        {
            panel->show_filter_item(item, false, 0);
            Controls::Panel* content = panel->get_scroll_content();
            if (content == nullptr)
                continue;
            const QImage image = content->get_handle().get_view()->get_native_view()->grab().toImage();
            // Bounds are in logical units but the image is in device pixels. At a ratio of 2 a
            // marker whose left edge is at 10 begins at pixel 20.
            const double scale = image.devicePixelRatio();
            for (Controls::ChildControl* child : content->get_children())
            {
                auto* marker = dynamic_cast<Controls::OwnerDrawControl*>(child);
                // Markers have no type of their own, so they are recognised as visible owner-drawn
                // controls with a width of 7. A change of that width has to be repeated here,
                // otherwise none is found and the final check fails.
                if (marker == nullptr || !marker->is_visible() || marker->get_bounds().width() != 7)
                    continue;
                // The group is the kind of the first row below the marker.
                std::uint32_t kind = 0;
                // Relies on the rows being ordered from top to bottom, so the first one below the
                // marker belongs to its group. If there is none, kind stays 0, which is not in the
                // table, and the assertion below stops the test.
                for (const auto& row : panel->get_rows())
                    if (row->m_row_panel->get_bounds().top > marker->get_bounds().top)
                    {
                        kind = row->m_property.get_kind();
                        break;
                    }
                ASSERT_EQ(frames.count(kind), 1u) << kind;
                seen.insert(kind);
                const Controls::ControlRect at = marker->get_bounds();
                const QRgb edge = image.pixel(int(at.left * scale), int(at.top * scale));
                // Half of the marker's width of 7 is 3.5, so this samples its middle, while the
                // pixel at the corner above belongs to the frame.
                const QRgb inside = image.pixel(int((at.left + 3.5) * scale), int((at.top + 3.5) * scale));
                const std::array<int, 3> frame = frames.at(kind);
                EXPECT_EQ((std::array<int, 3>{qRed(edge), qGreen(edge), qBlue(edge)}), frame);
                // Three quarters need not be a whole number: 205 gives 153.75, which may be
                // painted as 153 or 154. The tolerance of 1 allows for either.
                EXPECT_NEAR(qRed(inside), frame[0] * 0.75, 1);
                EXPECT_NEAR(qGreen(inside), frame[1] * 0.75, 1);
                EXPECT_NEAR(qBlue(inside), frame[2] * 0.75, 1);
            }
        }
        panel->show_filter_item(nullptr, false, 0);
    }
    EXPECT_EQ(seen, (std::set<std::uint32_t>{2, 3, 4}));
}

// Moves the caret by request, as one would to point at a line of the script, and compares the
// editor's position with the text of the caret label. It also covers line numbers outside the
// script and controls that are not script editors.
TEST_F(ComponentSettingsTest, ScriptLinesAreSelectedOnRequestAndTheCaretLabelFollows)
{
    open("scripts/PerlinSine.pvxml");
    panel->show_filter_item(manager->get_component(L"script"), false, 0);
    ASSERT_NE(panel->get_caret_label(), nullptr);
    // Before a line is requested the label shows placeholders rather than a position.
    EXPECT_EQ(panel->get_caret_label()->get_text(), L"Line n/a, Col n/a");
    Controls::ScintillaEdit* editor = nullptr;
    for (const auto& row : panel->get_rows())
        if (auto* candidate = dynamic_cast<Controls::ScintillaEdit*>(row->m_editor))
            editor = candidate;
    ASSERT_NE(editor, nullptr);
    // The script editor lies outside the scrolled rows: its focus scrolls nothing and fails nothing.
    {
        // The focus event is assembled by hand from its layers, each referring to the one before,
        // and passed straight to the panel's handler. No real focus change is needed this way.
        Zelk::NativeEvent record(0, 0);
        Controls::MessageEvent message(record);
        message.processed = true;
        Controls::FocusEvent focus(message, true);
        focus.processed = true;
        Controls::FocusEventArgs args(editor, focus);
        EXPECT_EQ(message_of([&] { panel->on_editor_focus(args); }), L"<no exception>");
    }
    panel->select_script_line(2);
    // Lines are counted from 1, in the editor's position and in the label alike. That is why 0 is
    // among the lines that do not exist below.
    EXPECT_EQ(editor->get_caret_position().line, 2u);
    EXPECT_EQ(panel->get_caret_label()->get_text().rfind(L"Line 2, Col ", 0), 0u);
    // Lines that do not exist put the caret at the end of the script.
    const std::uint32_t last = [&] {
        // A number far beyond the end yields the last line, whatever the length of the example
        // script, and serves as the expected value for the other invalid numbers.
        panel->select_script_line(100000);
        return editor->get_caret_position().line;
    }();
    EXPECT_GT(last, 2u);
    for (std::int64_t line : {std::int64_t(0), std::int64_t(-3)})
    {
        panel->select_script_line(line);
        EXPECT_EQ(editor->get_caret_position().line, last) << line;
    }
    // The label falls back to the placeholders for no control at all and, in the next step, for a
    // control that is not a script editor.
    panel->update_caret_label(nullptr);
    EXPECT_EQ(panel->get_caret_label()->get_text(), L"Line n/a, Col n/a");
    panel->update_caret_label(host);
    EXPECT_EQ(panel->get_caret_label()->get_text(), L"Line n/a, Col n/a");
    // Without a script page nothing happens.
    panel->show_filter_item(manager->get_component(L"result"), false, 0);
    EXPECT_NO_THROW(panel->select_script_line(1));
}

namespace
{

// Finds an input by name. The result is null for a component that does not render, for an unknown
// name, and also for a null component, since the dynamic_cast of null gives null. Callers assert
// on the result before using it.
PVNLib::ConnectionPoint* find_point(PVNLib::FilterComponent* component, const std::wstring& name)
{
    auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
    if (renderable == nullptr)
        return nullptr;
    for (PVNLib::ConnectionPoint* point : renderable->get_interface())
        if (point->get_name() == name)
            return point;
    return nullptr;
}

} // namespace

// Warnings 4 and 5 of a controlled input: the classes of the control and of the control that suits the input
// better, and the incoming range against the input's.
TEST_F(ComponentSettingsTest, RemapperWarningsNameTheConnectedControlAndTheRanges)
{
    // The angle of the motion blur controlled by a slider instead of an angle control.
    std::string text = ParvaneTests::read_bytes(example_path("engine/classes/AngleControl.pvxml"));
    const std::size_t start = text.find("<AngleControl id=\"angle\">");
    const std::size_t end = text.find("</AngleControl>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The replaced span runs from the opening tag to the end of the closing one. The closing tag
    // has 15 characters, so with start 100 and end 160 the length is 160 + 15 - 100 = 75. The
    // slider keeps the id "angle", so whatever refers to that id now reaches the slider.
    text.replace(start, end + std::string("</AngleControl>").size() - start,
                 "<SliderControl id=\"angle\"><UseRemapping value=\"false\"/><Value value=\"0.5\"/></SliderControl>");
    open_text(text);
    PVNLib::ConnectionPoint* angle = find_point(manager->get_component(L"top"), L"Angle");
    ASSERT_NE(angle, nullptr);
    // The remapper warnings require a controlled input. Checking it here separates a mistake in
    // the edited filter text from a mistake in the panel.
    ASSERT_TRUE(angle->is_controlled());
    // Both display names are read from the class information instead of being written out, so
    // renaming a class does not break the test.
    const std::wstring slider = manager->get_component(L"angle")->get_class_info().get_display_name();
    const std::wstring preferred =
        PVNLib::ControlComponent::get_control_class_info(PVNLib::CONTROL_ANGLE).get_display_name();
    panel->show_filter_item(angle, true, 4);
    EXPECT_EQ(panel->get_title()->get_text(), L"Connection Warning");
    const std::wstring warning = panel->get_info_text()->get_text();
    EXPECT_EQ(warning.rfind(slider + L" controls are not the best way to control Angle inputs.", 0), 0u) << warning;
    EXPECT_NE(warning.find(L"using " + preferred + L" instead of " + slider + L" would be a better idea."),
              std::wstring::npos)
        << warning;
    EXPECT_FALSE(panel->get_info_button()->is_visible());
    // An input without a control has no remapper to warn about.
    PVNLib::ConnectionPoint* source = find_point(manager->get_component(L"top"), L"Source");
    ASSERT_NE(source, nullptr);
    for (std::uint32_t type : {4u, 5u})
        EXPECT_EQ(message_of([&] {
                      // The prefix must match the panel's own message exactly, spelling included.
                      // It breaks off after the bracket, so what follows in the message is left
                      // open.
                      panel->show_filter_item(source, true, type);
                  }).rfind(L"Cannot display remapper warning for uncontrolled connnection point 'Source'(", 0),
                  0u);

    // An integer input fed by an integer slider: its incoming range against the input's own.
    open("engine/classes/IntSliderControl.pvxml");
    PVNLib::ConnectionPoint* repeat = find_point(manager->get_component(L"top"), L"RepeatH");
    ASSERT_NE(repeat, nullptr);
    std::uint32_t incoming_low = 0, incoming_high = 0, low = 0, high = 0;
    // Two different ranges of the same input: first what arrives from the connected control, then
    // what the input itself accepts.
    repeat->get_input_range(incoming_low, incoming_high);
    repeat->get_unsigned_range(low, high);
    panel->show_filter_item(repeat, true, 5);
    // The expected text comes from the same function the panel's wording is defined by, which
    // ComponentInfoText tests on its own. What is checked here is that the panel passes the right
    // four numbers in the right order.
    EXPECT_EQ(panel->get_info_text()->get_text(), PVN::range_warning(incoming_low, incoming_high, low, high));
}

// The grey captions of the script page and the information text, which the form recolours with the rows' text
// labels; the caret timer of the script page.
TEST_F(ComponentSettingsTest, PageCaptionsAndTheInformationTextAreGrey)
{
    raised.clear();
    // The handler is set before the script is shown, so it is in place before the page's captions
    // and the rows are made.
    panel->m_text_label_refresh.set_handler(
        Zelk::Events::make_invoke_adapter(static_cast<ComponentSettingsTest*>(this), &ComponentSettingsTest::on_event));
    open("scripts/PerlinSine.pvxml");
    panel->show_filter_item(manager->get_component(L"script"), false, 0);
    // Computed from the system colours in the same way as expected of the panel, so the test holds
    // under different colour schemes.
    const Controls::RGBColor grey = Controls::Utils::blend_system_colors(1, 1000, 50);
    ASSERT_NE(panel->get_configure_inputs_label(), nullptr);
    EXPECT_EQ(panel->get_configure_inputs_label()->get_text_color(), grey);
    EXPECT_EQ(panel->get_caret_label()->get_text_color(), grey);
    EXPECT_EQ(panel->get_info_text()->get_text_color(), grey);
    ASSERT_NE(panel->get_caret_timer(), nullptr);
    EXPECT_EQ(panel->get_caret_timer()->get_identifier(), 100004u);
    EXPECT_EQ(panel->get_caret_timer()->get_interval(), 50u);
    // Refreshing the information text must raise the panel's label event once, with the text
    // itself as sender, so that the form can recolour exactly that control.
    panel->get_info_text()->refresh();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised.front(), panel->get_info_text());
}

// An item whose properties the test sets: a switch and two notes, as a component reports warnings it raises.
class NotesItem : public PVNLib::FilterItem
{
public:
    // Keeps a reference to the class information, which must outlive the item; the tests borrow it
    // from a component of the open filter. The list starts with the switch at index 0, followed by
    // the two notes at 1 and 2.
    NotesItem(PVNLib::ComponentManager* manager, const PVNLib::ClassInfo& info)
        : PVNLib::FilterItem(manager), m_info(info)
    {
        PVNLib::Property check(L"Enabled", L"Enabled", PVNLib::PROPERTY_BOOL, 1, PVNLib::PROPERTY_INTERFACE_ORDINARY,
                               true);
        properties.push_back(check);
        for (const wchar_t* name : {L"FirstWarning", L"SecondWarning"})
        {
            PVNLib::Property note(name, L"Warning", PVNLib::PROPERTY_FLAGGED_STRING, 6,
                                  PVNLib::PROPERTY_INTERFACE_ORDINARY, true);
            note.set_string(L"The input is clamped.");
            // The notes start hidden. A test that wants them visible switches them on with
            // set_note().
            note.set_string_flag(false);
            properties.push_back(note);
        }
    }
    std::wstring get_display_name() const override { return L"Notes"; }
    const PVNLib::ClassInfo& get_class_info() const override { return m_info; }
    std::wstring get_description() const override { return L""; }
    // Ignores which interface is asked for and overwrites the caller's list with a copy of the
    // present one. Changes to properties therefore reach the panel the next time it asks.
    void get_properties(PVNLib::PropertiesList& list, std::uint32_t) const override { list = properties; }
    // The index counts within properties, so the notes are 1 and 2 until a test rearranges the
    // list. The panel is not told; the tests call reload_values() afterwards.
    void set_note(std::size_t index, bool shown) { properties[index].set_string_flag(shown); }
    void set_note_text(std::size_t index, const std::wstring& text) { properties[index].set_string(text); }

    // Public so that a test can reorder, extend or shorten the list as a whole.
    PVNLib::PropertiesList properties;

private:
    const PVNLib::ClassInfo& m_info;
};

// A note the item turns on or off is switched in place: the rows stay the objects they were, the note's caption
// and text show or hide, and the notes separator shows while any note does.
TEST_F(ComponentSettingsTest, ANoteSwitchedOnOrOffShowsInPlaceAndTheSeparatorFollows)
{
    // The item is not part of this filter. The filter supplies the manager the item is constructed
    // with and the class information it refers to.
    open("engine/classes/SliderControl.pvxml");
    NotesItem item(manager.get(), manager->get_component(L"slider")->get_class_info());
    // The item is released also when an assertion leaves the test early.
    const std::unique_ptr<NotesItem, void (*)(NotesItem*)> released(&item, [](NotesItem* shown) { shown->release(); });
    panel->show_filter_item(&item, false, 0);
    ASSERT_EQ(panel->get_rows().size(), 3u);
    std::vector<const PVN::PropertyEditorRow*> rows;
    for (const auto& row : panel->get_rows())
        rows.push_back(row.get());
    // The separators are the bevels among the children of the scroll content. They are returned as
    // pointers, so two results can be compared to find which one appeared.
    const auto visible_separators = [&] {
        std::vector<const Controls::Control*> shown;
        for (Controls::ChildControl* child : panel->get_scroll_content()->get_children())
            if (dynamic_cast<const Controls::Bevel*>(child) != nullptr && child->is_visible())
                shown.push_back(child);
        return shown;
    };
    // Takes the index of a row, which here equals the index of the property. Besides returning the
    // visibility it checks that caption and text agree, so a half-hidden note fails in whichever
    // step it occurs.
    const auto note_shown = [&](std::size_t index) {
        const PVN::PropertyEditorRow& row = *panel->get_rows()[index];
        EXPECT_EQ(row.m_label->is_visible(), row.m_editor->is_visible());
        return row.m_editor->is_visible();
    };
    // Taken while both notes are hidden. It serves as the baseline for finding the notes separator
    // and as the expected final state.
    const std::vector<const Controls::Control*> without_notes = visible_separators();
    EXPECT_FALSE(note_shown(1));
    EXPECT_FALSE(note_shown(2));

    // The first note on: it shows in place, and one more separator, the notes', above it.
    item.set_note(1, true);
    // A true result means the existing rows could take the new values. The loop after it confirms
    // that by address, since rebuilt rows would look the same but lose focus and editing state.
    ASSERT_TRUE(panel->reload_values());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(panel->get_rows()[i].get(), rows[i]);
    EXPECT_TRUE(note_shown(1));
    EXPECT_FALSE(note_shown(2));
    const std::vector<const Controls::Control*> with_notes = visible_separators();
    ASSERT_EQ(with_notes.size(), without_notes.size() + 1);
    const Controls::Control* notes_separator = nullptr;
    // Picks the separator that is visible now but was not before. As there is exactly one more,
    // this is the one for the notes.
    for (const Controls::Control* separator : with_notes)
        if (std::find(without_notes.begin(), without_notes.end(), separator) == without_notes.end())
            notes_separator = separator;
    ASSERT_NE(notes_separator, nullptr);
    EXPECT_LT(notes_separator->get_bounds().top, rows[1]->m_row_panel->get_bounds().top);

    // The second note on, then off while the first stays: the separator stays.
    item.set_note(2, true);
    ASSERT_TRUE(panel->reload_values());
    EXPECT_TRUE(note_shown(2));
    item.set_note(2, false);
    ASSERT_TRUE(panel->reload_values());
    EXPECT_TRUE(note_shown(1));
    EXPECT_FALSE(note_shown(2));
    EXPECT_TRUE(notes_separator->is_visible());

    // Both off: the separator goes with them, the rows still the same.
    item.set_note(1, false);
    ASSERT_TRUE(panel->reload_values());
    EXPECT_FALSE(note_shown(1));
    EXPECT_FALSE(notes_separator->is_visible());
    EXPECT_EQ(visible_separators(), without_notes);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(panel->get_rows()[i].get(), rows[i]);
    // The item lives on the stack of this test. The panel has to let go of it before it is
    // released at the end of the scope.
    panel->show_filter_item(nullptr, false, 0);
}

// Each row takes the property of its own name, wherever the item now lists it: a refresh after the item's
// properties changed order, or gained one, updates the rows in place, each bound to its property. A row's
// property the item no longer has is the item's error.
TEST_F(ComponentSettingsTest, RefreshBindsEachRowToItsPropertyByName)
{
    open("engine/classes/SliderControl.pvxml");
    NotesItem item(manager.get(), manager->get_component(L"slider")->get_class_info());
    const std::unique_ptr<NotesItem, void (*)(NotesItem*)> released(&item, [](NotesItem* shown) { shown->release(); });
    item.set_note(1, true);
    item.set_note(2, true);
    panel->show_filter_item(&item, false, 0);
    ASSERT_EQ(panel->get_rows().size(), 3u);
    std::vector<const PVN::PropertyEditorRow*> rows;
    std::vector<std::wstring> names;
    for (const auto& row : panel->get_rows())
    {
        // Addresses and names are recorded together, so that after the reload both the identity of
        // a row and the property it stands for can be checked.
        rows.push_back(row.get());
        names.push_back(row->m_property.get_name());
    }
    ASSERT_EQ(names, (std::vector<std::wstring>{L"Enabled", L"FirstWarning", L"SecondWarning"}));
    // Kept across the reload. The later check reads the same check box, so it shows the value
    // arriving in the existing control.
    const auto* box = dynamic_cast<const Controls::CheckBox*>(rows[0]->m_editor);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->is_checked());

    // The item lists its properties the other way round, with new values, and one more at the end.
    PVNLib::Property enabled = item.properties[0];
    enabled.set_bool(true);
    PVNLib::Property first = item.properties[1];
    first.set_string(L"The first input is clamped.");
    PVNLib::Property second = item.properties[2];
    second.set_string(L"The second input is clamped.");
    PVNLib::Property added(L"Inverted", L"Inverted", PVNLib::PROPERTY_BOOL, 1, PVNLib::PROPERTY_INTERFACE_ORDINARY,
                           true);
    // Index 0 now holds the second note and index 2 the switch. Binding by position would hand the
    // note to the check box row; binding by name finds each property at its new place.
    item.properties = {second, first, enabled, added};
    ASSERT_TRUE(panel->reload_values());
    // Still three rows for four properties: reload_values() fills the rows that exist and makes
    // none for the added property.
    ASSERT_EQ(panel->get_rows().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(panel->get_rows()[i].get(), rows[i]);
        EXPECT_EQ(rows[i]->m_property.get_name(), names[i]);
    }
    EXPECT_TRUE(box->is_checked());
    EXPECT_EQ(editor_text(*rows[1]), L"The first input is clamped.");
    EXPECT_EQ(editor_text(*rows[2]), L"The second input is clamped.");

    // Without the second note its row cannot be refreshed.
    item.properties = {first, enabled};
    // The row of the second note looks for its property by name and finds none. The number of the
    // interface is taken from the constant, so the text does not depend on its value.
    EXPECT_EQ(message_of<PVNLib::PropertyNotFoundError>([&] { panel->reload_values(); }),
              L"Filter item '' does not have property 'SecondWarning' (interface " +
                  std::to_wstring(PVNLib::PROPERTY_INTERFACE_ORDINARY) + L").");
    panel->show_filter_item(nullptr, false, 0);
}

// A note's new text goes into its label in place: the rows stay the objects they were, and what lies below a note
// that wraps to more lines moves down by as much as it grew.
TEST_F(ComponentSettingsTest, ANotesNewTextIsShownInPlaceAndWhatLiesBelowMoves)
{
    // The row heights below depend on how the notes wrap, and that depends on the font, so it is
    // set before the rows are made.
    form->set_font(Controls::FontInfo{});
    open("engine/classes/SliderControl.pvxml");
    NotesItem item(manager.get(), manager->get_component(L"slider")->get_class_info());
    const std::unique_ptr<NotesItem, void (*)(NotesItem*)> released(&item, [](NotesItem* shown) { shown->release(); });
    item.set_note(1, true);
    item.set_note(2, true);
    panel->show_filter_item(&item, false, 0);
    ASSERT_EQ(panel->get_rows().size(), 3u);
    std::vector<const PVN::PropertyEditorRow*> rows;
    std::vector<const Controls::Control*> controls;
    for (const auto& row : panel->get_rows())
    {
        rows.push_back(row.get());
        controls.push_back(row->m_editor);
    }
    const PVN::PropertyEditorRow& note = *rows[1];
    const double height = double(note.m_height);
    // The distance between the two notes is measured instead of assumed. It must stay the same
    // while the upper note grows and shrinks.
    const double gap = rows[2]->m_row_panel->get_bounds().top - note.m_row_panel->get_bounds().bottom;

    const std::wstring longer = L"The input is clamped to 0..1; values outside that range, which other components can "
                                L"feed into it, are cut off, so a wider range needs a remapper in front of the input.";
    item.set_note_text(1, longer);
    ASSERT_TRUE(panel->reload_values());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Both the row and its label must be the old objects, so the new text has to go into the
        // existing control.
        EXPECT_EQ(panel->get_rows()[i].get(), rows[i]);
        EXPECT_EQ(panel->get_rows()[i]->m_editor, controls[i]);
    }
    EXPECT_EQ(editor_text(note), longer);
    EXPECT_GT(double(note.m_height), height);
    EXPECT_EQ(note.m_row_panel->get_bounds().height(), double(note.m_height));
    // An unchanged gap means that the lower row moved by exactly the growth. If the note became 40
    // units higher, the row below now starts 40 units lower.
    EXPECT_EQ(rows[2]->m_row_panel->get_bounds().top - note.m_row_panel->get_bounds().bottom, gap);

    // Back to the short text: the row below comes back up.
    item.set_note_text(1, L"The input is clamped.");
    ASSERT_TRUE(panel->reload_values());
    // Compared exactly with the height measured at the start: the layout has to be recomputed from
    // the text and must not add up differences from one reload to the next.
    EXPECT_EQ(double(note.m_height), height);
    EXPECT_EQ(rows[2]->m_row_panel->get_bounds().top - note.m_row_panel->get_bounds().bottom, gap);
    panel->show_filter_item(nullptr, false, 0);
}

// An information area is refreshed in place: its title, text and button stay the objects they were and the button
// keeps the keyboard focus.
TEST_F(ComponentSettingsTest, AnInformationAreaStaysAsItIsThroughARefresh)
{
    open("maths/SineWaves.pvxml");
    PVNLib::FilterComponent* first = manager->get_components().begin()->second;
    panel->show_filter_item(first, true, 3);
    // A control in a hidden window cannot hold the keyboard focus, so the form is shown for this
    // part of the test and hidden again at the end.
    form->show(Controls::SHOW_NORMAL);
    Controls::PushButton* button = panel->get_info_button();
    const Controls::Label* title = panel->get_title();
    const Controls::Label* text = panel->get_info_text();
    ASSERT_TRUE(button->set_focus());
    ASSERT_EQ(form->get_focused_control(false), button);
    panel->refresh(false);
    EXPECT_EQ(panel->get_info_button(), button);
    EXPECT_EQ(panel->get_title(), title);
    EXPECT_EQ(panel->get_info_text(), text);
    // A rebuilt button would have lost the focus even if it looked identical. This is the effect a
    // user would notice, in addition to the unchanged addresses above.
    EXPECT_EQ(form->get_focused_control(false), button);
    EXPECT_EQ(title->get_text(), L"Instanced Group");
    EXPECT_TRUE(panel->get_rows().empty());
    form->show(Controls::SHOW_HIDE);
    panel->show_filter_item(nullptr, false, 0);
}

// Refreshing in place: rows stay the objects they were; ranges follow the property; a spin edit with the keyboard
// focus keeps its value.
TEST_F(ComponentSettingsTest, RefreshKeepsTheRowsAndWhatTheUserIsEditing)
{
    // The rows of an integer slider's control stay the objects they were.
    open("engine/classes/IntSliderControl.pvxml");
    PVNLib::FilterComponent* slider = manager->get_component(L"int");
    panel->show_filter_item(slider, false, 0);
    std::vector<const PVN::PropertyEditorRow*> rows;
    for (const auto& row : panel->get_rows())
        rows.push_back(row.get());
    ASSERT_FALSE(rows.empty());
    // Nothing in the component has changed yet, so this covers the plain case in which a reload
    // must leave the rows alone.
    EXPECT_TRUE(panel->reload_values());
    ASSERT_EQ(panel->get_rows().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(panel->get_rows()[i].get(), rows[i]);

    // The value of the slider's control takes the range its maximum sets.
    PVNLib::Property maximum = slider->get_property(L"MaxValue", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // Raising the maximum by 5 makes the new range differ from the one already shown, so a control
    // that was not updated cannot pass by chance.
    maximum.set_unsigned(maximum.get_unsigned() + 5);
    slider->set_property(maximum);
    ASSERT_TRUE(panel->reload_values());
    for (const auto& row : panel->get_rows())
        if (auto* control = dynamic_cast<Controls::ValueControl*>(row->m_editor);
            control != nullptr && row->m_property.get_type() == PVNLib::PROPERTY_UNSIGNED)
        {
            std::uint32_t low = 0, high = 0;
            // The range is read from the component again and not taken from the row, which makes
            // the component the reference for both limits.
            slider->read_property(row->m_property).get_unsigned_range(low, high);
            EXPECT_EQ(control->get_model().get_integer_minimum(), low)
                << Zelk::Strings::to_utf8(row->m_property.get_name());
            EXPECT_EQ(control->get_model().get_integer_maximum(), high)
                << Zelk::Strings::to_utf8(row->m_property.get_name());
        }

    // A spin edit with the focus keeps its value; without it, it takes the property's.
    open("engine/classes/ValueControl.pvxml");
    PVNLib::FilterComponent* value = manager->get_component(L"value");
    panel->show_filter_item(value, false, 0);
    PVN::PropertyEditorRow* spin_row = nullptr;
    for (const auto& row : panel->get_rows())
        if (dynamic_cast<Controls::SpinNumericEdit*>(row->m_editor) != nullptr &&
            row->m_property.get_type() == PVNLib::PROPERTY_VALUE)
            spin_row = row.get();
    ASSERT_NE(spin_row, nullptr);
    // The static_cast relies on the loop above, which accepted the row only after a dynamic_cast
    // to this very type.
    auto* edit = static_cast<Controls::SpinNumericEdit*>(spin_row->m_editor);
    form->show(Controls::SHOW_NORMAL);
    edit->set_focus();
    ASSERT_NE(form->get_focused_control(false), nullptr);
    const double shown = edit->get_real_value();
    PVNLib::Property changed = value->read_property(spin_row->m_property);
    // The component's value now differs from the edit's by 3. After the reload the edit must still
    // show the old number, as a user could be in the middle of typing.
    changed.set_value(shown + 3);
    value->set_property(changed);
    ASSERT_TRUE(panel->reload_values());
    EXPECT_EQ(edit->get_real_value(), shown);
    // Tries the other editors in turn and stops at the first that accepts the focus. The assertion
    // below makes sure that it really left the spin edit.
    for (const auto& row : panel->get_rows())
        if (row.get() != spin_row && row->m_editor != nullptr && row->m_editor->set_focus())
            break;
    ASSERT_NE(form->get_focused_control(false), edit);
    // The value shown + 4 differs from the displayed value and from the earlier shown + 3, so the
    // final check cannot be met by a late arrival of the first change.
    changed.set_value(shown + 4);
    value->set_property(changed);
    ASSERT_TRUE(panel->reload_values());
    EXPECT_EQ(edit->get_real_value(), shown + 4);
    form->show(Controls::SHOW_HIDE);
}

namespace
{

// The scroll frame follows the panel's host on every side, and the scroll box fills the frame's inside after each
// change: the box never reaches over the frame's lines.
TEST_F(ComponentSettingsTest, TheScrollBoxFillsItsFrameAfterTheHostIsResized)
{
    open("engine/classes/ValueControl.pvxml");
    panel->show_filter_item(manager->get_component(L"value"), false, 0);
    ASSERT_NE(panel->get_scroll_box(), nullptr);
    form->show(Controls::SHOW_NORMAL);
    // Handles the events that showing the window has queued, so that the layout has settled before
    // the first measurement. The same is done after each new size below.
    QCoreApplication::processEvents();
    // One larger and one smaller size than the original, then the original again, so that the box
    // has to grow, shrink and return.
    for (const Controls::ControlRect bounds :
         {Controls::ControlRect{0, 0, 472, 800}, Controls::ControlRect{0, 0, 300, 420},
          Controls::ControlRect{0, 0, 372, 700}})
    {
        host->set_bounds(bounds);
        QCoreApplication::processEvents();
        // The frame stays 20 units narrower than the host: a host of 472 gives 452, one of 300
        // gives 280.
        EXPECT_EQ(panel->get_scroll_frame()->get_bounds().width(), bounds.width() - 20);
        const Controls::ControlRect inside = panel->get_scroll_frame()->get_client_rect();
        const Controls::ControlRect box = panel->get_scroll_box()->get_bounds();
        EXPECT_LE(box.width(), inside.width()) << bounds.width();
        EXPECT_LE(box.height(), inside.height()) << bounds.width();
        // Together with the checks above this allows the box to be less than one unit short of the
        // frame's inside, but not to exceed it. With an inside width of 450, anything above 449 up
        // to 450 passes.
        EXPECT_GT(box.width(), inside.width() - 1) << bounds.width();
        EXPECT_GT(box.height(), inside.height() - 1) << bounds.width();
    }
    form->show(Controls::SHOW_HIDE);
}

} // namespace
