// Hostile values fed through maps to every input of every colour class: the classes compute without a
// fault (the sanitizer build reports any) and render through the root.
#include "../ComponentBench.h"
#include "ColorClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
const double HOSTILE[] = {NaN, INF, -INF, 1e300, -1e300, 0.0, 1.0, -1.0, 4294967296.0, 9.3e18};

} // namespace

TEST(ColorHostile, EveryInputOfEveryClass)
{
    for (const wchar_t* class_name : COLOR_CLASSES)
        for (double v : HOSTILE)
        {
            SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + wcslen(class_name)) << " " << v);
            ComponentBench bench;
            Map& map = bench.create_map(class_name);
            for (ConnectionPoint* input : map.get_interface())
                if (input->get_type() == CONNECTION_POINT_COLOR ||
                    (input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    bench.connect_constant(map, input->get_name(), {v, v, v, 1.0});
            bench.start_pass(map, 4, 4);
            (void)bench.compute(map, v, v);
            (void)bench.sample(map, 0.5, 0.5, false);
            bench.end_pass();
            EXPECT_EQ(bench.render(map, 2, 2).size(), 4u);
        }
}
