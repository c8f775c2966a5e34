// The failed octave check of every bomber and Dovazu Rere generation names the source file and line that
// generation's message has always named.
#include "PVNLibComponents/ComponentBench.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using ParvaneTests::ComponentBench;
using ParvaneTests::narrow;

TEST(OctaveCheckMessage, EachGenerationNamesItsOwnSourceAndLine)
{
    struct Case
    {
        const wchar_t* class_name;
        const wchar_t* place;
    };
    const Case cases[] = {
        {L"Bomber4", L"PVN/Source/PVNLibComponents/Bomber4(399)"},
        {L"Bomber3", L"PVN/Source/PVNLibComponents/Bomber3(386)"},
        {L"Bomber2", L"PVN/Source/PVNLibComponents/Bomber2(390)"},
        {L"Bomber", L"PVN/Source/PVNLibComponents/Bomber(316)"},
        {L"BomberHDR", L"PVN/Source/PVNLibComponents/HDRBomber(296)"},
        {L"BomberPlus3", L"PVN/Source/PVNLibComponents/BomberPlus3(381)"},
        {L"BomberPlus2", L"PVN/Source/PVNLibComponents/BomberPlus2(376)"},
        {L"BomberPlus", L"PVN/Source/PVNLibComponents/BomberPlus(376)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name));
        ComponentBench bench;
        PVNLib::Map& map = bench.create_map(c.class_name);
        // Not a number passes the range check of the value and fails the count of octaves.
        bench.point(map, L"Details").set_real_value(std::numeric_limits<double>::quiet_NaN());
        const std::wstring message = ParvaneTest::message_of([&] { bench.start_pass(map, 8, 8); });
        EXPECT_EQ(message, std::wstring(L"Check failed (m_octaves_count <= MAX_OCTAVES): Invalid octaves count - ") +
                               c.place + L" : initialize().");
    }
}

} // namespace
