// Offers a newer version of the program for download, with a link to the notes of that update.
#pragma once

#include "Controls/Form.h"

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Controls
{
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class ProgramUpdateForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    explicit ProgramUpdateForm(Controls::Control* parent);
    ~ProgramUpdateForm() override;
    void release() override;
    void dispose() override {}

    // True when "Download and Install" closed it.
    bool run(const PVNLib::Version& version);
    // The text the dialog shows for the version: the version and a link to its notes page.
    static std::wstring make_text(const PVNLib::Version& version);

    Controls::Form& get_form() { return *m_form; }
    Controls::ScriptBasedControl& get_text() { return *m_text; }

private:
    void on_download(Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(Controls::ControlNotificationEventArgs& arguments);
    void on_key(Controls::KeyboardEventArgs& arguments);
    void on_link(Controls::MessageEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::ScriptBasedControl* m_text = nullptr;
};

} // namespace PVN
