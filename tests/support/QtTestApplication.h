// The QApplication of the Qt test program: created once before the tests, on the offscreen
// platform so that no display is needed.
#pragma once

class QApplication;

namespace ZelkQtTests
{

QApplication& application();

} // namespace ZelkQtTests
