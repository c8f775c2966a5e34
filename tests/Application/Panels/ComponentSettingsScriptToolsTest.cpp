// The component settings panel's script tools run their dialogs modally on the offscreen platform: a changed
// value leaves as the panel's event, a dialog closed without a change or cancelled raises nothing, and an item
// that is not a script component is refused. The "Input Editor..." and information buttons act on their press.
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/CustomClassChangeEventArgs.h"
#include "Application/Panels/ScriptSettingsChangeEventArgs.h"

#include "Application/DialogTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "support/ExceptionMessage.h"

#include "Controls/Form.h"
#include "Controls/MessageEvents.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/WidgetTestSupport.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_UI/NativeEvent.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;

// The shown dialog of the title (the window layer adds Qt's modified-mark placeholder to it): Escape, Return, or a click on the check box with the caption first.
void answer(const QString& title, int key, const QString& check_box = QString())
{
    QWidget* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle().startsWith(title))
            dialog = window;
    ASSERT_NE(dialog, nullptr);
    if (!check_box.isEmpty())
    {
        bool clicked = false;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == check_box)
            {
                button->click();
                clicked = true;
            }
        ASSERT_TRUE(clicked);
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &release);
}

// The button's own action, as a click or a key gives it; true when it comes back taken.
bool press_native(Controls::Control& button)
{
    Zelk::NativeEvent action(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
    action.set_pointer(Zelk::EC_PARAM_SOURCE, &WidgetTests::native_view(button));
    return WidgetTests::native_view(button).send_event(action);
}

class ComponentSettingsScriptToolsTest : public ApplicationFixture
{
public:
    void on_locate(const Controls::ControlNotificationEventArgs& args)
    {
        info_presses.emplace_back(L"Locate", args.sender);
    }
    void on_detach(const Controls::ControlNotificationEventArgs& args)
    {
        info_presses.emplace_back(L"Detach", args.sender);
    }
    void on_change(const Zelk::Events::BaseEventArgs& args)
    {
        if (const auto* inputs = dynamic_cast<const PVN::CustomClassChangeEventArgs*>(&args))
            class_changes.push_back(inputs->new_definition->get_interface_description().size());
        if (const auto* settings = dynamic_cast<const PVN::ScriptSettingsChangeEventArgs*>(&args))
            settings_changes.push_back(settings->new_settings.is_randomizable() !=
                                       settings->old_settings.is_randomizable());
    }

protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 400, 720});
        host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
        host->set_bounds({0, 0, 372, 700});
        host->set_visible(true);
        panel = std::make_unique<PVN::ComponentSettings>(form.get(), nullptr, &PVN::ServicesHost::get(),
                                                         &PVN::LocalApplication::get_instance());
        panel->set_parent_control(host);
        panel->m_custom_class_change.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ComponentSettingsScriptToolsTest::on_change));
        panel->m_script_settings_change.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ComponentSettingsScriptToolsTest::on_change));
        PVNLib::Version version;
        ASSERT_EQ(filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/scripts/PerlinSine.pvxml", version),
                  PVNLib::FILTER_READ_OK);
        manager = application->create_rendering_manager(application->get_data_exchange(),
                                                        *application->get_data_exchange_storage(), true, true);
        manager->reload_filter(&filter);
        panel->set_component_manager(&manager->get_component_manager());
    }
    void TearDown() override
    {
        panel->release();
        panel.reset();
        form->release();
        form.reset();
        manager->release();
        manager.reset();
        ApplicationFixture::TearDown();
    }

    std::unique_ptr<Controls::Form> form;
    Controls::Panel* host = nullptr;
    std::unique_ptr<PVN::ComponentSettings> panel;
    PVNLib::FilterInfo filter;
    std::unique_ptr<PVNLib::RenderingManager> manager;
    std::vector<std::size_t> class_changes;
    std::vector<bool> settings_changes;
    std::vector<std::pair<std::wstring, Controls::UIObject*>> info_presses;
};

