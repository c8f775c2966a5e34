// The balloon that lists what is wrong with one field of the input editor: a frameless window shaped as a
// rounded body with a beak whose tip touches the field, the rule messages and a close cross. It runs modally
// until Escape, its cross or hide closes it; the editor's handlers that move, refill or hide it run from within
// that run.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_UI/Geometry.h"

#include <memory>
#include <string>

namespace Controls
{
class Control;
class ControlNotificationEventArgs;
class Form;
class KeyboardEventArgs;
} // namespace Controls

namespace PVN
{

class InputsValidatorBalloonControl;
class ServicesHost;

class InputsValidatorBalloon : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Its form runs in the services' environment; its cross is the services' close cross.
    InputsValidatorBalloon(Controls::Control* parent, ServicesHost& services);
    ~InputsValidatorBalloon() override;
    void release() override;
    void dispose() override {}

    // Lays the text out, places the beak's tip on the anchor (screen coordinates) and runs the balloon modally,
    // returning when it is closed; when it is shown already, only moves and refills it and brings it to the front.
    void show(const Zelk::NativePoint& anchor, const std::wstring& text);
    // Keeps the size; the beak's tip on the anchor.
    void move_to(const Zelk::NativePoint& anchor);
    // Ends the modal run with the cancel result; nothing when hidden.
    void hide();
    bool is_visible() const;

    Controls::Form& get_form() { return *m_form; }
    InputsValidatorBalloonControl& get_control() { return *m_control; }

private:
    void on_close(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    InputsValidatorBalloonControl* m_control = nullptr;
};

} // namespace PVN
