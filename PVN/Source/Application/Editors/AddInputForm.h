// The modal "Add New Input" dialog of the input editor: the display name of a new input and its kind. OK checks
// the name against the editor's inputs and fills the caller's descriptor (name and caption, type, samplable
// flag); any other end leaves the descriptor as it was.
#pragma once

#include "Application/Dialogs/ModalForm.h"
#include "Application/Editors/InputRowPainter.h"

namespace Controls
{
class DrawItemEventArgs;
class Edit;
class ListBox;
class MeasureItemEventArgs;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class ConnectionPointDescriptor;
}

namespace PVN
{

class InputEditorForm;

class AddInputForm : public ModalForm
{
public:
    static constexpr double WIDTH = 177;
    static constexpr double HEIGHT = 311;

    // A child window of the input editor's form; the name is judged by the editor's rules against its inputs.
    explicit AddInputForm(InputEditorForm& owner);

    bool execute(PVNLib::ConnectionPointDescriptor& descriptor);

    Controls::Edit& get_name_edit() { return *m_name; }
    Controls::ListBox& get_type_list() { return *m_types; }

private:
    void on_ok();
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_measure(Controls::MeasureItemEventArgs& arguments);
    void on_draw(const Controls::DrawItemEventArgs& arguments);

    InputEditorForm& m_owner;
    PVNLib::ConnectionPointDescriptor* m_descriptor = nullptr;
    InputRowPainter m_painter;
    Controls::Edit* m_name = nullptr;
    Controls::ListBox* m_types = nullptr;
};

} // namespace PVN
