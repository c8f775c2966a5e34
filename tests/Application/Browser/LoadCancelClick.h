// The Cancel of the progress window that a slow source image load shows, clicked once as soon as the window
// runs; the window's clock moves three seconds at each reading so that the load's first step is already slow.
#pragma once

#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/FilterBrowserForm.h"

#include "Controls/Form.h"
#include "Controls/Widgets/PushButton.h"

#include <QObject>
#include <QTimer>

#include <string>

namespace ParvaneApplicationTest
{

// Clicks Cancel once in the first running window whose title is not the one left out, as soon as it runs.
class RunningFormCancel
{
public:
    explicit RunningFormCancel(Zelk::OS::Environment& environment, std::wstring left_out = std::wstring())
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &environment, left_out] {
            Controls::Form* form = Controls::Form::get_running_form(environment);
            if (m_clicked || form == nullptr || (!left_out.empty() && form->get_text() == left_out))
                return;
            if (auto* cancel = find_control<Controls::PushButton>(*form, L"Cancel"))
            {
                m_clicked = true;
                cancel->perform_click();
            }
        });
        m_poll.start(1);
    }
    bool clicked() const { return m_clicked; }

private:
    QTimer m_poll;
    bool m_clicked = false;
};

class LoadCancelClick
{
public:
    LoadCancelClick(PVN::FilterBrowserForm& window, Zelk::OS::Environment& environment) : m_cancel(environment)
    {
        window.set_clock([this] { return m_clock += 3.0; });
    }
    bool clicked() const { return m_cancel.clicked(); }

private:
    double m_clock = 0;
    RunningFormCancel m_cancel;
};

} // namespace ParvaneApplicationTest
