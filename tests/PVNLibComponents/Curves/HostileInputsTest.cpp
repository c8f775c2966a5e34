// Hostile values fed through maps to every map-driven input of every curve class, at hostile arguments: the
// classes compute without a fault (the sanitizer build reports any), and a NaN never reaches an integer.
#include "CurveBench.h"

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::CurveBench;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
const double HOSTILE[] = {NaN, INF, -INF, 1e300, -1e300, 0.0, 1.0, -1.0, 4294967296.0, 2147483648.0};

const wchar_t* const CLASSES[] = {
    L"BiasCurve",           L"BiasCurve2",      L"GainCurve",    L"GainCurve2",    L"GammaCurve",
    L"GammaCurve2",         L"BezierCurve",     L"ImpulseCurve", L"ImpulseCurve2", L"GaussianCurve",
    L"GaussianCurve2",      L"LinearCurve",     L"LinearCurve2", L"InvertCurve",   L"InvertCurve2",
    L"RemapAmplitudeCurve", L"TransitionCurve", L"StairsCurve",  L"StairsCurve2",  L"StairsCurve3",
};

using HostileInputs = CurveBench;

} // namespace

TEST_F(HostileInputs, EveryInputOfEveryClass)
{
    for (const wchar_t* class_name : CLASSES)
        for (double grey : HOSTILE)
        {
            Curve& curve = create(class_name);
            for (ConnectionPoint* input : curve.get_interface())
            {
                if (input->get_type() == CONNECTION_POINT_CURVE)
                {
                    if (input->is_required())
                        input->connect(&create(L"LinearCurve2"));
                    continue;
                }
                if ((input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    connect_map(curve, input->get_name(), grey);
            }
            start();
            for (double x : HOSTILE)
            {
                const SampleRecord record = compute_curve(curve, x, grey, x);
                (void)record;
            }
        }
}
