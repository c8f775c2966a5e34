// The component bench as a test fixture, and the message of an expected exception.
#pragma once

#include "ComponentBench.h"

#include "Zelk_Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneTests
{

template <class E>
std::wstring message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other exception> " + error.get_message();
    }
    return L"<no exception>";
}

// The bench as a test fixture.
class ExchangeFixture : public ::testing::Test, public ComponentBench
{
};

} // namespace ParvaneTests
