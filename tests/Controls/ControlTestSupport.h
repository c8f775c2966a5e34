// A shown form with recording child controls, and builders of native event records, for the
// control library's tests.
#pragma once

#include "support/QtTestApplication.h"

#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ControlsTests
{

// A child control with its own framework view that records the slots it receives.
class RecordingChild : public Controls::ChildControl
{
public:
    explicit RecordingChild(Controls::Control* parent, const Controls::ControlRect& bounds = {10, 10, 60, 40})
        : Controls::ChildControl(parent)
    {
        construct_or_release([&] {
            attach_handle(
                Controls::NativeHandle::of_view(Zelk::NSView_Wrapper::create_custom_view({0, 0, 0, 0}, false, false)));
            set_bounds(bounds);
            set_visible(true);
        });
    }
    ~RecordingChild() override { prepare_destruction(); }

    void on_mouse_down(Controls::MouseEvent& event) override { record("down", event); }
    void on_double_click(Controls::MouseEvent& event) override { record("double", event); }
    void on_mouse_enter(Controls::MouseEvent& event) override
    {
        calls.push_back("enter");
        Controls::ChildControl::on_mouse_enter(event);
    }
    void on_mouse_leave(Controls::MouseEvent& event) override
    {
        calls.push_back("leave");
        if (on_leave)
            on_leave();
        Controls::ChildControl::on_mouse_leave(event);
    }
    void on_key_down(Controls::KeyboardEvent& event) override { record_key("key_down", event); }
    void on_key_up(Controls::KeyboardEvent& event) override { record_key("key_up", event); }
    void on_sys_key_down(Controls::KeyboardEvent& event) override { record_key("sys_key_down", event); }
    void on_key_char(Controls::KeyboardEvent& event) override
    {
        event.processed = true;
        calls.push_back("char");
    }
    void on_child_notification(Controls::ChildControl* child, std::int32_t code) override
    {
        notifications.push_back(code);
        Controls::ChildControl::on_child_notification(child, code);
    }

    std::vector<std::string> calls;
    std::vector<std::int32_t> keys;
    std::vector<std::int32_t> notifications;
    // Presses go on to the child control's own handling (drags, context menus).
    bool pass_mouse = false;
    bool handle_keys = false;
    bool stop_propagation = false;
    std::function<void()> on_leave;

private:
    void record(const char* name, Controls::MouseEvent& event)
    {
        calls.push_back(name);
        if (pass_mouse)
        {
            if (std::string(name) == "double")
                Controls::ChildControl::on_double_click(event);
            else
                Controls::ChildControl::on_mouse_down(event);
            return;
        }
        event.processed = true;
        event.set_handled();
    }
    void record_key(const char* name, Controls::KeyboardEvent& event)
    {
        calls.push_back(name);
        keys.push_back(event.key);
        event.processed = true;
        if (handle_keys)
            event.set_handled();
        if (stop_propagation)
            event.propagate = false;
    }
};

class ControlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 320, 220});
    }
    void TearDown() override
    {
        if (form)
        {
            // A top-level form is hidden by its owner before it is released.
            if (form->is_visible())
                form->show(Controls::SHOW_HIDE);
            form->release();
            form.reset();
        }
    }

    Zelk::NSView_Wrapper* view_of(Controls::Control& control) { return control.get_handle().get_view(); }
    Zelk::NSWindow_Wrapper* window_of(Controls::Control& control) { return control.get_handle().get_window(); }

    // The environment that runs the forms (the test thread owns it); outlives them.
    Zelk::OS::Environment environment;
    std::unique_ptr<Controls::Form> form;
};

inline Zelk::PlatformEventRef platform_event(std::int32_t type, std::int64_t click_count = 1,
                                             std::uint64_t modifiers = 0)
{
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = type;
    event->click_count = click_count;
    event->modifier_flags = modifiers;
    return event;
}

// A key record as the window layer builds it.
inline Zelk::NativeEvent key_record(std::int32_t id, char16_t character, std::uint64_t modifiers = 0,
                                    std::uint32_t key_code = 0)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_KEYBOARD, id, platform_event(Zelk::PET_KEY_DOWN, 0, modifiers));
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    if (id != Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED)
    {
        record.set_char(Zelk::EC_PARAM_CHARACTER, character);
        record.set_unsigned(Zelk::EC_PARAM_KEY_CODE, key_code);
    }
    return record;
}

} // namespace ControlsTests
