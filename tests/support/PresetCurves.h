// Curve presets sampled as a curve input samples them: a component manager that holds the presets, the curve of
// each named preset taken from it, and one rendering pass bound to the calling thread.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Renderer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneTest
{

class PresetCurves
{
public:
    // The presets item (the root of a presets file) must outlive this object.
    explicit PresetCurves(const PVNLib::Serialization::DataItem& presets);
    // Ends the pass and releases everything; failures are reported on stderr (call finish to see them).
    ~PresetCurves();
    PresetCurves(const PresetCurves&) = delete;
    PresetCurves& operator=(const PresetCurves&) = delete;

    // Takes the curves of the presets ("Linear" included) and starts the pass; StateError for a preset whose
    // output is not a curve, and the manager's errors for unknown names.
    void start(const std::vector<std::wstring>& names);
    // The curve of the index-th preset at t, read through its per-thread cache.
    double sample(std::size_t index, double t);
    // Ends the pass, gives the presets back and releases the manager; the first failure is thrown.
    void finish();

private:
    bool m_installed_defaults = false;
    PVNLib::TheComponentDispatcher m_dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> m_manager;
    PVNLib::Renderer m_renderer{nullptr, nullptr, nullptr, nullptr};
    std::vector<std::wstring> m_names;
    std::vector<PVNLib::Curve*> m_curves;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> m_scope;
    bool m_finished = false;
};

} // namespace ParvaneTest
