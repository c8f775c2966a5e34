// The modal progress window of long work as the work sees it: the work's owner makes it over a window, moves its
// bar, runs it from the event loop and ends the run. The dialogs' file processing window implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Controls
{
class Control;
}

namespace PVN
{

class ProgressWindow
{
public:
    // Makes a progress window over the parent.
    using Factory = std::function<std::unique_ptr<ProgressWindow>(Controls::Control* parent)>;

    virtual ~ProgressWindow() = default;
    // Closes the window; before it is destroyed.
    virtual void release() = 0;

    // The modal run with the text of an import of pictures; the modal result (1 completed, 2 cancelled).
    virtual std::int32_t execute_importing() = 0;
    // Ends the run completed.
    virtual void complete() = 0;
    // Whether the last run ended other than by complete() (Cancel or Escape); read by workers.
    virtual bool is_cancelled() const = 0;
    // Done of total.
    virtual void set_progress(std::uint32_t done, std::uint32_t total) = 0;
};

} // namespace PVN
