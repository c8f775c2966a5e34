/*
 * Tests the storage base class, its bitmap handles, the scrambling of environment data and the
 * integrator that convolves maps, all in memory. A small storage subclass registers descriptors
 * and bitmaps by hand, so lookup, reference counting and level blending run without files. Pixels
 * are mostly filled with the level's number, so a sampled colour tells which level was read. The
 * scrambling tests work in place on buffers and compare the header with a CRC computed by zlib.
 * The integrator is checked on maps with a known answer and then against a direct sum over the
 * source pixels.
 */
#include "PVNLib/DataExchange/EnvironmentIntegrator.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Threading.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

// Turns the outcome of a call into text: the message of an E, a marked message for another Zelk
// exception, or a fixed text when nothing was thrown. One comparison thus checks both type and
// wording.
template <class E>
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other> " + error.get_message();
    }
    return L"<no exception>";
}

// A storage whose environments and bitmaps the test registers directly.
class TestStorage : public EnvironmentStorage
{
public:
    // Called here because virtual calls made during this destructor still reach the overrides of
    // TestStorage; in the base destructor they no longer would.
    ~TestStorage() override { prepare_destruction(); }

    // Registers a descriptor whose name equals its identifier. The path is only text to compare
    // with; no file is opened.
    void add(const std::wstring& id, bool factory, bool light)
    {
        Serialization::DataItem item(L"Environment");
        item.add_parameter(Serialization::TYPE_ID, L"id").set_id(id);
        item.add_parameter(Serialization::TYPE_STRING, L"name").set_string(Zelk::LocalizedString(id));
        m_environments.emplace(id, EnvironmentInfo(factory, light, L"/env/" + id + L".pvenv", item));
    }

    // A bitmap of `levels` levels of 4 × 2 pixels, level k filled with the value k + 1.
    void add_bitmap(const std::wstring& bitmap_id, std::vector<std::uint32_t> exponents)
    {
        auto entry = std::make_unique<BitmapEntry>();
        const int levels = static_cast<int>(exponents.size());
        // The levels lie one below the other. For exponents {8, 64} the bitmap is 8 rows high:
        // rows 0 to 3 hold 1 and rows 4 to 7 hold 2.
        G::BitmapRGB_F32 pixels(8, 4 * levels);
        for (int y = 0; y < pixels.get_height(); ++y)
            for (int x = 0; x < 8; ++x)
                for (float& c : pixels.get_row(y)[x].channels)
                    c = static_cast<float>(y / 4 + 1);
        // The pixels are copied to the heap because the image is built on a reference to them, and
        // the local bitmap ends with this method.
        m_memory.push_back(std::make_unique<G::BitmapRGB_F32>(pixels));
        entry->m_image = std::make_unique<EnvironmentBitmap>(*m_memory.back(), nullptr);
        entry->m_exponents = exponents;
        m_bitmaps.emplace(bitmap_id, std::move(entry));
    }

    // Names "Church" as the preferred identifier and leaves the choice to the base class.
    std::wstring get_default_environment_id() override { return choose_default_environment_id(L"Church"); }
    void load_environments() override {}
    std::unique_ptr<BitmapHandle> acquire_bitmap(const std::wstring& id, bool,
                                                 Zelk::Threading::ExecutionContext*) override
    {
        // at() throws std::out_of_range for an identifier that was not registered.
        BitmapEntry& entry = *m_bitmaps.at(id);
        {
            // The count is raised under the entry's mutex before the handle exists, so every
            // handle given out has already been counted.
            Zelk::Threading::Mutex::Guard guard(entry.m_mutex);
            ++entry.m_reference_count;
        }
        return create_bitmap_handle(id, entry.m_image.get(), entry.m_exponents, false);
    }

private:
    // Owns the pixels behind the registered images. Each bitmap has its own allocation, so its
    // address stays the same when the vector grows.
    std::vector<std::unique_ptr<G::BitmapRGB_F32>> m_memory;
};

struct EnvironmentStorageTest : ::testing::Test
{
    TestStorage storage;
    // Handles are locals of the test bodies and are gone by the time the fixture is destroyed, so
    // no reference is left when the storage is released.
    ~EnvironmentStorageTest() override { storage.release(); }
};

