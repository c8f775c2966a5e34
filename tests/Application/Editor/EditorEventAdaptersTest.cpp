// The bindings the filter editor makes between the events it receives and its methods: control events,
// rendering-manager events and the application environment's handlers.
#include "Controls/Control.h"
#include "Controls/Form.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

namespace
{

class Receiver
{
public:
    virtual ~Receiver() = default;
    virtual void on_close(Controls::CloseQueryEventArgs& arguments)
    {
        ++calls;
        arguments.can_close = false;
    }
    void on_notice(const Zelk::Events::BaseEventArgs&) { ++calls; }
    bool on_environment(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent&) { return true; }
    bool on_other_environment(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent&) { return false; }
    int calls = 0;
};

class DerivedReceiver : public Receiver
{
public:
    void on_close(Controls::CloseQueryEventArgs& arguments) override
    {
        calls += 10;
        arguments.can_close = false;
    }
};

// Counts the calls of each variant of invoke.
class VariantCounter : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    VariantCounter(int& mutable_calls, int& read_only_calls) : m_mutable(&mutable_calls), m_read_only(&read_only_calls)
    {
    }
    void invoke(Zelk::Events::BaseEventArgs&) const override { ++*m_mutable; }
    void invoke(const Zelk::Events::BaseEventArgs&) const override { ++*m_read_only; }
    VariantCounter* clone() const override { return new VariantCounter(*this); }

private:
    int* m_mutable;
    int* m_read_only;
};

// Both kinds of slot the editor binds: a control's event and a rendering manager's event.
template <class Slot>
void bind(Slot& slot, Zelk::Events::BaseEventInvokeAdapter* adapter)
{
    if constexpr (std::is_same_v<Slot, Controls::ControlEvent>)
        slot.set_handler(adapter);
    else
        slot.subscribe(adapter);
}

template <class Slot>
void mute(Slot& slot, bool on)
{
    if constexpr (std::is_same_v<Slot, Controls::ControlEvent>)
        slot.set_suppressed(on);
    else
        slot.set_muted(on);
}

template <class Slot>
class EditorEventSlots : public ::testing::Test
{
};
using SlotTypes = ::testing::Types<Controls::ControlEvent, PVNLib::UIEvent>;
TYPED_TEST_SUITE(EditorEventSlots, SlotTypes);

TYPED_TEST(EditorEventSlots, ASlotCallsItsOneAdapterAndAnEmptyOrMutedOneLeavesTheAnswer)
{
    TypeParam slot;
    Receiver receiver;
    Controls::CloseQueryEventArgs query(nullptr);
    slot.raise(query);
    EXPECT_TRUE(query.can_close);

    auto* adapter = Zelk::Events::make_invoke_adapter(&receiver, &Receiver::on_close);
    bind(slot, adapter);
    // Binding the adapter that is bound already keeps it alive and bound.
    bind(slot, adapter);
    slot.raise(query);
    EXPECT_FALSE(query.can_close);
    EXPECT_EQ(receiver.calls, 1);

    mute(slot, true);
    Controls::CloseQueryEventArgs muted(nullptr);
    slot.raise(muted);
    EXPECT_TRUE(muted.can_close);
    EXPECT_EQ(receiver.calls, 1);
    mute(slot, false);

    // Another adapter replaces the first; a virtual method reaches the override of the receiver's class.
    DerivedReceiver derived;
    bind(slot,
         Zelk::Events::make_invoke_adapter<Receiver, Controls::CloseQueryEventArgs>(&derived, &Receiver::on_close));
    slot.raise(query);
    EXPECT_EQ(derived.calls, 10);
    EXPECT_EQ(receiver.calls, 1);
    bind(slot, nullptr);
    slot.raise(query);
    EXPECT_EQ(derived.calls, 10);
}

TYPED_TEST(EditorEventSlots, ArgumentsOfAnotherClassFailBeforeTheMethodRuns)
{
    TypeParam slot;
    Receiver receiver;
    bind(slot, Zelk::Events::make_invoke_adapter(&receiver, &Receiver::on_close));
    Zelk::Events::BaseEventArgs plain;
    try
    {
        slot.raise(plain);
        ADD_FAILURE() << "no failure";
    }
    catch (const Zelk::TypeCastError& error)
    {
        EXPECT_NE(error.get_message().find(L"Cannot cast from <"), std::wstring::npos);
        EXPECT_NE(error.get_message().find(L"CloseQueryEventArgs"), std::wstring::npos);
    }
    EXPECT_EQ(receiver.calls, 0);
    // A plain notification binding takes any record.
    bind(slot, Zelk::Events::make_invoke_adapter(&receiver, &Receiver::on_notice));
    Controls::CloseQueryEventArgs query(nullptr);
    slot.raise(query);
    EXPECT_EQ(receiver.calls, 1);
}

// A record that answers the raiser reaches the adapter mutable, every other one read-only; a record known only as
// BaseEventArgs may be one that answers and goes mutable.
TYPED_TEST(EditorEventSlots, OnlyARecordThatAnswersIsRaisedMutable)
{
    TypeParam slot;
    int mutable_calls = 0;
    int read_only_calls = 0;
    bind(slot, new VariantCounter(mutable_calls, read_only_calls));
    Controls::ControlNotificationEventArgs notification(nullptr);
    slot.raise(notification);
    EXPECT_EQ(read_only_calls, 1);
    Controls::CloseQueryEventArgs query(nullptr);
    slot.raise(query);
    Zelk::Events::BaseEventArgs& forwarded = query;
    slot.raise(forwarded);
    EXPECT_EQ(mutable_calls, 2);
    const Controls::CloseQueryEventArgs fixed(nullptr);
    slot.raise(fixed);
    const Zelk::Events::BaseEventArgs plain;
    slot.raise(plain);
    EXPECT_EQ(read_only_calls, 3);
    EXPECT_EQ(mutable_calls, 2);

    // A read-only method bound through the template takes a read-only raise.
    Receiver receiver;
    bind(slot, Zelk::Events::make_invoke_adapter(&receiver, &Receiver::on_notice));
    slot.raise(notification);
    EXPECT_EQ(receiver.calls, 1);
}

TEST(EditorEnvironmentHandlers, HandlersOfTheSameMethodAndReceiverAreEqual)
{
    Receiver first;
    Receiver second;
    using Handler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingProcessEvent, Receiver>;
    const Handler handler(&Receiver::on_environment, &first);
    EXPECT_TRUE(handler.equals(Handler(&Receiver::on_environment, &first)));
    std::unique_ptr<Handler> clone(handler.clone());
    EXPECT_TRUE(clone->equals(handler));
    EXPECT_FALSE(handler.equals(Handler(&Receiver::on_environment, &second)));
    EXPECT_FALSE(handler.equals(Handler(&Receiver::on_other_environment, &first)));
    EXPECT_EQ(handler.get_class_identifier(), PVNLib::FileProcessingProcessEvent::get_class_identifier_static());
    EXPECT_NE(handler.get_class_identifier(), PVNLib::FileProcessingCompleteEvent::get_class_identifier_static());
}

} // namespace
