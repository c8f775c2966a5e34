// The application's store of lighting environments: the factory and user folders of environment files
// (".pvenv") and factory area-light files (".pvlight"), import of new environments, and decoding of an
// environment's map or preview on first demand.
#pragma once

#include "PVNLib/DataExchange/EnvironmentStorage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

class MainEnvironmentStorage : public EnvironmentStorage, public virtual Zelk::Features::NonCopyable
{
public:
    // Loads the factory environments and lights, then the user environments; an empty folder path skips
    // that folder. The user folder is created when missing.
    MainEnvironmentStorage(const std::wstring& factory_folder, const std::wstring& user_folder);
    ~MainEnvironmentStorage() override;

    void dispose() override {}

    using EnvironmentStorage::add_environment;
    // Writes a new environment file into the factory or user folder and adds its record; returns the
    // identifier chosen for it. The map stacks one band per exponent, all of equal height.
    std::wstring add_environment(bool factory, const Zelk::LocalizedString& name, Zelk::Graphics::BitmapRGB_F32& map,
                                 const std::vector<std::uint32_t>& exponents, std::int32_t preview_width,
                                 std::int32_t preview_height, Zelk::Threading::ExecutionContext* context);

    // "Church" when a factory environment has that identifier, else the smallest identifier.
    std::wstring get_default_environment_id() override;
    // Every folder in construction order.
    void load_environments() override;
    // Reads the descriptors of one folder's environment or light files.
    void load_environments(bool factory, bool light);
    std::unique_ptr<BitmapHandle> acquire_bitmap(const std::wstring& environment_id, bool preview,
                                                 Zelk::Threading::ExecutionContext* context) override;

    const std::wstring& get_factory_folder() const { return m_factory_folder; }
    const std::wstring& get_user_folder() const { return m_user_folder; }

private:
    const std::wstring& get_folder(bool factory) const { return factory ? m_factory_folder : m_user_folder; }

    std::wstring m_factory_folder;
    std::wstring m_user_folder;
};

} // namespace PVNLib