TEST_F(EnvironmentStorageTest, LooksUpAndChoosesEnvironments)
{
    // With nothing registered there is no default to fall back on, and asking for one is an error.
    EXPECT_TRUE(message_of<Zelk::StateError>([&] { storage.get_default_environment_id(); }).find(L"No environments") ==
                0);
    storage.add(L"Beach", true, false);
    storage.add(L"Church", false, false);
    storage.add(L"Lamp", true, true);
    EXPECT_TRUE(storage.has_environment(L"Lamp"));
    EXPECT_EQ(storage.get_environment(L"Church").m_source, L"/env/Church.pvenv");
    EXPECT_TRUE(message_of<Zelk::ArgumentError>([&] {
                    storage.get_environment(L"Moon");
                }).find(L"Environment 'Moon' not found") == 0);
    EXPECT_EQ(storage.get_default_environment_id(), L"Beach"); // Church is no factory environment

    // A fixed starting state makes the draws repeatable. If the light were drawn as often as the
    // other two, twenty draws would miss it with a chance of only (2/3)^20, about 0.0003.
    std::uint32_t state = 7;
    for (int i = 0; i < 20; ++i)
    {
        std::wstring id;
        ASSERT_TRUE(storage.pick_random_environment(state, id));
        EXPECT_NE(id, L"Lamp");
    }
    // With only lights registered there is nothing to pick: the call returns false and leaves the
    // output string as it was.
    TestStorage lights;
    lights.add(L"Lamp", true, true);
    std::wstring id = L"unchanged";
    EXPECT_FALSE(lights.pick_random_environment(state, id));
    EXPECT_EQ(id, L"unchanged");
    // This storage is a local and not the fixture's, so the test has to release it itself.
    lights.release();
}

TEST_F(EnvironmentStorageTest, HandlesShareBitmapsByReference)
{
    storage.add_bitmap(L"Beach#M", {1, 8, 64});
    // Both calls end in acquire_bitmap with the same identifier, so the two handles share one
    // entry and its count becomes 2.
    auto first = storage.get_bitmap(L"Beach#M", nullptr);
    auto second = storage.get_preview_bitmap(L"Beach#M");
    EXPECT_EQ(storage.get_reference_count(L"Beach#M"), 2u);
    EXPECT_EQ(first->get_level_height(), 4);
    // Exponent 64 is the third level, so its first row is 2 * 4 = 8.
    EXPECT_EQ(first->get_level_first_row(64), 8);
    // A live handle refuses the release and keeps the bitmap.
    EXPECT_TRUE(message_of<Zelk::StateError>([&] { storage.clear(); }).find(L"Non-zero reference count 2") == 0);
    first.reset();
    EXPECT_EQ(storage.get_reference_count(L"Beach#M"), 1u);
    second.reset();
    // When the last handle goes, the bitmap is dropped as well: its count reads 0, and a further
    // release no longer finds the identifier.
    EXPECT_EQ(storage.get_reference_count(L"Beach#M"), 0u);
    EXPECT_TRUE(message_of<Zelk::ArgumentError>([&] {
                    storage.release_bitmap(L"Beach#M");
                }).find(L"Bitmap 'Beach#M' not found") == 0);
}

TEST_F(EnvironmentStorageTest, SamplesAndBlendsLevels)
{
    storage.add_bitmap(L"B", {8, 64});
    auto handle = storage.get_bitmap(L"B", nullptr);
    // The rotation is the identity, with the scalar part of the quaternion last.
    const double direction[3] = {0, 0, 1};
    const double rotation[4] = {0, 0, 0, 1};
    float color[3];
    handle->sample(direction, rotation, 8, color);
    EXPECT_NEAR(color[0], 1.0f, 1e-5);
    handle->sample(direction, rotation, 64, color);
    EXPECT_NEAR(color[0], 2.0f, 1e-5);
    // Blending is linear in the logarithm of the exponent. sqrt(8 * 64) is about 22.6, halfway
    // between 8 and 64 on that scale, which gives 1.5; blending by the exponent itself would give
    // about 1.26.
    handle->sample(direction, rotation, std::sqrt(8.0 * 64.0), color);
    EXPECT_NEAR(color[0], 1.5f, 1e-5);
    // Exponents outside the range of the levels are refused on both sides, not clamped to the
    // nearest level.
    EXPECT_TRUE(message_of<Zelk::StateError>([&] {
                    handle->sample(direction, rotation, 65, color);
                }).find(L"greater than 64") != std::wstring::npos);
    EXPECT_TRUE(message_of<Zelk::StateError>([&] {
                    handle->sample(direction, rotation, 2, color);
                }).find(L"less than 8") != std::wstring::npos);
    // sample_level does not blend, so it needs an exponent from the list. 9 lies between 8 and 64
    // but has no level of its own.
    EXPECT_THROW(handle->sample_level(direction, 9, rotation, color), Zelk::StateError);
    // A rotation by a non-unit quaternion turns the same way as its unit form.
    const double scaled[4] = {0, 0, 0, 3};
    handle->sample_level(direction, 64, scaled, color);
    EXPECT_NEAR(color[1], 2.0f, 1e-5);
}

