// The parameters of one pending submission of a filter to the online library.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib
{

class FilterInfo;

// A plain record. The filter information and the image list belong to the caller that queues the
// submission and must outlive it; the string set is copied and kept with the request (the service
// call does not send it).
class SubmitParams
{
public:
    // One rendered image: its first and past-the-end byte.
    using ImageBytes = std::pair<const std::uint8_t*, const std::uint8_t*>;
    using RenderedImages = std::vector<ImageBytes>;

    SubmitParams(const FilterInfo* filter_info, std::int32_t category_id, std::int32_t family_id,
                 const RenderedImages* rendered_images, std::uint32_t main_image_checksum,
                 std::uint32_t main_image_size, std::uint32_t mask_image_checksum, std::uint32_t mask_image_size,
                 const std::set<std::wstring>& strings)
        : m_filter_info(filter_info), m_category_id(category_id), m_family_id(family_id),
          m_rendered_images(rendered_images), m_main_image_checksum(main_image_checksum),
          m_main_image_size(main_image_size), m_mask_image_checksum(mask_image_checksum),
          m_mask_image_size(mask_image_size), m_strings(strings)
    {
    }

    const FilterInfo* get_filter_info() const { return m_filter_info; }
    std::int32_t get_category_id() const { return m_category_id; }
    std::int32_t get_family_id() const { return m_family_id; }
    const RenderedImages* get_rendered_images() const { return m_rendered_images; }
    std::uint32_t get_main_image_checksum() const { return m_main_image_checksum; }
    std::uint32_t get_main_image_size() const { return m_main_image_size; }
    std::uint32_t get_mask_image_checksum() const { return m_mask_image_checksum; }
    std::uint32_t get_mask_image_size() const { return m_mask_image_size; }
    const std::set<std::wstring>& get_strings() const { return m_strings; }

private:
    const FilterInfo* m_filter_info;
    std::int32_t m_category_id;
    std::int32_t m_family_id;
    const RenderedImages* m_rendered_images;
    std::uint32_t m_main_image_checksum;
    std::uint32_t m_main_image_size;
    std::uint32_t m_mask_image_checksum;
    std::uint32_t m_mask_image_size;
    std::set<std::wstring> m_strings;
};

}
