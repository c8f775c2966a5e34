// The curve editor's content without a window: the point set being edited with the two point
// curves built from it (the quadratic one evaluates, the linear one is drawn), the selection with
// its algebra, the drag offset and the point change session, the inspection point, the record
// builders and the replay operations through which undo and redo change the points again. Every
// change of the points rebuilds both curves from the point set.
#pragma once

#include "Controls/CurveEditor/CurveEditRecords.h"
#include "Controls/CurveEditor/CurveSelection.h"
#include "PVNLib/Core/ControlPoints.h"
#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/PointCurve.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Controls
{

// Kinds of a selection change.
enum CurveSelectionKind : int32_t
{
    CURVE_SELECT_REPLACE = 0,
    CURVE_SELECT_ADD = 1,
    CURVE_SELECT_TOGGLE = 2,
};

// The vector snapped to the nearest of the eight directions: the axes keep one component, the
// diagonals give both the smaller magnitude with their own signs.
PVNLib::CurveVector constrain_vector(const PVNLib::CurveVector& v);

class CurveEditorModel
{
public:
    CurveEditorModel();
    // Releases the two point curves.
    ~CurveEditorModel();
    // Releases the quadratic curve (once; the destructor releases what is left).
    void release_quadratic();
    CurveEditorModel(const CurveEditorModel&) = delete;
    CurveEditorModel& operator=(const CurveEditorModel&) = delete;

    // Nothing when the points, continuations and periodic flag equal the current curve's; else a
    // new point set, both curves and an Empty selection. True when the curve was taken.
    bool set_curve(const PVNLib::CurveDefinition& definition);
    const PVNLib::CurveDefinition& get_curve() const { return m_quadratic.get_definition(); }
    bool has_points() const { return m_points != nullptr; }
    // Zelk::StateError "The curve editor has no curve" without a point set.
    const PVNLib::ControlPointSet& get_point_set() const;
    const PVNLib::ControlPoint& get_point(uint64_t index) const;
    const PVNLib::PointCurveQuadratic& get_quadratic() const { return m_quadratic; }
    PVNLib::PointCurveLinear& get_linear() { return m_linear; }
    const PVNLib::PointCurveLinear& get_linear() const { return m_linear; }
    // The continuation types of the curve (the points stay).
    void set_continuation_types(int32_t left, int32_t right);
    // The point set's periodic flag; the boundary points follow the point set's rules.
    void set_periodic(bool periodic);

    // Selection.
    const CurveSelection& get_selection() const { return m_selection; }
    void set_selection_direct(const CurveSelection& selection) { m_selection = selection; }
    const CurveSelection& get_selection_at_press() const { return m_selection_at_press; }
    // At a press: the selection is kept as it was and the last rubber-band hits are forgotten.
    void remember_selection_at_press();
    // Replace, add or toggle; for add and toggle g becomes the last rubber-band hits. A non-empty
    // result deletes the inspection point: true when it did.
    bool change_selection(int32_t kind, const CurveSelection& g);
    const CurveSelection& get_hit_at_press() const { return m_hit_at_press; }
    void set_hit_at_press(const CurveSelection& hit) { m_hit_at_press = hit; }

    // Offset of the current drag relative to where the selection started.
    const CurveOffset& get_offset() const { return m_offset; }
    void set_offset(const CurveOffset& offset) { m_offset = offset; }

    // The point change session.
    bool is_point_change_open() const { return m_point_change_open; }
    bool has_points_before_drag() const { return !m_points_before_drag.empty(); }
    void begin_point_change();
    // The record of the session so far: the changed points as they were before, the offsets and the
    // hit at press.
    ModifyPointInfo end_point_change() const;
    void finish_point_change();
    // Ends an open session without a record: the points and the offset go back to where it found them, and a
    // selection of points that are no longer there is dropped. Nothing happens without a session.
    void cancel_point_change();
    // Inside the session; each answers whether the points changed.
    bool move_selected_points(const CurveOffset& offset);
    bool set_selected_point_position(const PVNLib::CurveVector& position);
    bool set_selected_handle(const PVNLib::CurveVector& handle);
    // One drag step to the curve position c from the press position (both curve coordinates).
    bool drag_to(const PVNLib::CurveVector& c, const PVNLib::CurveVector& press, bool constrain);

    // Inspection point.
    bool has_inspection_point() const { return m_inspection.has_value(); }
    // Zelk::StateError "The curve editor doesn't have the point of inspection" without one.
    const PVNLib::CurveVector& get_inspection_point() const;
    void set_inspection_point(const PVNLib::CurveVector& point) { m_inspection = point; }
    void clear_inspection_point() { m_inspection.reset(); }

    const PVNLib::ControlPoint& get_selected_point() const;
    bool is_selected_point_at_boundary() const;

    // Record builders.
    // Zelk::ArgumentError "Unable to add a control point at (%g, %g)" outside the unit square.
    AddPointInfo make_add_point(double x, double y) const;
    bool can_delete_selected() const;
    // Zelk::StateError "Unable to delete selected points" when the selection cannot be deleted.
    DeletePointInfo make_delete_points() const;
    PointTypeChangeInfo make_type_change(int32_t type) const;
    SeamlessState get_seamless_state() const;

    // Replays: no session checks, no events; each rebuilds the curves.
    // False, changing nothing, when the record's end offset is the current offset.
    bool apply_offset(const ModifyPointInfo& info);
    void restore_points(const ModifyPointInfo& info);
    void set_points_type(const PointTypeChangeInfo& info);
    void set_points(const std::vector<CurvePointEntry>& items);
    void insert_point(const AddPointInfo& info);
    void remove_added_point(const AddPointInfo& info);
    void delete_points(const DeletePointInfo& info);
    void restore_all_points(const DeletePointInfo& info);
    // Selection replays: true when the selection changed.
    bool set_selection(const CurveSelectionChangeInfo& info);
    void restore_selection(const CurveSelectionChangeInfo& info);
    void restore_seamless_state(const SeamlessState& info);

    // Rebuilds both curves from the point set (after every change of the points).
    void refresh_curves();

private:
    PVNLib::ControlPointSet& points();
    void take_points(const std::vector<CurvePointEntry>& items);
    // The handle vector set by the point's type, the selected handle taking v.
    static void set_handle_by_type(PVNLib::ControlPoint& point, bool first, const PVNLib::CurveVector& v);

    std::unique_ptr<PVNLib::ControlPointSet> m_points;
    PVNLib::PointCurveLinear m_linear;
    PVNLib::PointCurveQuadratic m_quadratic;
    CurveSelection m_selection;
    CurveSelection m_selection_at_press;
    CurveSelection m_band_hits;
    CurveSelection m_hit_at_press;
    CurveOffset m_offset;
    CurveOffset m_offset_at_start;
    std::vector<PVNLib::ControlPoint> m_points_before_drag;
    bool m_point_change_open = false;
    std::optional<PVNLib::CurveVector> m_inspection;
};

} // namespace Controls