TEST(EnvironmentBitmapHandleTest, ChecksLevels)
{
    // Each case breaks one rule: a light map is one pixel wide, another map needs a minimum size,
    // there is at least one exponent, the height is a multiple of their number (100 / 3 is not
    // whole), and exponents are above 0 and strictly rising.
    struct Case
    {
        int width, height;
        std::vector<std::uint32_t> exponents;
        bool light;
        const wchar_t* message;
    };
    const Case cases[] = {
        {2, 3, {1, 2, 3}, true, L"Area light map has invalid width = 2."},
        {1, 30, {1, 2, 3}, false, L"Environment map 1x30 is too small."},
        {4, 4, {}, false, L"No exponents specified."},
        {4, 100, {1, 2, 3}, false, L"Environment map height 100 does not match exponent count 3."},
        {4, 4, {0, 1}, false, L"Invalid exponent 0."},
        {4, 4, {8, 8}, false, L"Exponent 8 follows greater or equal exponent 8."},
    };
    for (const Case& c : cases)
    {
        G::BitmapRGB_F32 pixels(c.width, c.height);
        EnvironmentStorage::EnvironmentBitmap bitmap(pixels, nullptr);
        EXPECT_EQ(message_of<Zelk::ArgumentError>(
                      [&] { EnvironmentStorage::BitmapHandle handle(&bitmap, c.exponents, c.light); }),
                  c.message);
    }
    // The 1 x 30 shape refused above is valid for an area light; three exponents give levels of 30
    // / 3 = 10 rows.
    G::BitmapRGB_F32 light(1, 30);
    EnvironmentStorage::EnvironmentBitmap bitmap(light, nullptr);
    EnvironmentStorage::BitmapHandle handle(&bitmap, {1, 2, 3}, true);
    EXPECT_EQ(handle.get_level_height(), 10);
    EXPECT_EQ(handle.get_max_exponent(), 3u);
}

// The sampling reaches two rows past a level's edges; a level one row high (an area light of as many rows as
// exponents) still reads only its own row, and a direction longer than 1 (sample_level does not normalise) still
// looks at the pole it points to.
TEST(EnvironmentBitmapHandleTest, LevelsOneRowHighReadOnlyTheirOwnRow)
{
    G::BitmapRGB_F32 light(1, 3);
    // Row 0 holds 1, row 1 holds 2 and row 2 holds 3, so the expected colour equals the exponent,
    // and a read from a neighbouring row would show.
    for (int row = 0; row < 3; ++row)
        for (float& channel : light.get_row(row)[0].channels)
            channel = static_cast<float>(row + 1);
    EnvironmentStorage::EnvironmentBitmap bitmap(light, nullptr);
    EnvironmentStorage::BitmapHandle handle(&bitmap, {1, 2, 3}, true);
    ASSERT_EQ(handle.get_level_height(), 1);
    const double rotation[4] = {0, 0, 0, 1};
    // Both poles, a direction on the horizon, and the poles again with lengths 2 and 3.
    const double directions[][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, -2, 0}, {0, 3, 0}};
    for (std::uint32_t exponent = 1; exponent <= 3; ++exponent)
        for (const auto& direction : directions)
        {
            // Starts at a value no row holds, so a colour that was never written fails the check.
            float color[3] = {-1, -1, -1};
            handle.sample_level(direction, exponent, rotation, color);
            EXPECT_NEAR(color[0], static_cast<float>(exponent), 1e-5)
                << "exponent " << exponent << ", direction y " << direction[1];
        }
}

