// Fuzz target: the curve presets file ("CurvePresets.xml"), read against its schema of every registered curve
// class, then registered in a component manager as the program does at start: every preset built from its
// components, names checked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "Zelk_Core/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParvaneFuzz::clear_scratch_folder();
    ParvaneFuzz::write_scratch_file("CurvePresets.xml", data, size);
    std::unique_ptr<PVNLib::CurvePresetsCache> presets;
    ParvaneFuzz::expect_clear_error([&] {
        presets = std::make_unique<PVNLib::CurvePresetsCache>(Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder()));
    });
    if (!presets)
        return 0;
    PVNLib::TheComponentDispatcher dispatcher;
    Zelk::ReleaseGuard dispatcher_guard(dispatcher);
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::ComponentManager manager(dispatcher, &presets->get_presets());
        Zelk::ReleaseGuard guard(manager);
    });
    return 0;
}
