// A shown form with a filter preview over a cache storage, event records at positions, and pixel
// probes of the painted preview, for the preview control's tests.
#pragma once

#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "PVNLib/CacheStorage.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI/NSResponder_Wrapper.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace PreviewTests {

enum NativeButton : std::uint32_t { LEFT = 1, RIGHT = 2, MIDDLE = 4 };

inline bool send_mouse(Controls::Control& control, std::int32_t id, double x, double y, std::uint32_t button,
                       std::uint64_t modifiers = 0, std::int64_t clicks = 1)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = id == Zelk::EC_EVENT_MOUSE_MOVED ? Zelk::PET_MOUSE_MOVED : Zelk::PET_LEFT_MOUSE_DOWN;
    event->click_count = clicks;
    event->modifier_flags = modifiers;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, event);
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS,
                             id == Zelk::EC_EVENT_MOUSE_UP || id == Zelk::EC_EVENT_MOUSE_MOVED ? 0 : button);
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    return view.send_event(record);
}

inline bool send_wheel(Controls::Control& control, double delta, double x, double y)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_SCROLL_WHEEL;
    event->scrolling_delta_y = delta;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_WHEEL, event);
    record.set_long(Zelk::EC_PARAM_WHEEL_KIND, 1);
    return view.send_event(record);
}

inline bool send_magnify(Controls::Control& control, double magnification, bool first, double x, double y)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_MAGNIFY;
    event->magnification = magnification;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    return Zelk::send_magnify_event(view, event, first);
}

inline bool send_key(Controls::Form& form, char16_t character, std::uint64_t modifiers = 0)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_KEY_DOWN,
                             std::make_shared<Zelk::PlatformEvent>());
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    record.set_char(Zelk::EC_PARAM_CHARACTER, character);
    record.set_unsigned(Zelk::EC_PARAM_KEY_CODE, 0);
    return form.get_handle().get_window()->send_event(record);
}

inline std::array<int, 3> rgb_at(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Runs the environment's passes for about the given seconds.
class StopAfter : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit StopAfter(double seconds) : m_end(Zelk::OS::get_time() + seconds) {}
    StopAfter(const StopAfter& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_end(other.m_end) {}
    bool equals(const Zelk::OS::Task& other) const override { return this == &other; }
    bool process(Zelk::OS::Environment& environment) override
    {
        if (Zelk::OS::get_time() >= m_end) {
            environment.remove_task(*this);
            environment.stop();
        }
        return true;
    }
    bool is_notification_required() const override { return true; }
    StopAfter* clone() const override { return new StopAfter(*this); }

private:
    double m_end;
};

class PreviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        cursors = ParvaneTest::write_preview_cursor_images(std::filesystem::temp_directory_path() /
                                                           ("parvane-preview-cursors-" + std::to_string(::getpid())));
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 520, 420});
        form->show(Controls::SHOW_NORMAL);
        preview = new Controls::FilterPreview(&storage, form.get(), cursors);
        preview->set_bounds({0, 0, 400, 300});
    }
    void TearDown() override
    {
        if (form) {
            if (form->is_visible())
                form->show(Controls::SHOW_HIDE);
            form->release();
            form.reset();
        }
        storage.release();
    }
    QImage grab() { return preview->get_handle().get_view()->get_native_view()->grab().toImage(); }
    void run_environment(double seconds)
    {
        environment.add_task(StopAfter(seconds), L"stop_after");
        environment.run();
    }

    Zelk::OS::Environment environment;
    PVNLib::CacheStorage storage{512 << 20, std::filesystem::temp_directory_path().wstring()};
    std::wstring cursors;
    std::unique_ptr<Controls::Form> form;
    Controls::FilterPreview* preview = nullptr;
};

}  // namespace PreviewTests
