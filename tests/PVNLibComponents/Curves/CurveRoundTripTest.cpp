// Every curve class in a filter with settings away from its defaults: saved, loaded and saved again, the
// two files agree byte for byte.
#include "../ClassTable.h"
#include "CurveBench.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Property.h"


using namespace PVNLib;
using namespace PVNLib::Serialization;
using ParvaneTests::CurveBench;

namespace
{

// Puts each listed curve class into the filter, moves its settings off their defaults, and
// compares the saved text with the text saved again after a reload. A single test loops over this
// table, so a class is covered only if its name stands here. Classes without connection points
// take an extra step through their Curve property.
const wchar_t* const CLASSES[] = {
    L"BiasCurve",           L"BiasCurve2",      L"GainCurve",    L"GainCurve2",    L"GammaCurve",
    L"GammaCurve2",         L"BezierCurve",     L"ImpulseCurve", L"ImpulseCurve2", L"GaussianCurve",
    L"GaussianCurve2",      L"LinearCurve",     L"LinearCurve2", L"InvertCurve",   L"InvertCurve2",
    L"RemapAmplitudeCurve", L"TransitionCurve", L"StairsCurve",  L"StairsCurve2",  L"StairsCurve3",
};

using CurveRoundTrip = CurveBench;

} // namespace

TEST_F(CurveRoundTrip, EveryClassLoadsAndSavesByteForByte)
{
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + wcslen(class_name)));
        Curve& curve = create(class_name);
        ParvaneTests::set_off_defaults(*this, curve);
        // With no connection points to carry settings, the class gets its Curve property filled
        // with three unevenly spaced corner points.
        if (curve.get_interface().get_connection_points_count() == 0)
        {
            Property property = curve.get_property(L"Curve", 1);
            property.set_curve(CurveDefinition(
                {ControlPoint(Corner, 0.0, 1.0), ControlPoint(Corner, 0.25, 0.5), ControlPoint(Corner, 1.0, 0.0)}, 0, 0,
                false));
            curve.set_property(property);
        }

        const std::string first = save_filter_text();
        EXPECT_EQ(reloaded_filter_text(first), first);
        // Two saves that both lack the curve would still agree, so its opening tag must appear in
        // the text.
        EXPECT_NE(first.find(std::string("<") + std::string(class_name, class_name + wcslen(class_name))),
                  std::string::npos);
    }
}
