#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <gtest/gtest.h>

namespace ReleaseGuardTesting
{

// Counts its releases; `m_fail` makes a release throw after it counted (as a failing close does).
class Held : public Zelk::Object
{
public:
    explicit Held(int* tally = nullptr) : m_tally(tally) {}
    ~Held() override { prepare_destruction(); }
    void release() override
    {
        ++m_releases;
        if (m_tally != nullptr)
            ++*m_tally;
        Zelk::Object::release();
        if (m_fail)
            throw Zelk::StateError(L"release failed");
    }
    int* m_tally;
    int m_releases = 0;
    bool m_fail = false;
};

} // namespace ReleaseGuardTesting

using ReleaseGuardTesting::Held;

TEST(ReleaseGuard, ReleasesOnceOnTheNormalPath)
{
    Held object;
    {
        Zelk::ReleaseGuard guard(object);
        guard.release();
    }
    EXPECT_EQ(object.m_releases, 1);
}

TEST(ReleaseGuard, LeavesAnObjectReleasedElsewhereAlone)
{
    Held object;
    {
        Zelk::ReleaseGuard guard(object);
        object.release();
    }
    EXPECT_EQ(object.m_releases, 1);
}

// An error caught inside the object's lifetime skips its release: the guard releases it at the end of the
// scope, so the later destruction of the object is no critical error.
TEST(ReleaseGuard, ReleasesWhenAnErrorWasHandledInsideTheScope)
{
    int releases = 0;
    {
        Held object(&releases);
        Zelk::ReleaseGuard guard(object);
        try
        {
            throw Zelk::RuntimeError(L"handled");
        }
        catch (const Zelk::RuntimeError&)
        {
        }
        EXPECT_EQ(releases, 0);
    }
    EXPECT_EQ(releases, 1);
}

TEST(ReleaseGuard, ALateReleaseThatFailsIsReportedAndTheFirstErrorGoesOn)
{
    Held object;
    object.m_fail = true;
    try
    {
        Zelk::ReleaseGuard guard(object);
        throw Zelk::ArgumentError(L"first");
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"first");
    }
    EXPECT_EQ(object.m_releases, 1);

    // On the normal path the failure passes to the caller, and the guard does not release again.
    Held other;
    other.m_fail = true;
    {
        Zelk::ReleaseGuard guard(other);
        EXPECT_THROW(guard.release(), Zelk::StateError);
    }
    EXPECT_EQ(other.m_releases, 1);
}
