// The registry of lighting environments by identifier and of their loaded bitmaps, which any number of handles
// share by reference count, with the handles' specular lookup and the integrity check of environment data.
#pragma once

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

class EnvironmentStorage : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Bytes of the header that precedes scrambled environment data.
    static constexpr std::size_t DATA_HEADER_SIZE = 12;

    struct EnvironmentInfo
    {
        // ArgumentError "Empty environment source." / "Empty environment identifier.".
        EnvironmentInfo(bool factory, bool light, const std::wstring& source, const Serialization::DataItem& item);

        bool m_factory;
        bool m_light;
        std::wstring m_source;
        std::wstring m_id;
        Zelk::LocalizedString m_name;
    };

    // An environment map of three float channels a pixel; loads and reads check the execution context.
    class EnvironmentBitmap : public Zelk::Graphics::BitmapRGB_F32, public virtual Zelk::Features::NonCopyable
    {
    public:
        // Reads an OpenEXR picture.
        EnvironmentBitmap(Zelk::IO::Stream& stream, Zelk::Threading::ExecutionContext* context);
        // A view of another bitmap's pixels.
        EnvironmentBitmap(Zelk::Graphics::BitmapRGB_F32& other, Zelk::Threading::ExecutionContext* context);

        void fetch_scanline(const void* buffer, int format, int row, bool hdr) override;
        void store_scanline(void* buffer, int format, int row, bool hdr) override;

    private:
        void check_aborted();

        Zelk::Threading::ExecutionContext* m_execution_context;
    };

    // The reader's view of an environment bitmap: levels of ascending specular exponents stacked vertically.
    class BitmapHandle : public Zelk::Features::NonCopyable
    {
    public:
        BitmapHandle(EnvironmentStorage* storage, const std::wstring& bitmap_id, EnvironmentBitmap* bitmap,
                     const std::vector<std::uint32_t>& exponents, bool area_light);
        BitmapHandle(EnvironmentBitmap* bitmap, const std::vector<std::uint32_t>& exponents, bool area_light);
        // A bound handle gives its reference back to the storage.
        ~BitmapHandle();

        std::vector<std::uint32_t> get_exponents() const;
        std::uint32_t get_min_exponent() const;
        std::uint32_t get_max_exponent() const;
        std::int32_t get_level_height() const { return m_level_height; }
        std::int32_t get_level_first_row(std::uint32_t exponent) const;

        // Colour in a direction under a rotation (quaternion x, y, z, w) at any exponent between the levels.
        void sample(const double direction[3], const double rotation[4], double exponent, float color[3]) const;
        void sample_level(const double direction[3], std::uint32_t exponent, const double rotation[4],
                          float color[3]) const;

        struct Level
        {
            double log_exponent;
            std::int32_t first_row;
        };
        void sample_texel(const Level& level, double u, double v, float color[3]) const;
        const float* get_texel(const Level& level, std::int32_t column, std::int32_t row) const;

    private:
        void initialize(const std::vector<std::uint32_t>& exponents, bool area_light);
        void direction_to_uv(const double direction[3], const double rotation[4], bool normalise, double& u,
                             double& v) const;

        EnvironmentBitmap* m_bitmap;
        std::int32_t m_width = 0;
        std::int32_t m_level_height = 0;
        EnvironmentStorage* m_storage = nullptr;
        std::wstring m_bitmap_id;
        std::map<std::uint32_t, Level> m_levels;
    };

    EnvironmentStorage();
    ~EnvironmentStorage() override;

    void release() override;
    void dispose() override {}

    virtual void add_environment() {}
    virtual void add_environment(Zelk::Threading::ExecutionContext*) {}
    virtual std::wstring get_default_environment_id() = 0;
    virtual void load_environments() = 0;
    virtual std::unique_ptr<BitmapHandle> acquire_bitmap(const std::wstring& environment_id, bool preview,
                                                         Zelk::Threading::ExecutionContext* context) = 0;

    bool has_environment(const std::wstring& id);
    EnvironmentInfo get_environment(const std::wstring& id);
    // Every environment and area light, in storage order (by identifier).
    std::vector<EnvironmentInfo> get_environments();
    std::unique_ptr<BitmapHandle> get_bitmap(const std::wstring& id, Zelk::Threading::ExecutionContext* context);
    std::unique_ptr<BitmapHandle> get_preview_bitmap(const std::wstring& id);
    std::wstring choose_default_environment_id(const std::wstring& preferred_id);
    bool pick_random_environment(std::uint32_t& random_state, std::wstring& id);
    void release_bitmap(const std::wstring& bitmap_id);
    std::unique_ptr<BitmapHandle> create_bitmap_handle(const std::wstring& bitmap_id, EnvironmentBitmap* bitmap,
                                                       const std::vector<std::uint32_t>& exponents, bool area_light);
    void clear();

    // Unscrambles the buffer in place and tells whether its checksum matches the header.
    static bool check_environment_data(void* data, std::size_t length, const std::uint8_t header[DATA_HEADER_SIZE],
                                       Zelk::Threading::ExecutionContext* context);
    // The writer's counterpart: fills the header for the buffer (with the given seed) and scrambles it in place,
    // asking the context (when given) as often as the check does.
    static void scramble_environment_data(void* data, std::size_t length, std::uint64_t seed,
                                          std::uint8_t header[DATA_HEADER_SIZE],
                                          Zelk::Threading::ExecutionContext* context = nullptr);

    std::uint32_t get_reference_count(const std::wstring& bitmap_id);

protected:
    struct BitmapEntry
    {
        Zelk::Threading::Mutex m_mutex;
        std::uint32_t m_reference_count = 0;
        std::unique_ptr<EnvironmentBitmap> m_image;
        std::vector<std::uint32_t> m_exponents;
    };

    const Serialization::XMLSerializer& get_serializer() const { return *m_serializer; }

    Zelk::Threading::RecursiveMutex m_mutex;
    std::map<std::wstring, EnvironmentInfo> m_environments;
    std::map<std::wstring, std::unique_ptr<BitmapEntry>> m_bitmaps;

private:
    std::unique_ptr<Serialization::XMLSerializer> m_serializer;
};

} // namespace PVNLib
