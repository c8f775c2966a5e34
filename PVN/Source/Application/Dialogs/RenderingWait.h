// The wait of a save or an export for the renders it writes from: the "Rendering..." window runs modally until
// those renders have ended, however they end, or until the user cancels. A render ends when it is complete, when
// it was stopped (nothing is left to render), or when one of its items failed (that block stays empty however
// long the rest renders). The owner says how the renders stand; their events (a finished block, a stop) reach
// update(), which moves the bar and ends the run once they have ended, and a failure reaches fail(). UI thread
// only.
#pragma once

#include "Zelk_Core/Object.h"

#include <functional>

namespace PVNLib
{
class RenderingManager;
}

namespace PVN
{

class FileProcessingForm;

class RenderingWait : public Zelk::Features::NonCopyable
{
public:
    // How the renders waited for stand: their completed fraction (0 to 1), whether they have all ended, and
    // whether one of them failed (which ends the wait too: the picture cannot be whole).
    struct State
    {
        double fraction = 0;
        bool ended = false;
        bool failed = false;
    };
    using Probe = std::function<State()>;

    enum class Outcome
    {
        // Every render ended; the owner checks whether the picture is whole.
        ended,
        failed,
        cancelled,
    };

    // The state of one render: its completed fraction, ended when complete (a stopped render has nothing left to
    // do); its failures are the owner's to tell.
    static State state_of(const PVNLib::RenderingManager& manager);

    // Runs the window with "Rendering..." until the renders have ended or the user cancels; the renders that
    // have ended already (a failure before the wait) end it at once, without a window.
    Outcome run(FileProcessingForm& window, Probe probe);
    bool is_waiting() const { return m_window != nullptr; }
    // An event of the renders waited for: the bar follows them and the run ends once they have ended.
    void update();
    // A render waited for failed: the run ends, failed.
    void fail();

private:
    FileProcessingForm* m_window = nullptr;
    Probe m_probe;
    bool m_failed = false;
};

} // namespace PVN
