#include "Application/Documents/Model/XProject.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Model/WorkFolder.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorageBase.h"
#include "PVNLib/Library/ProjectRoot.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVN
{

namespace
{

template <class List, class Predicate>
auto find_first(const List& list, Predicate&& predicate) -> decltype(list.begin())
{
    return std::find_if(list.begin(), list.end(), predicate);
}

} // namespace

XProject::XProject(DocumentServices& services)
    : XProject(services, Zelk::IO::combine_path(services.get_temp_folder(), L"Project"))
{
}

XProject::XProject(DocumentServices& services, const std::wstring& work_folder)
    : m_services(services), m_work_folder(work_folder),
      m_thumbnail_format(std::make_unique<PVNCommon::PNGOptionsType>())
{
    // PNG, 8 bits, no transparency, best compression.
    m_thumbnail_format->bit_depth = 1;
    m_thumbnail_format->transparency = 1;
    m_thumbnail_format->compression = 3;
    try
    {
        WorkFolder::prepare(m_work_folder);
    }
    catch (const Zelk::Exception&)
    {
    }
    create_folders();
}

XProject::~XProject()
{
    prepare_destruction();
}

void XProject::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { release_objects(m_images); });
    deferred.run([&] { release_objects(m_artboards); });
    deferred.run([&] { release_object(m_thumbnail_format); });
    try
    {
        WorkFolder::clear(m_work_folder);
    }
    catch (const Zelk::Exception&)
    {
    }
    deferred.raise_if_any();
    Zelk::Object::release();
}

// ---- Changes ----

void XProject::mark_modified()
{
    if (m_update_counter <= 0)
        m_modified = true;
}

void XProject::end_update()
{
    if (m_update_counter > 0)
        --m_update_counter;
}

// ---- Artboards ----

bool XProject::has_artboard(std::uint32_t id) const
{
    return find_first(m_artboards, [&](const auto& artboard) { return artboard->get_id() == id; }) != m_artboards.end();
}

bool XProject::has_artboard_named(const std::wstring& name) const
{
    return find_first(m_artboards, [&](const auto& artboard) { return artboard->get_name() == name; }) !=
           m_artboards.end();
}

Artboard& XProject::get_artboard(std::uint32_t id) const
{
    const auto found = find_first(m_artboards, [&](const auto& artboard) { return artboard->get_id() == id; });
    if (found == m_artboards.end())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Artboard with id %u not found in project.", id));
    return **found;
}

Artboard* XProject::add_artboard(std::unique_ptr<Artboard> artboard)
{
    Artboard* added = artboard.get();
    m_artboards.push_back(std::move(artboard));
    mark_modified();
    return added;
}

