// Every colour class in a filter with settings away from its defaults: saved, loaded and saved again, the
// two files agree byte for byte.
#include "../ClassTable.h"
#include "../ComponentBench.h"
#include "ColorClasses.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace PVNLib;
using namespace ParvaneTests;

// For one class name after another, this puts a map behind the Source of a new bench's filter,
// moves its inputs off the values they start with, and leaves the saving, loading and comparing to
// expect_round_trip.
TEST(ColorRoundTrip, EveryClassLoadsAndSavesByteForByte)
{
    for (const wchar_t* class_name : COLOR_CLASSES)
    {
        SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + wcslen(class_name)));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        bench.root().get_interface().get_connection_point(L"Source")->connect(&map);
        for (ConnectionPoint* input : map.get_interface())
        {
            switch (input->get_type())
            {
            case CONNECTION_POINT_GRAYSCALE:
                // An HDR input gets 1.5, a value above 1, where a plain grey one stays inside 0 to
                // 1 with 0.3.
                if ((input->get_flags() & CONNECTION_POINT_HDR) != 0)
                    input->set_big_value(1.5);
                else
                    input->set_real_value(0.3);
                break;
            case CONNECTION_POINT_BOOL:
                // Flipping the switch, like adding one to the unsigned value below, changes the
                // input whatever it started with.
                input->set_bool_value(!input->get_bool_value());
                break;
            case CONNECTION_POINT_UNSIGNED:
                input->set_unsigned_value(input->get_unsigned_value() + 1);
                break;
            case CONNECTION_POINT_LIST:
                input->set_unsigned_value(1);
                break;
            case CONNECTION_POINT_COLOR:
                // A required colour keeps the state create_map left it in; only optional ones are
                // given a colour.
                if (!input->is_required())
                    input->set_color_value(RGBAColor{0.25, 0.5, 0.75, 1.0});
                break;
            }
        }
        expect_round_trip(bench, class_name);
    }
}