TEST_F(ComponentSettingsScriptToolsTest, TheDialogsRaiseOnlyWhatTheUserChanged)
{
    panel->show_filter_item(manager->get_component_manager().get_component(L"script"), false, 0);
    ASSERT_NE(panel->get_script_settings_button(), nullptr);
    Controls::PushButton& settings = *panel->get_script_settings_button();
    Controls::PushButton& inputs = *panel->get_input_editor_button();
    EXPECT_TRUE(settings.is_enabled());
    EXPECT_TRUE(inputs.is_enabled());

    // Cancelled, then accepted unchanged: nothing; then with the variation flag turned over: one change.
    later({[] { answer(QStringLiteral("Script Settings"), Qt::Key_Escape); }});
    click_native(settings);
    later({[] { answer(QStringLiteral("Script Settings"), Qt::Key_Return); }});
    click_native(settings);
    EXPECT_TRUE(settings_changes.empty());
    later({[] {
        answer(QStringLiteral("Script Settings"), Qt::Key_Return,
               QStringLiteral("Makes use of the global Variation setting"));
    }});
    click_native(settings);
    EXPECT_EQ(settings_changes, std::vector<bool>{true});

    // The input editor opens on the button's press; closed with Escape it raises nothing, and the press comes
    // back taken all the same. Confirmed, it answers a new definition, unchanged or not, and that is raised.
    later({[] { answer(QStringLiteral("Input Editor"), Qt::Key_Escape); }});
    EXPECT_TRUE(press_native(inputs));
    EXPECT_TRUE(class_changes.empty());
    later({[] { answer(QStringLiteral("Input Editor"), Qt::Key_Return); }});
    EXPECT_TRUE(press_native(inputs));
    ASSERT_EQ(class_changes.size(), 1u);
}

TEST_F(ComponentSettingsScriptToolsTest, ItemsThatAreNoScriptComponentsAreRefused)
{
    Controls::ControlNotificationEventArgs args(nullptr);
    Zelk::NativeEvent native(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
    Controls::MessageEvent message(native);
    Controls::MouseEvent mouse(message, nullptr);
    Controls::MouseEventArgs press(nullptr, mouse);
    EXPECT_EQ(message_of([&] {
                  panel->on_input_editor_click(press);
              }).rfind(L"Unable to open the input editor for the filter item '", 0),
              0u);
    // A refused press is not taken.
    EXPECT_FALSE(mouse.handled);
    EXPECT_EQ(message_of([&] {
                  panel->on_script_settings_click(args);
              }).rfind(L"Unable to modify script settings for the filter item '", 0),
              0u);
    panel->show_filter_item(manager->get_component_manager().get_component(L"result"), false, 0);
    EXPECT_EQ(message_of([&] { panel->on_input_editor_click(press); }).rfind(L"Unable to open the input editor", 0),
              0u);
    // A renderable component that has no script settings to edit: nothing happens.
    EXPECT_NO_THROW(panel->on_script_settings_click(args));
    EXPECT_TRUE(settings_changes.empty());
}

// The information button's press raises "Locate" as a notification from the button and comes back taken; the
// button of an item without one (a connection warning) is hidden and its press raises nothing.
TEST_F(ComponentSettingsScriptToolsTest, TheInformationButtonActsOnItsPress)
{
    panel->m_locate_click.set_handler(Zelk::Events::make_invoke_adapter(
        static_cast<ComponentSettingsScriptToolsTest*>(this), &ComponentSettingsScriptToolsTest::on_locate));
    panel->m_detach_click.set_handler(Zelk::Events::make_invoke_adapter(
        static_cast<ComponentSettingsScriptToolsTest*>(this), &ComponentSettingsScriptToolsTest::on_detach));
    panel->show_filter_item(manager->get_component_manager().get_component(L"result"), true, 2);
    Controls::PushButton& button = *panel->get_info_button();
    ASSERT_TRUE(button.is_visible());
    EXPECT_EQ(button.get_text(), L"Locate");
    EXPECT_TRUE(press_native(button));
    ASSERT_EQ(info_presses.size(), 1u);
    EXPECT_EQ(info_presses.front().first, L"Locate");
    EXPECT_EQ(info_presses.front().second, static_cast<Controls::UIObject*>(&button));

    info_presses.clear();
    PVNLib::ConnectionPoint* point = nullptr;
    for (const auto& [name, item] : manager->get_component_manager().get_components())
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(item);
            renderable != nullptr && renderable->get_interface().get_connection_points_count() > 0)
            point = *renderable->get_interface().begin();
    ASSERT_NE(point, nullptr);
    panel->show_filter_item(point, true, 9);
    EXPECT_FALSE(panel->get_info_button()->is_visible());
    press_native(*panel->get_info_button());
    EXPECT_TRUE(info_presses.empty());
}

} // namespace
