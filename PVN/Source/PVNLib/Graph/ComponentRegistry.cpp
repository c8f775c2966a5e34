#include "PVNLib/Graph/ComponentRegistry.h"

#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <typeindex>

using Zelk::Strings::format;

namespace PVNLib
{

template <class Record>
struct ClassRegistry<Record>::State
{
    Zelk::Threading::RecursiveMutex mutex;
    std::map<std::wstring, Record> records;
};

template <class Record>
typename ClassRegistry<Record>::State& ClassRegistry<Record>::get_state()
{
    // Created on first use, also from static initialisers of other files; destroyed at process exit.
    static State state;
    return state;
}

template <class Record>
bool ClassRegistry<Record>::insert(const std::wstring& class_name, const Record& record)
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return state.records.emplace(class_name, record).second;
}

template <class Record>
std::optional<Record> ClassRegistry<Record>::find(const std::wstring& class_name) const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    auto it = state.records.find(class_name);
    if (it == state.records.end())
        return std::nullopt;
    return it->second;
}

template <class Record>
bool ClassRegistry<Record>::contains(const std::wstring& class_name) const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return state.records.count(class_name) != 0;
}

template <class Record>
typename ClassRegistry<Record>::Entries ClassRegistry<Record>::get_entries() const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return Entries(state.records.begin(), state.records.end());
}

template <class Record>
Zelk::Threading::RecursiveMutex& ClassRegistry<Record>::get_mutex() const
{
    return get_state().mutex;
}

template class ClassRegistry<ComponentClassFunctions>;
template class ClassRegistry<NonRenderableClassFunctions>;
template class ClassRegistry<CustomComponentClassFunctions>;

ComponentClassRegistry& get_component_class_registry()
{
    static ComponentClassRegistry registry;
    return registry;
}

NonRenderableClassRegistry& get_nonrenderable_class_registry()
{
    static NonRenderableClassRegistry registry;
    return registry;
}

CustomComponentClassRegistry& get_custom_component_class_registry()
{
    static CustomComponentClassRegistry registry;
    return registry;
}

