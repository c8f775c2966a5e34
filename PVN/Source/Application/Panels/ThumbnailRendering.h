// What the settings panels' own thumbnail renderers share: a one-worker, low-priority rendering manager that
// draws map and curve previews at 38 × 38 pixels, apart from the owner's preview, and the change stamp of a
// control's source by which a finished thumbnail is known to be still current.
#pragma once

#include <cstdint>
#include <memory>

namespace PVNCommon
{
class Options;
}

namespace PVNLib
{
class DataExchangeStorage;
class DataExchangeStorageBase;
class FilterComponent;
class RenderExceptionEventArgs;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class ControlThumbnailsRenderingStorage;
class ApplicationResources;
class ServicesHost;

// Side of a control thumbnail in pixels at scale 1.
inline constexpr std::int32_t CONTROL_THUMBNAIL_SIZE = 38;

// A manager over the application's environment, caches, data exchange and curve presets and the given storage,
// with the rendering settings of the thumbnails (38 × 38, blurs optimised, explicit inputs not supersampled, the
// result not blended, the options' script permission and instruction limit, no cache preservation) and the
// curve picture settings (10 samples, the area under the curve light blue, above it white).
std::unique_ptr<PVNLib::RenderingManager> make_thumbnail_manager(ServicesHost& services,
                                                                 ApplicationResources& resources,
                                                                 PVNLib::DataExchangeStorageBase& storage);
// The same manager without its settings, and the two sets of settings on their own.
std::unique_ptr<PVNLib::RenderingManager> new_thumbnail_manager(ServicesHost& services, ApplicationResources& resources,
                                                                PVNLib::DataExchangeStorageBase& storage);
void apply_thumbnail_settings(PVNLib::RenderingManager& manager, const PVNCommon::Options& options);
void apply_thumbnail_curve_settings(PVNLib::RenderingManager& manager);

// A new store of control thumbnails, set as the manager's rendering storage.
std::unique_ptr<ControlThumbnailsRenderingStorage> attach_thumbnail_storage(PVNLib::RenderingManager& manager);

// Stops the manager's renders and empties the store of their requests; nothing without a manager.
void stop_thumbnail_rendering(PVNLib::RenderingManager* manager, ControlThumbnailsRenderingStorage* storage);

// Reports a failed thumbnail render; a render the workflow stopped is no failure.
void report_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& args);

// The pictures the input thumbnails are made from: the active document's artboard's own storage when the
// document shows an artboard, else the one the installed document services render from (the main window's
// own), else the application's (null without one).
PVNLib::DataExchangeStorage* thumbnail_image_storage(ApplicationResources& application);

// Detaches the storage from the manager, silences the manager's events and releases it; nothing without one.
void release_thumbnail_manager(std::unique_ptr<PVNLib::RenderingManager>& manager);
// Releases the store; nothing without one.
void release_thumbnail_storage(std::unique_ptr<ControlThumbnailsRenderingStorage>& storage);
// Both, the manager first; each runs however the other ended, and the first failure is raised at the end.
void release_thumbnail_renderer(std::unique_ptr<PVNLib::RenderingManager>& manager,
                                std::unique_ptr<ControlThumbnailsRenderingStorage>& storage);

// The change count of the component's samplable source (it grows with every change that reaches it); 0 for a
// component without one.
std::int32_t thumbnail_stamp(const PVNLib::FilterComponent& component);

} // namespace PVN
