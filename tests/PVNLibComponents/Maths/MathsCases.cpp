/*
 * Feeds one maths class every ordered pair from a list of extreme doubles through its colour
 * inputs, and expects the clamped read within 0..1, which a NaN fails too.
 */
#include "PVNLibComponents/Maths/MathsCases.h"

using namespace PVNLib;

namespace ParvaneTests
{

void expect_hostile_operands_handled(const wchar_t* class_name)
{
    SCOPED_TRACE(narrow(class_name));
    const double hostile[] = {NaN, INF, -INF, 1e300, -1e300, 0.0, -0.0, 1.0, -1.0, 2.220446049250313e-16};
    GradientBench bench;
    Map& map = bench.create_map(class_name);
    std::vector<ConnectionPoint*> colours;
    for (ConnectionPoint* input : map.get_interface())
        if (input->get_type() == CONNECTION_POINT_COLOR)
            colours.push_back(input);
    for (double a : hostile)
        for (double b : hostile)
        {
            // The first colour input takes a in red, blue and alpha and b in green; the others
            // take the reverse, so operands differ wherever a and b do.
            for (size_t i = 0; i < colours.size(); ++i)
                colours[i]->set_color_value(i == 0 ? RGBAColor{a, b, a, a} : RGBAColor{b, a, b, b});
            bench.start_pass(map, 8, 8);
            bench.compute(map, 0.5, 0.5);
            for (double v : rgba_of(bench.sample(map, 0.25, 0.5, false)))
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << a << " " << b;
        }
}

} // namespace ParvaneTests
