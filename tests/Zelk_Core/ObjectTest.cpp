#include "Zelk_Core/Object.h"

#include <gtest/gtest.h>

#include <vector>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace ObjectTesting
{

std::vector<std::string> g_disposed;

class A : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    ~A() override { prepare_destruction(); }
    void dispose() override { g_disposed.push_back("A"); }
};

class B : public A
{
public:
    ~B() override { prepare_destruction(); }
};

class C : public B
{
public:
    ~C() override { prepare_destruction(); }
    void dispose() override { g_disposed.push_back("C"); }
};

class Refusing : public Zelk::Object
{
public:
    ~Refusing() override { prepare_destruction(); }
    void release() override
    {
        if (m_refuse)
            throw Zelk::StateError(L"refused");
        Object::release();
    }
    void dispose() override
    {
        if (m_fail_dispose)
            throw Zelk::RuntimeError(L"dispose failed");
    }
    bool m_refuse = false;
    bool m_fail_dispose = false;
};

class Other : public Zelk::Object
{
public:
    ~Other() override { prepare_destruction(); }
};

} // namespace ObjectTesting

using namespace ObjectTesting;

TEST(Object, TypeNamesAreDemangledAndQualified)
{
    C object;
    EXPECT_EQ(object.get_type_name(), L"ObjectTesting::C");
    EXPECT_EQ(Zelk::demangle_type_name(typeid(Zelk::Object).name()), "Zelk::Object");
    EXPECT_EQ(Zelk::demangle_type_name("not a mangled name"), "not a mangled name");
    EXPECT_EQ(Zelk::describe_object(&object),
              Zelk::Strings::format(L"<ObjectTesting::C>@%p",
                                    static_cast<const void*>(static_cast<Zelk::Mixins::TypeConvertible*>(&object))));
    EXPECT_EQ(Zelk::describe_object(nullptr), Zelk::Strings::format(L"<null or invalid>@%p", nullptr));
    object.release();
}

TEST(Object, EveryDestructorLevelRunsItsVisibleDispose)
{
    g_disposed.clear();
    {
        C object;
        object.release();
        object.release();
        EXPECT_EQ(object.get_release_count(), 2u);
    }
    // C level: C::dispose; B level (no dispose of its own): A::dispose; A level: A::dispose.
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"C", "A", "A"}));
}

TEST(Object, UnreleasedObjectDuringUnwindingRunsDispose)
{
    g_disposed.clear();
    try
    {
        A object;
        throw Zelk::RuntimeError(L"unwind");
    }
    catch (const Zelk::RuntimeError&)
    {
    }
    EXPECT_EQ(g_disposed, std::vector<std::string>{"A"});
}

TEST(Object, RefusedReleaseLeavesTheObjectLive)
{
    Refusing object;
    object.m_refuse = true;
    EXPECT_THROW(object.release(), Zelk::StateError);
    EXPECT_EQ(object.get_release_count(), 0u);
    object.m_refuse = false;
    object.release();
    EXPECT_EQ(object.get_release_count(), 1u);
}

TEST(Object, SharedReferenceReleasesBeforeDeleting)
{
    g_disposed.clear();
    {
        Zelk::SharedObjectRef<A> reference(new C);
        Zelk::SharedObjectRef<A> copy = reference;
        EXPECT_EQ(reference->get_release_count(), 0u);
    }
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"C", "A", "A"}));
}

TEST(Object, CheckedCast)
{
    C object;
    Zelk::Mixins::TypeConvertible* source = &object;
    EXPECT_EQ(Zelk::checked_cast<A>(source), static_cast<A*>(&object));
    try
    {
        Zelk::checked_cast<Other>(source);
        FAIL() << "no exception";
    }
    catch (const Zelk::TypeCastError& error)
    {
        EXPECT_EQ(error.get_message(),
                  Zelk::Strings::format(L"Cannot cast from <ObjectTesting::C*>@%p to <ObjectTesting::Other>.",
                                        static_cast<const void*>(source)));
    }
    object.release();
}

TEST(ObjectDeathTest, UnreleasedObjectIsACriticalError)
{
    EXPECT_DEATH({ Other object; }, "Object <ObjectTesting::Other>@0x[0-9a-f]+ was not released before destruction\\.");
}

TEST(ObjectDeathTest, FailingDisposeIsACriticalError)
{
    EXPECT_DEATH(
        {
            Refusing object;
            object.release();
            object.m_fail_dispose = true;
        },
        "Destructor for object <ObjectTesting::Refusing>@0x[0-9a-f]+ failed\\.");
}
