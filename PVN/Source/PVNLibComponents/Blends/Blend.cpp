// The blend components: the current blend (mode per point), its HDR form, and the generations kept for
// older filters (mode per pass), down to the four oldest with formulas of their own.
#include "PVNLibComponents/Blends/BlendComponent.h"
#include "PVNLibComponents/Blends/LegacyBlendModes.h"

#include <iterator>

namespace PVNLib
{
namespace
{

constexpr const wchar_t* MODE_CAPTIONS[] = {
    L"Normal",      L"Darken",       L"Multiply",   L"Color Burn", L"Linear Burn", L"Lighten",     L"Screen",
    L"Color Dodge", L"Linear Dodge", L"Overlay",    L"Soft Light", L"Hard Light",  L"Vivid Light", L"Linear Light",
    L"Difference",  L"Hue",          L"Saturation", L"Color",      L"Luminosity"};

constexpr const wchar_t* HDR_MODE_CAPTIONS[] = {L"Normal",     L"Darken", L"Multiply",   L"Lighten", L"Linear Dodge",
                                                L"Difference", L"Hue",    L"Saturation", L"Color",   L"Luminosity"};

static_assert(std::size(MODE_CAPTIONS) == BLEND_MODE_COUNT);
static_assert(std::size(HDR_MODE_CAPTIONS) == HDR_BLEND_MODE_COUNT);

// The current modes, clamped or HDR.
template <bool hdr>
struct CurrentModes
{
    static constexpr bool HDR = hdr;
    static constexpr bool UPDATE_INPUTS_FIRST = hdr;
    static uint32_t mode_count() { return hdr ? HDR_BLEND_MODE_COUNT : BLEND_MODE_COUNT; }
    static const wchar_t* const* mode_captions() { return hdr ? HDR_MODE_CAPTIONS : MODE_CAPTIONS; }
    static BlendFunction mode_function(uint32_t mode)
    {
        return hdr ? get_hdr_blend_function(mode) : get_blend_function(mode);
    }
};

// The modes of one of the oldest generations.
template <LegacyBlend::Generation generation>
struct LegacyModes
{
    static constexpr bool MAPPED_MODE = false;
    static constexpr bool HDR = false;
    static constexpr bool UPDATE_INPUTS_FIRST = false;
    static uint32_t mode_count() { return LegacyBlend::mode_count(generation); }
    static const wchar_t* const* mode_captions() { return LegacyBlend::mode_captions(generation); }
    static BlendFunction mode_function(uint32_t mode) { return LegacyBlend::get_function(generation, mode); }
};

} // namespace

#define PVN_BLEND_CLASS(T, MODES, MAPPED, NAME, DISPLAY, CATEGORY, PLACEMENT)                      \
    class T final : public BlendComponent<T>, public MODES                                         \
    {                                                                                              \
    public:                                                                                        \
        static constexpr bool MAPPED_MODE = MAPPED;                                                \
        using BlendComponent::BlendComponent;                                                      \
        ~T() override { prepare_destruction(); }                                                   \
        static const ClassInfo& get_class_info_static()                                            \
        {                                                                                          \
            static const ClassInfo info(NAME, DISPLAY, CATEGORY, PLACEMENT, true, CLASS_TYPE_MAP); \
            return info;                                                                           \
        }                                                                                          \
    };

PVN_BLEND_CLASS(Blend6, CurrentModes<false>, true, L"Blend6", L"Blend", L"Processing", PLACEMENT_MAPS)
PVN_BLEND_CLASS(Blend5, CurrentModes<false>, false, L"Blend5", L"Blend 6.003", L"Obsolete", PLACEMENT_OTHERS)
PVN_BLEND_CLASS(HDRBlend2, CurrentModes<true>, true, L"BlendHDR2", L"Blend (HDR)", L"Processing", PLACEMENT_MAPS)
PVN_BLEND_CLASS(HDRBlend, CurrentModes<true>, false, L"BlendHDR", L"Blend (HDR) 6.003", L"Obsolete", PLACEMENT_OTHERS)
PVN_BLEND_CLASS(Blend, LegacyModes<LegacyBlend::GENERATION_1002>, false, L"Blend", L"Blend 1.002", L"Obsolete",
                PLACEMENT_OTHERS)
PVN_BLEND_CLASS(Blend2, LegacyModes<LegacyBlend::GENERATION_1003>, false, L"Blend2", L"Blend 1.003", L"Obsolete",
                PLACEMENT_OTHERS)
PVN_BLEND_CLASS(Blend3, LegacyModes<LegacyBlend::GENERATION_1005>, false, L"Blend3", L"Blend 1.005", L"Obsolete",
                PLACEMENT_OTHERS)
PVN_BLEND_CLASS(Blend4, LegacyModes<LegacyBlend::GENERATION_1017>, false, L"Blend4", L"Blend 1.017", L"Obsolete",
                PLACEMENT_OTHERS)

#undef PVN_BLEND_CLASS

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Blend6)
PVN_REGISTER_COMPONENT(Blend5)
PVN_REGISTER_COMPONENT(HDRBlend2)
PVN_REGISTER_COMPONENT(HDRBlend)
PVN_REGISTER_COMPONENT(Blend)
PVN_REGISTER_COMPONENT(Blend2)
PVN_REGISTER_COMPONENT(Blend3)
PVN_REGISTER_COMPONENT(Blend4)
