// The progress window's own Cancel, clicked once while the window is up and the worker holds for it: the work
// holds, still reporting, until then (only slow work shows the window), so that the click lands where the test
// wants it. Measures the time from the click to the operation's end.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"
#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/PushButton.h"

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
            if (m_clicked || !form.get_form().is_visible())
                return;
            const bool click = m_holding.load();
            if (click)
            {
                m_click_time = std::chrono::steady_clock::now();
                click_native(form.get_cancel_button());
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shown = true;
            m_clicked = click;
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
    // Worker thread: reports the step again until the click (at most 30 seconds).
    void hold(const PVN::FileProcessingOperation::Progress& progress, std::uint32_t step, std::uint32_t total,
              std::uint64_t stage = 0, std::uint64_t stages = 0)
    {
        m_holding = true;
        wait(progress, step, total, stage, stages, m_clicked);
    }

    // Call once the operation has ended.
    void stop() { m_poll.stop(); }
    bool clicked() const { return m_clicked.load(); }
    std::chrono::steady_clock::duration since_click() const { return std::chrono::steady_clock::now() - m_click_time; }

private:
    void wait(const PVN::FileProcessingOperation::Progress& progress, std::uint32_t step, std::uint32_t total,
              std::uint64_t stage, std::uint64_t stages, const std::atomic<bool>& until)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!until && std::chrono::steady_clock::now() < limit)
        {
            lock.unlock();
            progress(step, total, stage, stages);
            lock.lock();
            m_signal.wait_for(lock, std::chrono::milliseconds(10), [&] { return until.load(); });
        }
    }

    QTimer m_poll;
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_clicked{false};
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::chrono::steady_clock::time_point m_click_time;
};

} // namespace ParvaneApplicationTest
