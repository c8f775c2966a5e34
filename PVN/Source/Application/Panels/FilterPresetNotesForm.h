// The modal "Notes" dialog of one preset. OK with a changed text stores it in the preset and saves the filter's
// information at once; when saving fails the preset keeps the typed notes and the failure goes on to the caller.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class LocalizedEdit;
class PushButton;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class Preset;
} // namespace PVNLib

namespace PVN
{

class ApplicationResources;

class FilterPresetNotesForm : public ModalForm
{
public:
    static constexpr double WIDTH = 320;
    static constexpr double HEIGHT = 190;
    static constexpr std::uint32_t MAX_LENGTH = 500;

    // A changed note is saved into the resources' filter library folder.
    FilterPresetNotesForm(Controls::Control* parent, ApplicationResources& resources);

    // True when closed with OK, changed or not. The filter information is saved into the folder of the
    // application's filter storage.
    bool execute(PVNLib::FilterInfo& filter, PVNLib::Preset& preset);

    Controls::LocalizedEdit& get_notes_edit() { return *m_notes_edit; }

private:
    ApplicationResources& m_resources;
    void on_form_keyboard(const Controls::KeyboardEventArgs& arguments);
    void on_form_show(const Controls::ShowEventArgs& arguments);
    void on_ok_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel_click(const Controls::ControlNotificationEventArgs& arguments);

    Controls::LocalizedEdit* m_notes_edit = nullptr;
    Controls::PushButton* m_ok_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
};

} // namespace PVN
