#include "PVNLib/Graph/ComponentDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

DataItem defaults_item(double value)
{
    DataItem item(L"Blend");
    item.add_unique_item(L"Opacity").add_parameter(TYPE_REAL, L"value").set_real(value);
    return item;
}

double opacity(const DataItem& item)
{
    return item.get_item(L"Opacity").get_parameter(L"value").get_real();
}

} // namespace

TEST(ComponentDefaultsTest, InstanceHolder)
{
    ComponentDefaults::remove_instance();
    try
    {
        ComponentDefaults::get_instance();
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Instance of Component Defaults object was not created yet.");
    }
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/x.xml"));
    EXPECT_EQ(ComponentDefaults::get_instance().get_path(), L"/tmp/x.xml");
    ComponentDefaults::remove_instance();
}

TEST(ComponentDefaultsTest, SetReplaceRemove)
{
    ComponentDefaults defaults(L"");
    EXPECT_FALSE(defaults.has_defaults(L"Blend"));
    EXPECT_EQ(defaults.get_defaults(L"Blend"), nullptr);
    defaults.remove_defaults(L"Blend");

    DataItem item = defaults_item(0.25);
    defaults.set_defaults(L"Blend", item);
    item.get_item(L"Opacity").get_parameter(L"value").set_real(0.9);
    EXPECT_EQ(opacity(*defaults.get_defaults(L"Blend")), 0.25);

    auto snapshot = defaults.get_defaults(L"Blend");
    defaults.set_defaults(L"Blend", defaults_item(0.5));
    EXPECT_EQ(opacity(*defaults.get_defaults(L"Blend")), 0.5);
    // A reader's snapshot survives the replacement.
    EXPECT_EQ(opacity(*snapshot), 0.25);

    defaults.remove_defaults(L"Blend");
    EXPECT_FALSE(defaults.has_defaults(L"Blend"));
    EXPECT_EQ(defaults.get_defaults(L"Blend"), nullptr);
}

TEST(ComponentDefaultsTest, ReadersRaceWithChanges)
{
    ComponentDefaults defaults(L"");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop)
            {
                if (auto item = defaults.get_defaults(L"Blend"))
                {
                    const double value = opacity(*item);
                    if (value != 0.25 && value != 0.5)
                        ++bad;
                }
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        defaults.set_defaults(L"Blend", defaults_item(i % 2 ? 0.25 : 0.5));
        if (i % 7 == 0)
            defaults.remove_defaults(L"Blend");
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}
