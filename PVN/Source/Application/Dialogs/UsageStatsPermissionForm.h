// Asks whether the usage stats package may be sent, with links to the pages that explain it, and lets the
// user choose how it is sent from now on (the option UsageStatsSendingType, written on OK).
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>

namespace Controls
{
class ComboBox;
} // namespace Controls

namespace PVN
{

class ServicesHost;

class UsageStatsPermissionForm : public ModalForm
{
public:
    // The services (web addresses, options) stay the caller's and outlive the window.
    UsageStatsPermissionForm(Controls::Control* parent, ServicesHost& services);

    // Shows the question with the mode selected; the mode chosen comes back whatever the answer; true for OK.
    bool run(std::uint32_t& mode);

    Controls::ComboBox& get_mode_combo() { return *m_mode; }

private:
    ServicesHost& m_services;
    Controls::ComboBox* m_mode = nullptr;
};

} // namespace PVN
