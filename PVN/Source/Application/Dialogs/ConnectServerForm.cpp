#include "Application/Dialogs/ConnectServerForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Startup/BuildInfo.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/PushButton.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 360;
constexpr double HEIGHT = 104;

} // namespace

ConnectServerForm::ConnectServerForm(Controls::Control* parent) : ModalForm(parent, WIDTH, HEIGHT, get_product_name())
{
    build([this](Controls::Panel& panel) {
        m_text = new Controls::Label(&panel);
        m_text->set_bounds({16, 14, WIDTH - 16, 34});
        m_text->set_visible(true);
        auto* bar = new Controls::ProgressBar(&panel);
        bar->set_bounds({16, 40, WIDTH - 16, 52});
        bar->set_range(0, 100);
        bar->set_visible(true);
        add_button(L"Cancel",
                   {WIDTH - 10 - DialogLayout::BUTTON_WIDTH, 68, WIDTH - 10, 68 + DialogLayout::BUTTON_HEIGHT}, 1, 0,
                   [this] { cancel(); });
        set_escape([this] { cancel(); });
    });
}

std::int32_t ConnectServerForm::run(const std::wstring& text, const std::function<void(ConnectServerForm&)>& start,
                                    const std::function<void()>& cancel)
{
    m_text->set_text(text);
    m_cancel = cancel;
    m_finished = false;
    m_result = RESULT_CANCELLED;
    start(*this);
    if (m_finished)
        return m_result;
    m_running = true;
    try
    {
        show_modal();
    }
    catch (...)
    {
        m_running = false;
        throw;
    }
    m_running = false;
    if (!m_finished)
    {
        // Closed by its close box: the same as Cancel.
        m_finished = true;
        if (m_cancel)
            m_cancel();
    }
    return m_result;
}

void ConnectServerForm::finish(std::int32_t result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    if (m_running)
        close(RESULT_OK);
}

void ConnectServerForm::cancel()
{
    if (m_finished)
        return;
    if (m_cancel)
        m_cancel();
    finish(RESULT_CANCELLED);
}

} // namespace PVN
