// Long work on a worker thread behind the progress window: the work reports (done, total) through the function
// it gets, which throws Zelk::FileProcessingCanceled once the user cancelled; the window closes when the work
// ends. Only events cross between the threads: the worker posts its progress and its end to the application's
// environment, which the progress window's modal run processes.
#pragma once

#include "Zelk_Core/Exception.h"

#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class Control;
}

namespace PVN
{

class ProgressOperation
{
public:
    using Report = std::function<void(unsigned done, unsigned total)>;
    using Work = std::function<void(const Report& report)>;

    struct Outcome
    {
        bool finished = false;
        bool cancelled = false;
        // The failure of the work, when it failed.
        std::unique_ptr<Zelk::Exception> error;
    };

    // Runs the work on a thread of the name while the window shows the text; returns once the thread ended.
    static Outcome run(Controls::Control* parent, const std::wstring& text, const std::string& thread_name,
                       const Work& work, const std::wstring& cancel_message);
};

} // namespace PVN