namespace
{

// The class name of each registered C++ class, for the names of its objects in messages.
struct TypeNames
{
    Zelk::Threading::Mutex mutex;
    std::map<std::type_index, std::wstring> names;
};

TypeNames& get_type_names()
{
    // Created on first use, also from static initialisers of other files; destroyed at process exit.
    static TypeNames names;
    return names;
}

// The C++ class names of the classes made from a template whose name is not the class name they are
// registered under (the name filter files store).
struct ClassNameOfRegistration
{
    const wchar_t* registered;
    const wchar_t* class_name;
};

const ClassNameOfRegistration TEMPLATE_CLASS_NAMES[] = {
    {L"AssembleHLS", L"HLSAssemble"},
    {L"AssembleHSB", L"HSBAssemble"},
    {L"AssembleHSB2", L"HSBAssemble2"},
    {L"AssembleHSB3", L"HSBAssemble3"},
    {L"AssembleHSY", L"HSYAssemble"},
    {L"AssembleHSY2", L"HSYAssemble2"},
    {L"AssembleHSY3", L"HSYAssemble3"},
    {L"AssembleLab", L"LabAssemble"},
    {L"AssembleRGB", L"RGBAssemble"},
    {L"AssembleRGB2", L"RGBAssemble2"},
    {L"AssembleRGB3", L"RGBAssemble3"},
    {L"Blocks", L"BlockNoise"},
    {L"Blocks2", L"BlockNoise2"},
    {L"BomberHDR", L"HDRBomber"},
    {L"Cells", L"CellularNoise"},
    {L"Cells2", L"CellularNoise2"},
    {L"Chaffs", L"ChaffsNoise"},
    {L"Chaffs2", L"ChaffsNoise2"},
    {L"CircularArcCurve", L"ArcCurve"},
    {L"CircularArcCurve2", L"ArcCurve2"},
    {L"Color3Gradient", L"Color3Gradient2"},
    {L"Color5Gradient", L"Color5Gradient2"},
    {L"ColorGradient3", L"Color3Gradient"},
    {L"ColorGradient5", L"Color5Gradient"},
    {L"ExtractHLS", L"HLSExtractor"},
    {L"ExtractHLS2", L"HLSExtractor2"},
    {L"ExtractHLS3", L"HLSExtractor3"},
    {L"ExtractHSB", L"HSBExtractor"},
    {L"ExtractHSB2", L"HSBExtractor2"},
    {L"ExtractHSB3", L"HSBExtractor3"},
    {L"ExtractHSB4", L"HSBExtractor4"},
    {L"ExtractHSY", L"HSYExtractor"},
    {L"ExtractHSY2", L"HSYExtractor2"},
    {L"ExtractHSY3", L"HSYExtractor3"},
    {L"ExtractHSY4", L"HSYExtractor4"},
    {L"ExtractLab", L"LabExtractor"},
    {L"ExtractLab2", L"LabExtractor2"},
    {L"ExtractLab3", L"LabExtractor3"},
    {L"ExtractRGB", L"RGBExtractor"},
    {L"ExtractRGB2", L"RGBExtractor2"},
    {L"ExtractRGB3", L"RGBExtractor3"},
    {L"ExtractRGB4", L"RGBExtractor4"},
    {L"FreePolygon", L"FreeNgon"},
    {L"FreePolygon2", L"FreeNgon2"},
    {L"FreePolygon3", L"FreeNgon3"},
    {L"GetAlpha", L"AlphaExtractor"},
    {L"GetAlpha2", L"AlphaExtractor2"},
    {L"Log", L"Logarithm"},
    {L"Lookup", L"LookupXY"},
    {L"Lookup2", L"LookupXY2"},
    {L"Max", L"ChannelMax"},
    {L"Min", L"ChannelMin"},
    {L"PerlinNoise", L"FractalNoise"},
    {L"PerlinNoise2", L"FractalNoise2"},
    {L"Polygon", L"Ngon"},
    {L"Polygon2", L"Ngon2"},
    {L"Polygon3", L"Ngon3"},
    {L"Polygon4", L"Ngon4"},
    {L"Pyramids", L"PyramidNoise"},
    {L"Pyramids2", L"PyramidNoise2"},
    {L"Refraction", L"Refract"},
    {L"Refraction2", L"Refract2"},
    {L"Refraction3", L"Refract3"},
    {L"RemapAmplitudeCurve", L"RemapCurve"},
    {L"Root", L"InversePower"},
    {L"Root2", L"InversePower2"},
    {L"SetAlpha", L"AlphaSetter"},
    {L"SetAlpha2", L"AlphaSetter2"},
    {L"SetAlpha3", L"AlphaSetter3"},
    {L"Stones", L"StoneNoise"},
    {L"Stones2", L"StoneNoise2"},
    {L"Techno", L"TechNoise"},
    {L"Techno2", L"TechNoise2"},
    {L"Threshold1", L"ThresholdOld"},
};

std::wstring class_name_of_registration(const std::wstring& registered)
{
    for (const ClassNameOfRegistration& entry : TEMPLATE_CLASS_NAMES)
        if (registered == entry.registered)
            return entry.class_name;
    return registered;
}

void record_type_name(const std::type_info* type, const std::wstring& class_name)
{
    if (type == nullptr)
        return;
    TypeNames& names = get_type_names();
    Zelk::Threading::Mutex::Guard guard(names.mutex);
    names.names.emplace(std::type_index(*type), class_name_of_registration(class_name));
}

} // namespace

std::wstring get_registered_type_name(const std::type_info& type)
{
    TypeNames& names = get_type_names();
    Zelk::Threading::Mutex::Guard guard(names.mutex);
    const auto it = names.names.find(std::type_index(type));
    return it == names.names.end() ? std::wstring() : L"PVNLib::" + it->second;
}

void add_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions)
{
    if (!get_component_class_registry().insert(class_name, functions))
        throw Zelk::ArgumentError(format(L"Component class '%ls' already registered.", class_name.c_str()));
    record_type_name(functions.type, class_name);
}

void add_nonrenderable_component_class(const std::wstring& class_name, const NonRenderableClassFunctions& functions)
{
    if (!get_nonrenderable_class_registry().insert(class_name, functions))
        throw Zelk::ArgumentError(
            format(L"Non-renderable component class '%ls' already registered.", class_name.c_str()));
    record_type_name(functions.type, class_name);
}

void add_custom_component_class(const std::wstring& base_class_name, const CustomComponentClassFunctions& functions)
{
    if (!get_custom_component_class_registry().insert(base_class_name, functions))
        throw Zelk::ArgumentError(format(L"Custom component class '%ls' already registered.", base_class_name.c_str()));
    record_type_name(functions.type, base_class_name);
}

namespace
{

template <class Function>
bool register_guarded(Function&& insertion)
{
    try
    {
        insertion();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_critical_exception(error);
    }
    return true;
}

} // namespace

bool register_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions)
{
    return register_guarded([&] { add_component_class(class_name, functions); });
}

bool register_nonrenderable_component_class(const std::wstring& class_name,
                                            const NonRenderableClassFunctions& functions)
{
    return register_guarded([&] { add_nonrenderable_component_class(class_name, functions); });
}

bool register_custom_component_class(const std::wstring& base_class_name,
                                     const CustomComponentClassFunctions& functions)
{
    return register_guarded([&] { add_custom_component_class(base_class_name, functions); });
}

} // namespace PVNLib
