// The curve editor's actions on a small curve form that holds a point set and a selection.
#include "Application/Actions/Curves/AddControlPointAction.h"
#include "Application/Actions/Curves/ControlPointChangeAction.h"
#include "Application/Actions/Curves/ConvertControlPointAction.h"
#include "Application/Actions/Curves/CurveContinuationChangeAction.h"
#include "Application/Actions/Curves/CurveEditorBatchAction.h"
#include "Application/Actions/Curves/CurveSeamlessChangeAction.h"
#include "Application/Actions/Curves/CurveSelectionChangeAction.h"
#include "Application/Actions/Curves/DeleteControlPointAction.h"
#include "Application/Actions/UndoRedoList.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using Lines = std::vector<std::wstring>;
using ParvaneTest::message_of;

class CurveForm : public PVN::CurveEditorOperations
{
public:
    std::vector<PVNLib::ControlPoint> points;
    std::vector<uint64_t> selection;
    int32_t left = 0;
    int32_t right = 0;
    bool periodic = false;
    Lines log;

    void drag_control_points(const PVN::ModifyPointInfo& info) override
    {
        log.push_back(L"drag " + std::to_wstring(info.hit));
    }
    void undo_drag_control_points(const PVN::ModifyPointInfo&) override { log.push_back(L"undo drag"); }
    void convert_control_points(const std::vector<PVN::CurvePointEntry>& entries, int32_t type) override
    {
        for (const auto& entry : entries)
            points[entry.index] =
                PVNLib::ControlPoint(uint32_t(type), entry.point.get_position().x, entry.point.get_position().y);
        log.push_back(L"convert");
    }
    void restore_control_points(const std::vector<PVN::CurvePointEntry>& entries) override
    {
        for (const auto& entry : entries)
            points[entry.index] = entry.point;
        log.push_back(L"restore");
    }
    void insert_control_point(const PVN::AddPointInfo& info) override
    {
        points.insert(points.begin() + std::ptrdiff_t(info.index), info.point);
        log.push_back(L"insert " + std::to_wstring(info.index));
    }
    void remove_inserted_control_point(const PVN::AddPointInfo& info) override
    {
        points.erase(points.begin() + std::ptrdiff_t(info.index));
        log.push_back(L"remove " + std::to_wstring(info.index));
    }
    void delete_control_points(const PVN::DeletePointInfo& info) override
    {
        std::vector<uint64_t> indexes = info.indexes;
        std::sort(indexes.rbegin(), indexes.rend());
        for (uint64_t index : indexes)
            points.erase(points.begin() + std::ptrdiff_t(index));
        log.push_back(L"delete");
    }
    void restore_deleted_control_points(const PVN::DeletePointInfo& info) override
    {
        points = info.all_points;
        log.push_back(L"restore deleted");
    }
    void apply_curve_selection(const PVN::CurveSelectionChangeInfo& info) override
    {
        selection = info.new_points;
        log.push_back(L"select");
    }
    void restore_curve_selection(const PVN::CurveSelectionChangeInfo& info) override
    {
        selection = info.old_points;
        log.push_back(L"restore selection");
    }
    void set_continuation_types(int32_t l, int32_t r) override
    {
        left = l;
        right = r;
        log.push_back(L"continuation " + std::to_wstring(l) + L" " + std::to_wstring(r));
    }
    void set_periodic(bool flag) override
    {
        periodic = flag;
        log.push_back(flag ? L"periodic on" : L"periodic off");
    }
    void restore_periodic(const PVN::SeamlessState& info) override
    {
        periodic = !info.periodic;
        log.push_back(L"restore periodic");
    }
    void show_message_box(const std::wstring& message) override { log.push_back(L"message " + message); }

    Lines take()
    {
        Lines lines;
        lines.swap(log);
        return lines;
    }
};

std::vector<PVNLib::ControlPoint> four_points()
{
    return {PVNLib::ControlPoint(0, 0.0, 0.0), PVNLib::ControlPoint(1, 0.3, 0.6), PVNLib::ControlPoint(2, 0.6, 0.2),
            PVNLib::ControlPoint(0, 1.0, 1.0)};
}

