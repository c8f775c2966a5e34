// Shows the shared services' message boxes as the application's alert over the parent window of the call (see
// show_message_box), on the application's environment or, before and after the application object, on one
// of its own. While a session test drives the program, its scripted responder answers instead.
#pragma once

#include "PVNCommon/MessageBox.h"

namespace PVN
{

class AlertPresenter : public PVNCommon::MessageBoxPresenter
{
public:
    std::size_t present(const PVNCommon::MessageBoxRequest& request) override;

    // Installs a presenter for the process's message boxes; the previous one is dropped.
    static void install();
};

} // namespace PVN
