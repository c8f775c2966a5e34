/*
 * Builds what the curve tests run on: a map whose grey level is a callable, a small set of curve
 * presets, the expected checksums, and a fixture that creates and wires components. The fixture
 * hands its presets to the component bench at construction, and its creation helpers append each
 * curve or map to one list. start() then runs a pass over that list, so a test creates and
 * connects first, starts, and samples last. A test that changes an input afterwards starts again.
 */
#include "CurveBench.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include "Zelk_Core/Strings.h"

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace ParvaneTests
{

BenchMap::BenchMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
{
}

BenchMap::~BenchMap()
{
    // Called here because virtual calls still reach BenchMap's overrides in this body; once it
    // ends they no longer do.
    prepare_destruction();
}

void BenchMap::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    ++samples;
    const double g = grey(record.x, record.y);
    record.red = g;
    record.green = g;
    record.blue = g;
    record.alpha = 1.0;
    // Merged into the checksum the record arrives with, not assigned, so what was sampled earlier
    // still counts.
    record.checksum = merge_sample_checksum(record.checksum, BENCH_MAP_CHECKSUM);
}

const ClassInfo& BenchMap::get_class_info_static()
{
    // The first name is the key that connect_map passes to create_map, so the two strings must
    // stay equal.
    static const ClassInfo info(L"CurveBenchMap", L"Bench Map", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    return info;
}

} // namespace ParvaneTests

namespace PVNLib
{
using ParvaneTests::BenchMap;
PVN_REGISTER_COMPONENT(BenchMap)
} // namespace PVNLib

namespace ParvaneTests
{

namespace
{

// A preset is two linked parts: an entry in the index and an item named after the curve class. The
// shared id ties them, so "Smooth1" leads through "Smooth1 curve" to a GainCurve2 item with no
// settings besides its id.
void add_preset(DataItem& presets, const wchar_t* name, const wchar_t* class_name)
{
    const std::wstring id = std::wstring(name) + L" curve";
    DataItem& entry = presets.get_item(L"Index").add_item(L"CurvePreset");
    entry.add_parameter(TYPE_ID, L"id").set_id(name);
    entry.add_parameter(TYPE_ID, L"source").set_id(id);
    entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(name));
    presets.add_item(class_name).add_parameter(TYPE_ID, L"id").set_id(id);
}

} // namespace

uint32_t read_checksum(std::initializer_list<uint32_t> words)
{
    // The words are folded into the curve's own checksum first, and that result is merged into a
    // zero checksum, so a single word w goes through two merges.
    uint32_t own = 0;
    for (uint32_t word : words)
        own = merge_sample_checksum(own, word);
    return merge_sample_checksum(0, own);
}

uint32_t value_map_checksum(uint32_t checksum)
{
    return merge_sample_checksum(checksum, merge_sample_checksum(0, BenchMap::BENCH_MAP_CHECKSUM));
}

uint32_t bool_map_checksum(uint32_t checksum)
{
    return merge_sample_checksum(checksum, value_map_checksum(0));
}

DataItem make_bench_curve_presets()
{
    DataItem presets(L"CurvePresets");
    // Has to exist before add_preset looks it up.
    presets.add_unique_item(L"Index");
    // The order sets the selection numbers that the transition tests rely on: "Smooth1" is 1 and
    // "Steep" is 2, after the built-in "Linear" at 0.
    add_preset(presets, L"Smooth1", L"GainCurve2");
    add_preset(presets, L"Steep", L"GammaCurve2");
    return presets;
}

CurveBench::CurveBench() : ComponentBench(&curve_presets)
{
}

Curve& CurveBench::create(const std::wstring& class_name)
{
    // Curves and maps share the counter, so no two names carry the same number, as in "curve 1"
    // and "map 2".
    Curve& curve = create_curve(class_name, L"curve " + std::to_wstring(++m_count));
    m_created.push_back(&curve);
    return curve;
}

void CurveBench::set_value(Curve& curve, const std::wstring& input, double value)
{
    point(curve, input).set_real_value(value);
}

void CurveBench::set_bool(Curve& curve, const std::wstring& input, bool value)
{
    point(curve, input).set_bool_value(value);
}

void CurveBench::set_unsigned(Curve& curve, const std::wstring& input, uint32_t value)
{
    point(curve, input).set_unsigned_value(value);
}

BenchMap& CurveBench::connect_map(Curve& curve, const std::wstring& input, std::function<double(double, double)> grey)
{
    // The reference cast throws std::bad_cast if the class name ever yields another type, instead
    // of handing back an unusable map.
    auto& map = dynamic_cast<BenchMap&>(create_map(L"CurveBenchMap", L"map " + std::to_wstring(++m_count)));
    map.grey = std::move(grey);
    m_created.push_back(&map);
    point(curve, input).connect(&map);
    return map;
}

BenchMap& CurveBench::connect_map(Curve& curve, const std::wstring& input, double grey)
{
    return connect_map(curve, input, [grey](double, double) { return grey; });
}

void CurveBench::start()
{
    start_pass(m_created, 1, 1);
}

Curve& CurveBench::constant_curve(double value)
{
    // Equal ends collapse the linear range, so the argument no longer matters.
    Curve& curve = create(L"LinearCurve2");
    set_value(curve, L"Minimum", value);
    set_value(curve, L"Maximum", value);
    return curve;
}

} // namespace ParvaneTests
