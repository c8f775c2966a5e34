#include "Zelk_Core/Events.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace
{

using Zelk::Events::BaseEventArgs;
using Zelk::Events::BaseEventInvokeAdapter;
using Zelk::Events::make_invoke_adapter;

class AnswerArgs : public BaseEventArgs
{
public:
    static constexpr bool answers_raiser = true;
    bool allow = true;
};

class DerivedAnswerArgs : public AnswerArgs
{
};

class OtherArgs : public BaseEventArgs
{
};

class Subscriber
{
public:
    virtual ~Subscriber() = default;
    void on_answer(AnswerArgs& arguments) { arguments.allow = false; }
    virtual void on_notice(const AnswerArgs&) { ++notices; }
    int notices = 0;
};

class DerivedSubscriber : public Subscriber
{
public:
    void on_notice(const AnswerArgs&) override { notices += 10; }
};

} // namespace

// An adapter that writes its answer into the arguments takes them mutable only; a read-only subscriber takes them
// either way; records of another class are refused before the subscriber runs, derived ones accepted.
TEST(EventsTest, InvokeCastsTheArgumentsAndRefusesReadOnlyArgumentsToASubscriberThatAnswers)
{
    Subscriber subscriber;
    const std::unique_ptr<BaseEventInvokeAdapter> answer(make_invoke_adapter(&subscriber, &Subscriber::on_answer));
    const std::unique_ptr<BaseEventInvokeAdapter> notice(make_invoke_adapter(&subscriber, &Subscriber::on_notice));

    AnswerArgs arguments;
    answer->invoke(static_cast<BaseEventArgs&>(arguments));
    EXPECT_FALSE(arguments.allow);
    const AnswerArgs fixed;
    EXPECT_THROW(answer->invoke(static_cast<const BaseEventArgs&>(fixed)), std::bad_cast);
    EXPECT_TRUE(fixed.allow);

    notice->invoke(static_cast<const BaseEventArgs&>(fixed));
    notice->invoke(static_cast<BaseEventArgs&>(arguments));
    DerivedAnswerArgs derived;
    notice->invoke(static_cast<const BaseEventArgs&>(derived));
    EXPECT_EQ(subscriber.notices, 3);

    OtherArgs other;
    EXPECT_THROW(answer->invoke(static_cast<BaseEventArgs&>(other)), Zelk::TypeCastError);
    EXPECT_THROW(notice->invoke(static_cast<const BaseEventArgs&>(other)), Zelk::TypeCastError);
    EXPECT_EQ(subscriber.notices, 3);

    // A clone calls the same method on the same target; a virtual method calls the target's override.
    const std::unique_ptr<BaseEventInvokeAdapter> copy(notice->clone());
    copy->invoke(static_cast<const BaseEventArgs&>(fixed));
    EXPECT_EQ(subscriber.notices, 4);
    DerivedSubscriber overriding;
    const std::unique_ptr<BaseEventInvokeAdapter> virtual_notice(
        make_invoke_adapter<Subscriber>(&overriding, &Subscriber::on_notice));
    virtual_notice->invoke(static_cast<const BaseEventArgs&>(fixed));
    EXPECT_EQ(overriding.notices, 10);
}