TEST(EnvironmentDataTest, ScrambledDataChecksEveryByte)
{
    // Neither length is a whole number of words: 2 and 3 bytes are left over, so the handling of
    // the tail is covered too.
    for (std::size_t length : {std::size_t{10}, std::size_t{4096 + 3}})
    {
        std::vector<std::uint8_t> data(length);
        std::iota(data.begin(), data.end(), 0);
        const std::vector<std::uint8_t> original = data;
        std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE];
        EnvironmentStorage::scramble_environment_data(data.data(), length, 0x0123456789ABCDEFull, header);
        EXPECT_NE(data, original);
        std::vector<std::uint8_t> copy = data;
        // The check restores the plain bytes in place while it verifies them, so it runs on a copy
        // and the scrambled data stay available for the next rounds.
        EXPECT_TRUE(EnvironmentStorage::check_environment_data(copy.data(), length, header, nullptr));
        EXPECT_EQ(copy, original);
        // A change of any single byte, odd positions included, is caught.
        for (std::size_t position : {std::size_t{1}, length - 1})
        {
            // The previous check has overwritten the copy, so each round starts again from the
            // scrambled bytes.
            copy = data;
            copy[position] ^= 0x40;
            EXPECT_FALSE(EnvironmentStorage::check_environment_data(copy.data(), length, header, nullptr));
        }
    }
    Zelk::Threading::ExecutionContext context;
    context.abort();
    std::vector<std::uint8_t> data(64);
    std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE] = {};
    // The abort is reported as an exception, not as false, so a caller can tell a cancelled check
    // from damaged data.
    EXPECT_THROW(EnvironmentStorage::check_environment_data(data.data(), data.size(), header, &context),
                 Zelk::Threading::ExecutionContext::Aborted);
    // The writer asks the same context the same way.
    EXPECT_THROW(EnvironmentStorage::scramble_environment_data(data.data(), data.size(), 1, header, &context),
                 Zelk::Threading::ExecutionContext::Aborted);
    // The context is asked before the first whole word: a buffer of single bytes only does not ask it.
    std::vector<std::uint8_t> bytes(3);
    EXPECT_NO_THROW(EnvironmentStorage::check_environment_data(bytes.data(), bytes.size(), header, &context));
    EXPECT_NO_THROW(EnvironmentStorage::scramble_environment_data(bytes.data(), bytes.size(), 1, header, &context));
}

// The data header of a scrambled block: the check word (the plain data's CRC-32 XOR the header's word at byte 8)
// least significant byte first, then the 64-bit seed most significant byte first. A header of the earlier layout,
// whose check word mixed in the seed's upper word, is still read.
TEST(EnvironmentDataTest, HeaderHoldsTheCheckWordThenTheSeedMostSignificantByteFirst)
{
    std::vector<std::uint8_t> data(21);
    std::iota(data.begin(), data.end(), 7);
    // Has to be taken before scrambling, which overwrites the buffer in place.
    const auto crc = static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE];
    EnvironmentStorage::scramble_environment_data(data.data(), data.size(), 0x0123456789ABCDEFull, header);
    const std::uint8_t seed_bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_TRUE(std::equal(std::begin(seed_bytes), std::end(seed_bytes), header + 4));
    // Header bytes 8 to 11 hold the seed's last four bytes 89 AB CD EF. Read least significant
    // byte first, they give 0xEFCDAB89.
    const std::uint32_t check = crc ^ 0xEFCDAB89u; // bytes 8 to 11, least significant first
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(header[i], static_cast<std::uint8_t>(check >> (8 * i))) << i;
    // Kept because a check turns the buffer back into plain data, while each of the checks below
    // needs scrambled input.
    const std::vector<std::uint8_t> scrambled = data;
    EXPECT_TRUE(EnvironmentStorage::check_environment_data(data.data(), data.size(), header, nullptr));

    // Only the check word changes, now mixed with the seed's upper half 0x01234567; the seed bytes
    // stay, so the same data still unscramble.
    const std::uint32_t earlier = crc ^ 0x01234567u;
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<std::uint8_t>(earlier >> (8 * i));
    data = scrambled;
    EXPECT_TRUE(EnvironmentStorage::check_environment_data(data.data(), data.size(), header, nullptr));
    // One flipped bit makes the check word match neither layout, so accepting two forms does not
    // let a wrong word through.
    header[0] ^= 1;
    data = scrambled;
    EXPECT_FALSE(EnvironmentStorage::check_environment_data(data.data(), data.size(), header, nullptr));
}

