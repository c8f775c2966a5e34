// The component bench with pictures: the data exchange's image and mask come from in-memory PNG and PFM files.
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

enum class PictureFormat
{
    PNG8,
    PNG16,
    PFM,
};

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

class ExchangeFixture : public ::testing::Test, public ComponentBench
{
public:
    // A picture whose pixel (x, y) has the colour colour(x, y); PFM keeps no alpha.
    using ColorFunction = std::function<std::array<double, 4>(int32_t, int32_t)>;

protected:
    void set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);
    void set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);
};

} // namespace ParvaneTests
