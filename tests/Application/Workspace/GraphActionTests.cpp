// The connection action on a real filter graph: moving a link between inputs and back, and a move the
// window refuses half-way, which leaves the graph, the state and the class counters as they were.
#include "ManagerForm.h"

#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"

#include "support/ExceptionMessage.h"

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::message_of;

class GraphActionFixture : public WorkspaceFixture
{
protected:
    void TearDown() override
    {
        form_operations.reset();
        WorkspaceFixture::TearDown();
    }
    // The blend of two noises in its window: the cool noise feeds the foreground, the warm one the background.
    void open_blend()
    {
        open("blends/BlendMultiply.pvxml");
        form_operations = std::make_unique<ParvaneTest::ManagerForm>(*manager, *editor);
        foreground = manager->get_connection_point(L"blend", L"Foreground");
        background = manager->get_connection_point(L"blend", L"Background");
        cool = manager->get_component(L"cool");
        warm = manager->get_component(L"warm");
    }
    std::unique_ptr<ParvaneTest::ManagerForm> form_operations;
    PVNLib::ConnectionPoint* foreground = nullptr;
    PVNLib::ConnectionPoint* background = nullptr;
    PVNLib::FilterComponent* cool = nullptr;
    PVNLib::FilterComponent* warm = nullptr;
};

TEST_F(GraphActionFixture, MovingALinkBetweenInputsAndBack)
{
    open_blend();
    // The cool noise moves from the foreground to the background, which the warm noise fed.
    PVN::ComponentConnectDisconnectAction move(form_operations.get(), {L""}, *background, cool, foreground, warm);
    PVN::UndoRedoList list;
    move.redo();
    list.add(move);
    EXPECT_EQ(background->get_connected_component(), cool);
    EXPECT_FALSE(foreground->is_connected());
    list.undo();
    EXPECT_EQ(background->get_connected_component(), warm);
    EXPECT_EQ(foreground->get_connected_component(), cool);
    list.redo();
    EXPECT_EQ(background->get_connected_component(), cool);

    // Putting a link back onto the input it came from changes nothing.
    EXPECT_TRUE(PVN::ComponentConnectDisconnectAction(form_operations.get(), {L""}, *background, cool, background, cool)
                    .is_empty());
    EXPECT_EQ(message_of([&] {
                  PVN::ComponentConnectDisconnectAction(form_operations.get(), {L""}, *foreground, nullptr, nullptr,
                                                        nullptr);
              }),
              L"Component name and initially connected component name could not be empty at the same time.");
    list.release();
}

TEST_F(GraphActionFixture, ARefusedMoveIsTakenBackByItsUndoAndACommandKeepsNothing)
{
    open_blend();
    PVN::ComponentConnectDisconnectAction move(form_operations.get(), {L""}, *background, cool, foreground, warm);
    // The window refuses to take the link off the foreground: the target is connected already and the
    // action answers false in its applied state.
    form_operations->refused.insert(L"blend.Foreground");
    EXPECT_FALSE(move.redo());
    EXPECT_EQ(move.get_state(), PVN::BaseAction::Applied);
    EXPECT_EQ(background->get_connected_component(), cool);
    EXPECT_EQ(foreground->get_connected_component(), cool);
    form_operations->refused.clear();
    EXPECT_TRUE(move.undo());
    EXPECT_EQ(background->get_connected_component(), warm);
    EXPECT_EQ(foreground->get_connected_component(), cool);
    EXPECT_TRUE(form_operations->counters.empty());
    EXPECT_TRUE(move.redo());
    EXPECT_EQ(background->get_connected_component(), cool);
    EXPECT_FALSE(foreground->is_connected());
    EXPECT_TRUE(move.undo());

    // A command whose step is refused part-way takes it back and keeps nothing.
    form_operations->refused.insert(L"blend.Foreground");
    {
        PVN::CommandSteps steps(form_operations.get(), false);
        PVN::ComponentConnectDisconnectAction refused(form_operations.get(), {L""}, *background, cool, foreground,
                                                      warm);
        EXPECT_FALSE(steps.execute(refused));
        EXPECT_TRUE(steps.is_empty());
    }
    EXPECT_EQ(background->get_connected_component(), warm);
    EXPECT_EQ(foreground->get_connected_component(), cool);
    form_operations->refused.clear();
}

} // namespace