TEST(CurveActionTest, EmptyChangesAreDropped)
{
    CurveForm form;
    form.points = four_points();
    PVN::ModifyPointInfo still;
    still.start_offset = {0.1, 0.2};
    still.end_offset = {0.1, 0.2};
    EXPECT_TRUE(PVN::ControlPointChangeAction(&form, still).is_empty());
    still.end_offset.x = std::nan("");
    EXPECT_FALSE(PVN::ControlPointChangeAction(&form, still).is_empty());
    EXPECT_TRUE(PVN::ConvertControlPointAction(&form, {{0, form.points[0]}, {3, form.points[3]}}, 0).is_empty());
    EXPECT_FALSE(PVN::ConvertControlPointAction(&form, {{0, form.points[0]}, {1, form.points[1]}}, 0).is_empty());
    EXPECT_TRUE(PVN::CurveContinuationChangeAction(&form, {3, 3, 1, 1}).is_empty());
    PVN::CurveEditorBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::ControlPointChangeAction(&form, PVN::ModifyPointInfo{}));
    EXPECT_TRUE(batch.is_empty());
    PVN::UndoRedoList list;
    list.add(batch);
    EXPECT_EQ(list.get_count(), 0u);
    list.release();
}

TEST(CurveActionTest, InsertionBatchUndoesTheSelectionFirst)
{
    CurveForm form;
    form.points = four_points();
    form.selection = {1};
    PVN::AddPointInfo insertion;
    insertion.point = PVNLib::ControlPoint(1, 0.4, 0.4);
    insertion.index = 2;
    PVN::CurveSelectionChangeInfo selection{1, {1}, 1, {2}, {}};
    PVN::CurveEditorBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::AddControlPointAction(&form, insertion));
    batch.add(PVN::CurveSelectionChangeAction(&form, selection));
    batch.redo();
    EXPECT_EQ(form.points.size(), 5u);
    batch.undo();
    EXPECT_EQ(form.take(), (Lines{L"insert 2", L"select", L"restore selection", L"remove 2"}));
    EXPECT_EQ(form.points, four_points());
    EXPECT_EQ(form.selection, std::vector<uint64_t>{1});
    EXPECT_EQ(message_of([&] { batch.add(PVN::AddControlPointAction(&form, insertion)); }),
              L"Cannot modify action because it was executed already.");
}

TEST(CurveActionTest, DeletionUndoRestoresThePointSetExactly)
{
    CurveForm form;
    form.points = four_points();
    form.selection = {2, 0};
    PVN::DeletePointInfo deletion;
    deletion.indexes = {2, 0};
    deletion.points = {{0, form.points[0]}, {2, form.points[2]}};
    deletion.all_points = form.points;
    PVN::CurveEditorBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::CurveSelectionChangeAction(&form, {4, {2, 0}, 0, {}, {}}));
    batch.add(PVN::DeleteControlPointAction(&form, deletion));
    batch.redo();
    EXPECT_EQ(form.points.size(), 2u);
    batch.undo();
    EXPECT_EQ(form.points, four_points());
    EXPECT_EQ(form.selection, (std::vector<uint64_t>{2, 0}));
    EXPECT_EQ(form.take(), (Lines{L"select", L"delete", L"restore deleted", L"restore selection"}));
}

TEST(CurveActionTest, SeamlessBatchUndoesContinuationThenPeriodic)
{
    CurveForm form;
    form.left = 1;
    form.right = 2;
    PVN::SeamlessState seamless;
    seamless.periodic = true;
    PVN::CurveEditorBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::CurveSeamlessChangeAction(&form, seamless));
    batch.add(PVN::CurveContinuationChangeAction(&form, {1, 3, 2, 3}));
    batch.redo();
    EXPECT_TRUE(form.periodic);
    batch.undo();
    EXPECT_FALSE(form.periodic);
    EXPECT_EQ(form.take(), (Lines{L"periodic on", L"continuation 3 3", L"continuation 1 2", L"restore periodic"}));
}

TEST(CurveActionTest, ConvertRestoresThePointsItChanged)
{
    CurveForm form;
    form.points = four_points();
    PVN::ConvertControlPointAction convert(&form, {{1, form.points[1]}, {2, form.points[2]}}, 3);
    convert.redo();
    EXPECT_EQ(form.points[1].get_type(), 3u);
    convert.undo();
    EXPECT_EQ(form.points, four_points());
}

} // namespace
