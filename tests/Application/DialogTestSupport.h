// Driving the application's dialogs on the offscreen platform: keys and the close box sent to a form's window
// while it runs modally, and the alerts answered by a script that keeps every request.
#pragma once

#include "Application/ApplicationTestSupport.h"

#include "PVNCommon/MessageBox.h"

#include "Controls/Form.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

inline Zelk::NSWindow_Wrapper& window_of(Controls::Form& form)
{
    return *form.get_handle().get_window();
}

inline void press_key(Controls::Form& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window_of(form).get_native_window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window_of(form).get_native_window(), &release);
}

// A click on a native button (a radio button or a check box) as the user makes it.
inline void click_native(Controls::Control& control)
{
    auto* button = qobject_cast<QAbstractButton*>(control.get_handle().get_view()->get_native_view());
    ASSERT_NE(button, nullptr);
    button->click();
}

inline void close_box(Controls::Form& form)
{
    window_of(form).send_close_query();
}

// Runs the steps one after the other, each on its own pass of the event loop, while a modal run goes on.
inline void later(std::vector<std::function<void()>> steps)
{
    if (steps.empty())
        return;
    auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    QTimer::singleShot(0, [remaining] {
        const std::function<void()> step = remaining->front();
        remaining->erase(remaining->begin());
        step();
        later(*remaining);
    });
}

// The alerts of the test answered in order by button title (the default button once the script ends).
class ScriptedAlerts
{
public:
    explicit ScriptedAlerts(std::vector<std::wstring> answers = {})
    {
        auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers));
        m_presenter = presenter.get();
        PVNCommon::set_message_box_presenter(std::move(presenter));
    }
    ~ScriptedAlerts() { PVNCommon::set_message_box_presenter(nullptr); }
    ScriptedAlerts(const ScriptedAlerts&) = delete;
    ScriptedAlerts& operator=(const ScriptedAlerts&) = delete;

    const std::vector<PVNCommon::MessageBoxRequest>& requests() const { return m_presenter->get_requests(); }
    std::vector<std::wstring> messages() const
    {
        std::vector<std::wstring> texts;
        for (const PVNCommon::MessageBoxRequest& request : requests())
            texts.push_back(request.message);
        return texts;
    }

private:
    PVNCommon::ScriptedMessageBoxPresenter* m_presenter;
};

} // namespace ParvaneApplicationTest
