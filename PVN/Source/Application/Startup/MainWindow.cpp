/*
 * Keeps one process-wide factory in a function-local static, built on first use; each create()
 * call runs it anew and throws while it is empty.
 */
#include "Application/Startup/MainWindow.h"

#include "Zelk_Core/Exception.h"

#include <utility>

namespace PVN
{

namespace
{

MainWindow::Create& installed()
{
    static MainWindow::Create create;
    return create;
}

} // namespace

void MainWindow::install(Create create)
{
    installed() = std::move(create);
}

std::unique_ptr<MainWindow> MainWindow::create()
{
    const Create& create = installed();
    if (!create)
        throw Zelk::StateError(L"No main window is installed.");
    return create();
}

} // namespace PVN
