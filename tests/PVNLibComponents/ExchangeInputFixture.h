// A component manager, a local data exchange whose pictures come from in-memory PNG and PFM files, and a
// renderer over both: renders the filter root into one block and runs single passes for direct sampling.
#pragma once

#include "PVNLib/CacheStorage.h"
#include "PVNLib/ComponentDefaults.h"
#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/DataExchange.h"
#include "PVNLib/Map.h"
#include "PVNLib/Renderer.h"
#include "PVNLib/RenderingBlock.h"
#include "PVNLib/RootComponent.h"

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

class ExchangeFixture : public ::testing::Test
{
protected:
    ExchangeFixture();
    ~ExchangeFixture() override;

public:
    // A picture whose pixel (x, y) has the colour colour(x, y); PFM keeps no alpha.
    using ColorFunction = std::function<std::array<double, 4>(int32_t, int32_t)>;

protected:
    void set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);
    void set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);

    PVNLib::Map& create(const std::wstring& class_name, const std::wstring& name);
    PVNLib::RootComponent& root() { return dynamic_cast<PVNLib::RootComponent&>(manager->get_root_map()); }

    // Renders the root's final output over the whole output into a high-precision block.
    std::unique_ptr<PVNLib::RenderingBlock> render_root(int32_t width, int32_t height, bool seamless = false);
    // Prepares and initialises every samplable component under the map and binds them to this thread.
    void start_pass(PVNLib::Map& top, int32_t width, int32_t height, bool seamless = false);
    void end_pass();
    // The map's own computation, and its cached reads, at (x, y) in the started pass.
    PVNLib::SampleRecord compute(PVNLib::Map& map, double x, double y);
    PVNLib::SampleRecord cached(PVNLib::Map& map, double x, double y, bool hdr);

    std::unique_ptr<PVNLib::CacheStorage, void (*)(PVNLib::CacheStorage*)> storage;
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    PVNLib::DataExchange* exchange = nullptr;
    PVNLib::Renderer* renderer = nullptr;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> scope;

private:
    void apply_settings(int32_t width, int32_t height, bool seamless);
};

} // namespace ParvaneTests
