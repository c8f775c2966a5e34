// The selection panel of the curve editor window: one of three groups in the same place shows what
// is selected in the curve area (nothing, one or several points, one handle) and lets the user type
// or drag exact values: the point type, a point's position, the offset of several points, a handle's
// position, polar angle and length. A field changed over time (a track bar dragged, a number
// spinning) is one editing session of the window's undo list and becomes one undoable step.
#pragma once

#include "Controls/CurveEditor/CurveEditRecords.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Controls
{
class ChildControl;
class ComboBox;
class ControlNotificationEventArgs;
class CurveEditorControl;
class GroupBox;
class Label;
class Panel;
class SpinNumericEdit;
class ValueControl;
} // namespace Controls

namespace PVN
{

class UndoRedoList;
class CurveEditorOperations;

class CurvePointPanel
{
public:
    // What the panel asks of its window.
    struct Host
    {
        CurveEditorOperations* operations = nullptr;
        // Pushes the curve to the edited control and refreshes the window, leaving the field untouched.
        std::function<void(Controls::ChildControl* except)> refresh_after_change;
        std::function<void(int32_t type)> convert_selected_points;
    };

    // The groups go on the parent at 255, 392 (270 by 127); focus orders 14 to 22.
    CurvePointPanel(Controls::Panel* parent, Controls::CurveEditorControl* editor, UndoRedoList* undo_list, Host host);

    // Shows the group of the selection and sets every field but the one being edited, each without
    // its change notification.
    void update(Controls::ChildControl* except = nullptr);
    void set_hint(const std::wstring& text);
    // The field whose editing session is open, or null.
    Controls::ChildControl* get_editing_field() const { return m_editing_field; }
    // The direction in radians that the Polar Angle field stands for.
    double get_handle_direction() const;

    Controls::GroupBox* get_empty_group() const { return m_empty_group; }
    Controls::GroupBox* get_point_group() const { return m_point_group; }
    Controls::GroupBox* get_handle_group() const { return m_handle_group; }
    Controls::ComboBox* get_point_type() const { return m_point_type_combo; }
    Controls::ValueControl* get_position_x() const { return m_position_x; }
    Controls::ValueControl* get_position_y() const { return m_position_y; }
    Controls::ValueControl* get_offset_x() const { return m_offset_x; }
    Controls::ValueControl* get_offset_y() const { return m_offset_y; }
    Controls::SpinNumericEdit* get_handle_x() const { return m_handle_x; }
    Controls::SpinNumericEdit* get_handle_y() const { return m_handle_y; }
    Controls::ValueControl* get_polar_angle() const { return m_polar_angle; }
    Controls::SpinNumericEdit* get_length() const { return m_length; }

    // Opens and closes the editing session of a field. A close that fails still closes the session, with the
    // curve as the undo list describes it, and passes the failure on.
    void begin_field_session(Controls::ChildControl* field);
    void end_field_session(Controls::ChildControl* field);
    // Ends the open session, if any, with the field's value as its own step: what the window or its curve area
    // does next starts from the value the user typed or pasted.
    void finish_field_session();

private:
    // Closes the open session without a step: the undo list takes steps again, the curve goes back to where the
    // session found it, the field is let go and the panel shows the curve.
    void abandon_field_session() noexcept;
    // Runs a step of the field's session; when it fails, the session is abandoned and the failure passes on.
    template <class Step>
    void in_field_session(Controls::ChildControl* field, Step&& step);
    Controls::GroupBox* add_group(Controls::Panel* parent, const std::wstring& caption);
    Controls::Label* add_label(Controls::GroupBox* group, const std::wstring& text, double row);
    Controls::ValueControl* add_value(Controls::GroupBox* group, double row, double minimum, double maximum,
                                      std::uint32_t focus_order);
    Controls::SpinNumericEdit* add_spin(Controls::GroupBox* group, double row, std::uint32_t focus_order);

    void on_point_type(const Controls::ControlNotificationEventArgs& arguments);
    void on_field(const Controls::ControlNotificationEventArgs& arguments);
    // Applies the field's value to the curve editor control inside the point change session.
    void apply_field(Controls::ChildControl* field);
    bool is_field_changing(Controls::ChildControl* field) const;
    // A field's number, and the number shown in a field without a change notification.
    double get_field_value(Controls::ChildControl* field) const;
    void set_field_value(Controls::ChildControl* field, double number);
    bool is_boundary_selection() const;

    Controls::CurveEditorControl* m_editor;
    UndoRedoList* m_undo_list;
    Host m_host;
    Controls::GroupBox* m_empty_group = nullptr;
    Controls::GroupBox* m_point_group = nullptr;
    Controls::GroupBox* m_handle_group = nullptr;
    Controls::Label* m_hint = nullptr;
    Controls::ComboBox* m_point_type_combo = nullptr;
    Controls::Label* m_position_labels[2] = {};
    Controls::Label* m_offset_labels[2] = {};
    Controls::ValueControl* m_position_x = nullptr;
    Controls::ValueControl* m_position_y = nullptr;
    Controls::ValueControl* m_offset_x = nullptr;
    Controls::ValueControl* m_offset_y = nullptr;
    Controls::SpinNumericEdit* m_handle_x = nullptr;
    Controls::SpinNumericEdit* m_handle_y = nullptr;
    Controls::ValueControl* m_polar_angle = nullptr;
    Controls::SpinNumericEdit* m_length = nullptr;
    bool m_multiple_shown = false;
    bool m_updating = false;
    Controls::ChildControl* m_editing_field = nullptr;
};

} // namespace PVN
