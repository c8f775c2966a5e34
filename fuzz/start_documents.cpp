// Fuzz target: what a start hands to the program, along the whole start path. The first input byte picks the
// arguments (a command document, a filter file, a project file, a link, or a command document and a filter file
// split at the middle of the rest), the rest is their bytes. They are dispatched as the program dispatches its
// start arguments; the events reach the requests manager as the application's handlers hand them over; every
// filter file handed over then enters a filter library as the main window imports it, the user allowing it in.
// What cannot be used ends the dispatch in a clear error, and the import ends in a clear error at worst.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderSnapshot.h"
#include "FuzzSupport.h"
#include "PVNCommon/ExternalRequests.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;
using PVNCommon::ExternalRequestsManager;

// A filter library folder with a structure of one category and no filter yet: built once in the scratch folder
// by the library's own writers, then held in memory and put back after each input.
const ParvaneFuzz::FolderSnapshot& fixture()
{
    static const ParvaneFuzz::FolderSnapshot* const snapshot = [] {
        const fs::path system = fs::path(ParvaneFuzz::scratch_folder()) / "library" / "System";
        fs::create_directories(system / "Library");
        const std::wstring folder = Zelk::Strings::from_utf8(system.string());
        PVNLib::LibraryStructure structure(folder + L"/LibraryStructure.xml", folder + L"/Library.xml");
        structure.put_group({Zelk::LocalizedString(L"Texture Filters"), 2, PVNLib::FilterType(2), 1});
        structure.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
        structure.save_structure();
        structure.save_library();
        return new ParvaneFuzz::FolderSnapshot(ParvaneFuzz::scratch_folder());
    }();
    return *snapshot;
}

PVNLib::CacheStorage& cache_storage()
{
    static PVNLib::CacheStorage* const storage =
        new PVNLib::CacheStorage(1u << 24, fs::temp_directory_path().wstring());
    return *storage;
}

// The application's handlers of the dispatched requests: each hands its request to the manager.
struct Handover
{
    ExternalRequestsManager& manager;
    bool on_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent& event)
    {
        manager.add_family_ids(event.family_ids);
        return true;
    }
    bool on_filter(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent& event)
    {
        manager.add_filter_load(event);
        return true;
    }
    bool on_project(Zelk::OS::Environment&, const PVNCommon::ExternalProjectLoadEvent& event)
    {
        manager.add_project(event);
        return true;
    }
};

// The user lets every filter from outside in.
struct AllowAll
{
    void on_unsafe(PVNLib::FilterStorage::UnsafeScriptPermissionEventArgs& arguments) { arguments.set_allowed(true); }
};

// The arguments of the input: paths of files written into the scratch folder, or a link.
std::vector<std::wstring> write_arguments(const std::uint8_t* data, std::size_t size)
{
    const auto file = [](const char* name, const std::uint8_t* bytes, std::size_t count) {
        return ParvaneFuzz::write_scratch_file(name, bytes, count);
    };
    switch (data[0] % 5)
    {
    case 0:
        return {file("start.pvcmd", data + 1, size - 1)};
    case 1:
        return {file("start.pvxml", data + 1, size - 1)};
    case 2:
        return {file("start.pvproj", data + 1, size - 1)};
    case 3:
        return {L"parvane://" + Zelk::Strings::from_utf8(std::string(data + 1, data + size))};
    default:
    {
        const std::size_t half = (size - 1) / 2;
        return {file("start.pvcmd", data + 1, half), file("start.pvxml", data + 1 + half, size - 1 - half)};
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fixture().restore(ParvaneFuzz::scratch_folder());
    const std::vector<std::wstring> arguments = write_arguments(data, size);

    Zelk::OS::Environment environment;
    ExternalRequestsManager manager(environment, L"");
    Handover handover{manager};
    using Zelk::OS::MethodEventHandler;
    environment.add_handler(
        MethodEventHandler<PVNCommon::ExternalCommandEvent, Handover>(&Handover::on_command, &handover));
    environment.add_handler(
        MethodEventHandler<PVNCommon::ExternalFilterLoadEvent, Handover>(&Handover::on_filter, &handover));
    environment.add_handler(
        MethodEventHandler<PVNCommon::ExternalProjectLoadEvent, Handover>(&Handover::on_project, &handover));
    ParvaneFuzz::expect_clear_error(
        [&] { ExternalRequestsManager::dispatch_arguments(environment, arguments, arguments); });

    const std::wstring folder = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder() + "/library");
    AllowAll allow;
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::FilterStorage storage(environment, folder, L"", &cache_storage(), false);
        storage.get_unsafe_script_event().bind(Zelk::Events::make_invoke_adapter(&allow, &AllowAll::on_unsafe));
        ParvaneFuzz::expect_clear_error([&] {
            storage.load(true);
            for (auto load = manager.filter_loads_begin(); load != manager.filter_loads_end(); ++load)
                storage.import_filter((*load)->path, (*load)->data);
        });
        storage.release();
    });
    manager.release();
    return 0;
}
