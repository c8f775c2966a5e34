// Helpers of the tests that leave a window while its server stalls: an action run as soon as a condition holds
// during a modal run, and a click on a button of a window by its caption.
#pragma once

#include "Application/DialogTestSupport.h"

#include "Controls/Form.h"

#include <QAbstractButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ParvaneApplicationTest
{

// Runs the action once the condition holds, looking every millisecond while a modal run goes on, for as long
// as the timer answered is kept.
[[nodiscard]] inline std::unique_ptr<QTimer> when(std::function<bool()> ready, std::function<void()> action)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout,
                     [timer = timer.get(), ready = std::move(ready), action = std::move(action)] {
                         if (!ready())
                             return;
                         timer->stop();
                         action();
                     });
    timer->start(1);
    return timer;
}

inline void click(Controls::Form& form, const QString& caption)
{
    for (QAbstractButton* button : window_of(form).get_native_window()->findChildren<QAbstractButton*>())
        if (button->text() == caption)
            return button->click();
    ADD_FAILURE() << "no button " << caption.toStdString();
}

} // namespace ParvaneApplicationTest