void XProject::remove_artboard(const std::wstring& name)
{
    auto found = std::find_if(m_artboards.begin(), m_artboards.end(),
                              [&](const auto& artboard) { return artboard->get_name() == name; });
    if (found == m_artboards.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Artboard '%ls' not found in project.", name.c_str()));
    std::unique_ptr<Artboard> removed = std::move(*found);
    m_artboards.erase(found);
    mark_modified();
    release_object(removed);
}

Artboard* XProject::duplicate_artboard(const std::wstring& name)
{
    const auto found = find_first(m_artboards, [&](const auto& artboard) { return artboard->get_name() == name; });
    if (found == m_artboards.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Artboard '%ls' not found in project.", name.c_str()));
    const std::ptrdiff_t position = found - m_artboards.begin();
    auto copy = std::make_unique<Artboard>(**found);
    Artboard* added = copy.get();
    m_artboards.insert(m_artboards.begin() + position + 1, std::move(copy));
    mark_modified();
    return added;
}

template <class T>
void XProject::reorder(std::vector<std::unique_ptr<T>>& list, const std::vector<std::uint32_t>& permutation)
{
    std::vector<bool> seen(list.size(), false);
    if (permutation.size() != list.size())
        throw Zelk::ArgumentError(L"The order does not name every position once.");
    for (const std::uint32_t position : permutation)
    {
        if (position >= list.size() || seen[position])
            throw Zelk::ArgumentError(L"The order does not name every position once.");
        seen[position] = true;
    }
    std::vector<std::unique_ptr<T>> taken = std::move(list);
    list.clear();
    for (const std::uint32_t position : permutation)
        list.push_back(std::move(taken[position]));
}

void XProject::reorder_artboards(const std::vector<std::uint32_t>& permutation)
{
    reorder(m_artboards, permutation);
    mark_modified();
}

void XProject::reorder_images(const std::vector<std::uint32_t>& permutation)
{
    reorder(m_images, permutation);
    mark_modified();
}

void XProject::set_artboards_ui_order(const std::vector<std::uint32_t>& order)
{
    if (m_update_counter > 0 || order == m_artboards_ui_order)
        return;
    m_artboards_ui_order = order;
    mark_modified();
}

void XProject::set_selected_artboard_id(std::uint32_t id)
{
    if (m_update_counter > 0 || id == m_selected_artboard_id)
        return;
    m_selected_artboard_id = id;
    mark_modified();
}

// ---- Images ----

std::uint64_t XProject::get_images_file_size() const
{
    std::uint64_t total = 0;
    for (const auto& image : m_images)
        total += image->get_file_size();
    return total;
}

bool XProject::has_image(std::uint32_t id) const
{
    return find_first(m_images, [&](const auto& image) { return image->get_image_id() == id; }) != m_images.end();
}

ProjectImage& XProject::get_image_by_hash(std::uint32_t id) const
{
    const auto found = find_first(m_images, [&](const auto& image) { return image->get_image_id() == id; });
    if (found == m_images.end())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Image with hash %u not found.", id));
    return **found;
}

ProjectImage& XProject::get_image_at(std::size_t index) const
{
    if (index >= m_images.size())
        throw Zelk::ArgumentError(L"Index our bounds in Project images storage.");
    return *m_images[index];
}

ProjectImage* XProject::add_image(std::uint32_t image_id, const std::wstring& file_name, std::uint32_t width,
                                  std::uint32_t height, std::uint64_t file_size)
{
    auto image = std::make_unique<ProjectImage>(this, image_id, file_name, width, height, file_size);
    ProjectImage* added = image.get();
    m_images.push_back(std::move(image));
    mark_modified();
    return added;
}

void XProject::remove_image(std::uint32_t id)
{
    auto found =
        std::find_if(m_images.begin(), m_images.end(), [&](const auto& image) { return image->get_image_id() == id; });
    if (found == m_images.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Image with id %u not found in Project", id));
    std::unique_ptr<ProjectImage> removed = std::move(*found);
    m_images.erase(found);
    release_object(removed);
}

std::size_t XProject::get_artboards_using_image(std::uint32_t id, std::vector<std::wstring>& names) const
{
    names.reserve(names.size() + m_artboards.size());
    for (const auto& artboard : m_artboards)
        if (artboard->get_source() == Artboard::SOURCE_IMAGE && artboard->get_image_id() == id)
            names.push_back(artboard->get_name());
    return names.size();
}

void XProject::get_image_file_names(std::vector<std::wstring>& names) const
{
    names.clear();
    for (const auto& image : m_images)
        names.push_back(Zelk::Strings::format(L"%u.%ls", image->get_image_id(), image->get_file_ext().c_str()));
}

void XProject::collect_image_users(ImageUsers& users) const
{
    PVNLib::FilterStorageBase* storage = m_services.get_filter_storage();
    if (storage == nullptr)
        return;
    for (const auto& artboard : m_artboards)
        for (const auto& [filter_id, session] : artboard->get_filters_data())
        {
            if (storage->find_filter(filter_id) == nullptr)
                continue;
            std::vector<std::wstring> names;
            const PVNLib::Serialization::DataItem& controls = session.get_controls();
            for (const auto& entry : controls.get_unique_items())
                PVNLib::collect_input_images(entry.second, names);
            for (const auto& control : controls.get_items())
                PVNLib::collect_input_images(control, names);
            // A control names the image by its file name; the map's keys are the names without extension.
            for (const std::wstring& name : names)
            {
                std::wstring base;
                std::wstring extension;
                Zelk::IO::split_extension(name, base, extension);
                const auto found = users.find(base);
                if (found == users.end())
                    continue;
                std::vector<std::wstring>& list = found->second;
                if (std::find(list.begin(), list.end(), artboard->get_name()) == list.end())
                    list.push_back(artboard->get_name());
            }
        }
}

// ---- Filters kept on artboards ----

void XProject::forget_filter(const std::wstring& filter_id, bool keep_binding)
{
    for (const auto& artboard : m_artboards)
    {
        if (!keep_binding && artboard->get_filter_id() == filter_id)
            artboard->clear_filter();
        artboard->get_filters_data().erase(filter_id);
    }
    mark_modified();
}

void XProject::rename_filter_id(const std::wstring& old_id, const std::wstring& new_id)
{
    // The same id: the entry would be erased after its copy was refused.
    if (m_update_counter > 0 || old_id == new_id)
        return;
    for (const auto& artboard : m_artboards)
    {
        bool changed = false;
        if (artboard->get_filter_id() == old_id)
        {
            artboard->replace_filter_id(new_id);
            changed = true;
        }
        // The settings follow the filter on every artboard, bound to it or not: under the old id nothing would
        // find them again (and a filter that later takes the old id would get them).
        Artboard::FiltersData& data = artboard->get_filters_data();
        const auto found = data.find(old_id);
        if (found != data.end())
        {
            data.emplace(new_id, found->second);
            data.erase(found);
            changed = true;
        }
        if (changed)
            mark_modified();
    }
}

void XProject::add_filter_session(const PVNLib::FilterInfo& filter, const ArtboardFilterState& session)
{
    if (m_update_counter > 0)
        return;
    const std::wstring id = filter.get_offline_id();
    for (const auto& artboard : m_artboards)
        artboard->get_filters_data().emplace(id, session);
}

// ---- Folders ----

std::wstring XProject::get_images_folder() const
{
    return Zelk::IO::combine_path(m_work_folder, L"Images");
}

std::wstring XProject::get_thumbnails_folder() const
{
    return Zelk::IO::combine_path(m_work_folder, L"Thumbnails");
}

std::wstring XProject::get_filters_folder() const
{
    return Zelk::IO::combine_path(m_work_folder, L"Filters");
}

std::wstring XProject::get_image_thumbnails_folder() const
{
    return Zelk::IO::combine_path(get_thumbnails_folder(), L"Images");
}

std::wstring XProject::get_artboard_thumbnails_folder() const
{
    return Zelk::IO::combine_path(get_thumbnails_folder(), L"Artboards");
}

void XProject::create_folders()
{
    for (const std::wstring& folder :
         {get_images_folder(), get_filters_folder(), get_thumbnails_folder(), get_image_thumbnails_folder(),
          Zelk::IO::combine_path(get_thumbnails_folder(), L"Filters"), get_artboard_thumbnails_folder()})
        WorkFolder::create(folder, m_work_folder);
}

void XProject::clear_work_folder()
{
    WorkFolder::clear(m_work_folder);
}

} // namespace PVN