TEST(EnvironmentIntegratorTest, ConvolvesMaps)
{
    EXPECT_THROW(EnvironmentIntegrator(1, 100, 1, false), Zelk::ArgumentError);
    EXPECT_THROW(EnvironmentIntegrator(4, 4, 0, false), Zelk::ArgumentError);
    EnvironmentIntegrator small(2, 2, 1, true);

    // A constant map stays constant.
    const int w = 32, h = 16;
    // The bitmap other is 32 x 32 and serves below as a target whose height does not match.
    G::BitmapRGB_F32 source(w, h), target(w, h), other(w, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (float& c : source.get_row(y)[x].channels)
                c = 0.7f;
    // The result is a weighted mean, so with equal pixels the weights cancel and 0.7 must come
    // back for a wide lobe and a narrow one alike.
    for (std::uint32_t exponent : {1u, 16u})
    {
        EnvironmentIntegrator integrator(w, h, exponent, false);
        integrator.integrate(target, source, 0, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_NEAR(target.get_row(y)[x].channels[1], 0.7f, 1e-4);
        EXPECT_THROW(integrator.integrate(other, source, 0, 0, w, h, nullptr), Zelk::ArgumentError);
        EXPECT_THROW(integrator.integrate(target, source, 0, 0, w + 1, h, nullptr), Zelk::ArgumentError);
        // A region whose first and last row are equal is empty and is accepted, unlike one that
        // reaches past the map.
        integrator.integrate(target, source, 0, 3, w, 3, nullptr);
    }
    // A high exponent approaches the source.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (float& c : source.get_row(y)[x].channels)
                c = static_cast<float>(x);
    EnvironmentIntegrator sharp(w, h, 2000, false);
    // The region is given as first column, first row, end column, end row, with the ends excluded,
    // so only the pixel in column 10, row 8 is computed. Each source pixel holds its column
    // number, so a narrow lobe there must give about 10.
    sharp.integrate(target, source, 10, 8, 11, 9);
    EXPECT_NEAR(target.get_row(8)[10].channels[0], 10.0f, 0.5f);

    Zelk::Threading::ExecutionContext context;
    context.abort();
    EnvironmentIntegrator aborted(w, h, 4, false);
    EXPECT_THROW(aborted.integrate(target, source, 0, 0, w, h, &context), Zelk::Threading::ExecutionContext::Aborted);
}

} // namespace

namespace
{

// The lobe integral written out over every source pixel: directions with the sine weight folded in, every pixel
// whose dot product with the target direction reaches the threshold weighted by its n-th power, normalised by
// the weights' sum.
double brute_force_lobe(const G::BitmapRGB_F32& source, int w, int h, unsigned n, int r, int c)
{
    // Scaling each direction by sin(theta)^(1/n) makes the n-th power of a dot product equal cos^n
    // times both sines. The source pixel's sine is the area weight wanted; the target's is the
    // same in every term and cancels in the normalisation.
    const auto direction = [&](int j, int k, double out[3]) {
        const double theta = (j + 0.5) * M_PI / h;
        const double s = std::pow(std::sin(theta), 1.0 / n);
        const double phi = (k + 0.5) * 2 * M_PI / w;
        out[0] = -std::sin(theta) * std::cos(phi) * s;
        out[1] = -std::cos(theta) * s;
        out[2] = std::sin(theta) * std::sin(phi) * s;
    };
    // The n-th root turns a limit on the weight into one on the dot product, so pow is skipped for
    // negligible pixels. The limit is positive, which also drops directions facing away; an even n
    // would otherwise give them positive weights.
    const double threshold = std::pow(std::cos(std::min(M_PI / h, 2 * M_PI / w)) * 1e-6 / n, 1.0 / n);
    double d[3];
    direction(r, c, d);
    double sum = 0, weights = 0;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
        {
            double e[3];
            direction(i, j, e);
            const double l = e[0] * d[0] + e[1] * d[1] + e[2] * d[2];
            if (l < threshold)
                continue;
            const double weight = std::pow(l, static_cast<double>(n));
            weights += weight;
            sum += weight * source.get_row(i)[j].channels[0];
        }
    // For the sizes used here the sum is not zero, because the target's own pixel lies well above
    // the threshold.
    return sum / weights;
}

} // namespace

TEST(EnvironmentIntegratorTest, RunsGiveTheLobeOverEverySourcePixel)
{
    const int w = 24, h = 12;
    G::BitmapRGB_F32 source(w, h), target(w, h);
    // The values vary along both axes, so swapped or shifted rows and columns would change the
    // result.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (float& c : source.get_row(y)[x].channels)
                c = static_cast<float>(std::sin(x * 0.7) + y * 0.25 + 2.0);
    // The exponents go from a lobe that covers half the sphere to one of about a pixel's width.
    for (unsigned exponent : {1u, 6u, 40u, 630u})
    {
        EnvironmentIntegrator integrator(w, h, exponent, false);
        integrator.integrate(target, source, 0, 0, w, h);
        // The samples include both pole rows, 0 and 11, and the first and last columns, 0 and 23,
        // where the lobe has to wrap around the map's side edge.
        for (const auto& [r, c] : {std::pair{0, 0}, std::pair{0, 23}, std::pair{5, 7}, std::pair{11, 19}})
            EXPECT_NEAR(target.get_row(r)[c].channels[0], brute_force_lobe(source, w, h, exponent, r, c), 1e-4)
                << "exponent " << exponent << " pixel " << r << ";" << c;
    }
}
