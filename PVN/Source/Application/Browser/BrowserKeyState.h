// The main window's keyboard area: the preview's temporary tools as the keys last set them, and the timer that
// reads the held keys again shortly after the window comes to the front.
#pragma once

#include "Application/Browser/Logic/BrowserShortcuts.h"

#include <memory>

namespace Controls
{
class TimerWrapper;
} // namespace Controls

namespace PVN
{

struct BrowserKeyState
{
    BrowserShortcuts::TemporaryTools tools;
    std::unique_ptr<Controls::TimerWrapper> activation_timer;
};

} // namespace PVN
