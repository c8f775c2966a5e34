// The small window that runs while the program talks to the online library: a text, a busy bar and Cancel.
// The work is started by the caller's function once the window runs and ends when the download storage's
// answer calls finish. Stands in for the library connection window until that window exists.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class Label;
} // namespace Controls

namespace PVN
{

class ConnectServerForm : public ModalForm
{
public:
    static constexpr std::int32_t RESULT_CANCELLED = RESULT_CANCEL;

    explicit ConnectServerForm(Controls::Control* parent);

    // Shows the text and runs start; returns the result given to finish, or RESULT_CANCELLED when the user
    // cancelled (then cancel runs first). A finish during start ends the run at once.
    std::int32_t run(const std::wstring& text, const std::function<void(ConnectServerForm&)>& start,
                     const std::function<void()>& cancel);
    void finish(std::int32_t result);

private:
    void cancel();

    Controls::Label* m_text = nullptr;
    std::function<void()> m_cancel;
    bool m_running = false;
    bool m_finished = false;
    std::int32_t m_result = RESULT_CANCELLED;
};

} // namespace PVN
