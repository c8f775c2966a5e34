// The progress window's own Cancel, clicked once while the window is up and the worker holds for it: the work
// holds, still reporting, until then (only slow work shows the window), so that the click lands where the test
// wants it. The click ends the window's run, and the run's end is where the owner asks the worker to stop: the
// hold lasts until the window is down again. Counts the work's reports after that: a cancel that ends the work
// leaves at most the report that answers it, whatever the machine's load. The time the window's thread spent
// blocked in the click tells whether it waited for the worker (which holds until the run has ended, so a click
// that waited would block for the hold's 30 seconds).
#pragma once

#include "Application/Browser/FileProcessingOperation.h"
#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/PushButton.h"

#include "support/ThreadWaits.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ParvaneApplicationTest
{

class ProgressCancelClick
{
public:
    explicit ProgressCancelClick(PVN::FileProcessingForm& form)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &form] {
            if (m_clicked)
                return;
            if (m_clicking)
            {
                // The run the click ended has returned once the window is down and the form holds the cancelled
                // flag, which the worker reads at its next step (the window goes down inside the run, before it).
                if (form.get_form().is_visible() || !form.is_cancelled())
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_clicked = true;
                m_signal.notify_all();
                return;
            }
            if (!form.get_form().is_visible())
                return;
            if (m_holding.load())
            {
                // The held worker stops reporting meanwhile: a click that waited for it would wait out the hold.
                m_clicking = true;
                const ParvaneTest::ThreadWaits waits;
                click_native(form.get_cancel_button());
                m_click_blocked = waits.blocked_seconds();
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shown = true;
            m_signal.notify_all();
        });
        m_poll.start(5);
    }

    // Worker thread: reports the step again until the window is up (at most 30 seconds).
    void wait_until_shown(const PVN::FileProcessingOperation::Progress& progress, std::uint32_t step,
                          std::uint32_t total)
    {
        wait(progress, step, total, 0, 0, m_shown);
    }
    // Worker thread: reports the step again until the run the click ended has returned (at most 30 seconds).
    void hold(const PVN::FileProcessingOperation::Progress& progress, std::uint32_t step, std::uint32_t total,
              std::uint64_t stage = 0, std::uint64_t stages = 0)
    {
        m_holding = true;
        wait(progress, step, total, stage, stages, m_clicked);
    }

    // Worker thread: the work reports a step; counted once the click came.
    void report()
    {
        if (m_clicked)
            ++m_reports_after_click;
    }
    int reports_after_click() const { return m_reports_after_click.load(); }

    // Call once the operation has ended.
    void stop() { m_poll.stop(); }
    bool clicked() const { return m_clicked.load(); }
    // Seconds the window's thread was blocked in the click (-1 before it).
    double click_blocked_seconds() const { return m_click_blocked; }

private:
    void wait(const PVN::FileProcessingOperation::Progress& progress, std::uint32_t step, std::uint32_t total,
              std::uint64_t stage, std::uint64_t stages, const std::atomic<bool>& until)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!until && std::chrono::steady_clock::now() < limit)
        {
            if (!m_clicking)
            {
                lock.unlock();
                progress(step, total, stage, stages);
                lock.lock();
            }
            m_signal.wait_for(lock, std::chrono::milliseconds(10), [&] { return until.load(); });
        }
    }

    QTimer m_poll;
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_clicking{false};
    std::atomic<bool> m_clicked{false};
    std::atomic<int> m_reports_after_click{0};
    std::mutex m_mutex;
    std::condition_variable m_signal;
    double m_click_blocked = -1.0;
};

} // namespace ParvaneApplicationTest
