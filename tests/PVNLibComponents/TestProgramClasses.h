// The component classes this test program registers itself (the component bench, the frame tests, the bomber
// and particle adapter tests):
// tests that walk every registered class leave them out, since no filter of the project holds them.
#pragma once

#include <set>
#include <string>

namespace ParvaneTests
{

inline bool is_test_program_class(const std::wstring& class_name)
{
    static const std::set<std::wstring> classes = {
        L"CurveBenchMap",  L"BenchConstantMap", L"BenchCurve",   L"BenchProbeMap",
        L"FrameBrokenMap", L"FrameTestCurve",   L"FrameTestMap", L"BomberTestDepthReadCounter",
        L"BoundTestMap"};
    return classes.count(class_name) != 0;
}

} // namespace ParvaneTests
