// The bytes that leave the engine, pinned: result rows through the image writers' bitmap and the dither at
// many origins, for every destination channel format, are checked against checksums of known-good output.
// Any change to the output conversion (threading, generator jumps, row batching) must keep them.
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/OutputConversion.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

// Running 64-bit FNV-1a hash. Bytes fed in several calls to add give the same value as one call
// over all of them joined, so a picture can be hashed row by row. The result depends on byte
// order, so swapped rows or channels change it.
struct Checksum
{
    // The FNV-1a offset basis. A hash that got no bytes keeps this value, and each measurement
    // needs a fresh Checksum to start from it again.
    std::uint64_t value = 14695981039346656037ull;
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Xor comes before the multiplication, and the product wraps modulo 2^64, which is well
        // defined for unsigned integers. Changing the order or the constants would invalidate each
        // pinned value below.
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

// A fixed pattern a little outside 0..1 so that clamping matters.
double pattern(std::int64_t x, std::int64_t y, int channel)
{
    // The sum is taken in 64 bits and then cut to 32, so negative coordinates and origins near a
    // million wrap the same way on each platform instead of overflowing a signed int.
    std::uint32_t h = static_cast<std::uint32_t>(x * 73856093 + y * 19349663 + channel * 83492791);
    // The sum alone is linear in x, y and channel; these shifts and the multiplication scatter it
    // so that neighbouring pixels get unrelated values.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The remainder runs from 0 to 14000, which gives -0.2 to 1.2. At x = y = channel = 0 the hash
    // stays 0 through the mixing, so the value is -0.2 and has to be clamped up.
    return static_cast<double>(h % 14001u) / 10000.0 - 0.2;
}

// Fills the bitmap with the pattern as seen from the picture: pixel (i, j) takes the value of
// (origin_x + i, origin_y + j). A picture cut into blocks therefore holds the same values wherever
// the cuts fall, provided each block passes its own top left corner.
template <class BitmapType>
void fill_pattern(BitmapType& bitmap, int origin_x, int origin_y)
{
    using Value = typename BitmapType::pixel_type::channel_type;
    for (int j = 0; j < bitmap.get_height(); ++j)
        for (int i = 0; i < bitmap.get_width(); ++i)
            for (int c = 0; c < 4; ++c)
                bitmap.get_row(j)[i].channels[c] = static_cast<Value>(pattern(origin_x + i, origin_y + j, c));
}

// Fills a bitmap, converts it in place and hashes what is left in it. The hash covers the bitmap's
// own float or double channels after conversion, not packed destination pixels, so the two
// precisions have separate pinned values.
template <class BitmapType>
std::uint64_t dithered_checksum(int width, int height, int origin_x, int origin_y, int format, bool dithering)
{
    BitmapType bitmap(width, height);
    fill_pattern(bitmap, origin_x, origin_y);
    // The origin given here is the one used for the pattern, so both the pixel values and the
    // dither belong to the same place in the picture.
    convert_output(bitmap, origin_x, origin_y, format, dithering);
    Checksum sum;
    // Hashing each row over width pixels keeps any padding between rows out of the checksum. The
    // sizeof operand is not evaluated; it only supplies the pixel size.
    for (int j = 0; j < height; ++j)
        sum.add(bitmap.get_row(j), sizeof(*bitmap.get_row(j)) * static_cast<std::size_t>(width));
    return sum.value;
}

TEST(OutputBytesTest, DitherAtEveryOriginAndFormatKeepsItsBytes)
{
    struct Case
    {
        int width, height, origin_x, origin_y;
    };
    // The origins cover ranges that cross zero, lie wholly below it, or lie far out: width 23 from
    // -16 spans x = -16 to 6, and height 18 from -100 spans y = -100 to -83. The order is tied to
    // the rows of expected, so a new case needs its row at the same index.
    const Case cases[] = {{1, 1, 0, 0}, {23, 7, -16, 5}, {64, 33, 20, -3}, {70, 18, -37, -100}, {40, 3, 1000003, 7}};
    // Per case: formats 0..5 with float rows, then formats 0..5 with double rows, then clamping only (format 0,
    // float and double).
    const std::uint64_t expected[5][14] = {
        {
            4341813732343276703ull,
            9947129306819671364ull,
            9351472688007711023ull,
            11478073794341371726ull,
            7174821317284480087ull,
            6610869721690930185ull,
            10378651679904190892ull,
            600757569361722081ull,
            2024898336043875629ull,
            17720433243881051307ull,
            2684427541519976537ull,
            7750063041724761444ull,
            17828811072647551264ull,
            9819472081931129553ull,
        },
        {
            8957885255876765599ull,
            1208003529321760572ull,
            6798158668530943825ull,
            11996937753976134010ull,
            12053495247831409654ull,
            13909320322120488071ull,
            9612058703368625249ull,
            13523296839912541352ull,
            5469041164987784210ull,
            9906472611300182189ull,
            9559329932235950306ull,
            10522940213568948290ull,
            9751969780009191551ull,
            10222892803875339690ull,
        },
        {
            5377554540398527037ull,
            13830486067780567839ull,
            5238670750326163097ull,
            12582461715673122770ull,
            9195571437162610083ull,
            2075479577186180793ull,
            1113932829371381452ull,
            6222702300725186720ull,
            7134048276386275131ull,
            8497856689551216185ull,
            13783835890019597457ull,
            10959367631883594616ull,
            7681812828835944825ull,
            3844023458799297173ull,
        },
        {
            7395995549367626620ull,
            4362829170445545392ull,
            11649152772390534025ull,
            4505778227253839205ull,
            3580943737408113676ull,
            9321871871101045385ull,
            17265161134140551803ull,
            13890065742454001205ull,
            9858921464012231494ull,
            1925123624541774495ull,
            18335598070002133473ull,
            10676256334055611145ull,
            4421230278797894428ull,
            9988411608093994053ull,
        },
        {
            3565168502359666134ull,
            1780793758357338865ull,
            5344499281671847874ull,
            5354884970309502608ull,
            6367500639494961776ull,
            15385570554949463770ull,
            16939620431854286630ull,
            13333305936210212212ull,
            11732478375910996058ull,
            273522125048730001ull,
            16910451040765403295ull,
            5783285462239309463ull,
            9559883744505509297ull,
            7975550186194027268ull,
        },
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
    {
        const Case& c = cases[k];
        std::uint64_t actual[14];
        // Fills columns 0 to 11: format 2, for example, lands in column 2 for float rows and in
        // column 8 for double rows.
        for (int format = 0; format < 6; ++format)
        {
            actual[format] =
                dithered_checksum<G::BitmapRGBA_F32>(c.width, c.height, c.origin_x, c.origin_y, format, true);
            actual[6 + format] =
                dithered_checksum<G::BitmapRGBA_F64>(c.width, c.height, c.origin_x, c.origin_y, format, true);
        }
        actual[12] = dithered_checksum<G::BitmapRGBA_F32>(c.width, c.height, c.origin_x, c.origin_y, 0, false);
        actual[13] = dithered_checksum<G::BitmapRGBA_F64>(c.width, c.height, c.origin_x, c.origin_y, 0, false);
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists each
        // column that changed and shows whether a difference is limited to one format or one
        // precision.
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(actual[i], expected[k][i]) << "case " << k << " column " << i;
    }
}

// Owns the storage that the caches of a test are built on. A test must drop its caches and release
// its DataExchange before it ends, because the destructor releases the storage right after the
// body.
class ResultRowsTest : public ::testing::Test
{
protected:
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    ~ResultRowsTest() override { storage.release(); }
};

// Stands in for an image writer: write_result calls write with this object as the data pointer,
// and the rows it pulls are hashed in the order they were asked for. The fields are set by
// position in the test, so their order matters.
struct RowReader
{
    int pixel_format;
    bool descending;
    bool gamma;
    Checksum sum;

    static void write(void* data, G::BitmapBase& bitmap)
    {
        auto* self = static_cast<RowReader*>(data);
        const std::size_t bytes =
            static_cast<std::size_t>(bitmap.get_width()) * G::pixel_format_size(self->pixel_format);
        // Eight extra bytes follow the pixels and are hashed with them. A store_scanline that
        // writes past the end of its row overwrites the 0xA5 there and changes the checksum; 37
        // pixels of 3 bytes, for instance, give a buffer of 119 bytes.
        std::vector<std::uint8_t> row(bytes + 8, 0xA5);
        for (int k = 0; k < bitmap.get_height(); ++k)
        {
            // With 19 rows in descending order, k = 0 asks for row 18 and k = 18 for row 0.
            const int y = self->descending ? bitmap.get_height() - 1 - k : k;
            bitmap.store_scanline(row.data(), self->pixel_format, y, self->gamma);
            self->sum.add(row.data(), row.size());
        }
    }
};

// A result cache of one precision with the pattern in every block.
Zelk::SharedObjectRef<ResultBitmapCache> pattern_cache(CacheStorage& storage, int width, int height,
                                                       bool high_precision)
{
    const BitmapCache::Size cells = BitmapCache::calculate_cell_size({width, height});
    Zelk::SharedObjectRef<ResultBitmapCache> cache(
        new ResultBitmapCache(&storage, high_precision, false, width, height, cells.width, cells.height));
    // Steps from one cell's top left pixel to the next, so each cell is visited once, including
    // those cut short at the right and bottom edges.
    for (int y = 0; y < height; y += cells.height)
        for (int x = 0; x < width; x += cells.width)
        {
            auto& block = *static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(x, y)));
            // The rectangle is in picture coordinates while the block's bitmap starts at its own
            // (0, 0), hence the corner passed on as the origin.
            const auto& r = block.get_rectangle();
            if (high_precision)
                fill_pattern(block.get_high_precision_bitmap(), r.x0, r.y0);
            else
                fill_pattern(block.get_low_precision_bitmap(), r.x0, r.y0);
            // A complete block is read pixel for pixel; one with no rendered pass would come out
            // as opaque black and hide the pattern.
            block.set_complete(true);
        }
    // The thread still holds the cell it wrote last; letting go of it ends the filling before
    // write_result reads the cache.
    cache->release_current_cell();
    return cache;
}

TEST_F(ResultRowsTest, ResultRowsOfEveryFormatKeepTheirBytesOnOneThreadOrSeveral)
{
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = {{37, 19}, {300, 40}, {129, 131}};
    // The two 8-bit formats have equal checksums for float and double blocks at each size, since
    // their coarse steps swallow the difference in precision. RGBA_U16 is fine enough to tell the
    // two apart at each size.
    const int formats[] = {G::PixelFormat::BGR_U8,   G::PixelFormat::RGBA_U8,  G::PixelFormat::RGBX_U15,
                           G::PixelFormat::RGBA_U16, G::PixelFormat::GREY_U16, G::PixelFormat::RGBA_F16,
                           G::PixelFormat::RGB_F32,  G::PixelFormat::RGBA_F64};
    // Per size: for each format, float blocks dithered, double blocks dithered, float blocks clamped with
    // gamma and descending rows.
    const std::uint64_t expected[3][8][3] = {
        {
            {1824143393421174193ull, 1824143393421174193ull, 14326465087275340524ull},
            {18291046868293812262ull, 18291046868293812262ull, 9774633502342140868ull},
            {6269141830221766090ull, 3146942055729869837ull, 14288618199610165034ull},
            {6191535082134145761ull, 12829410934330304970ull, 12474509375107682165ull},
            {9677105402619938224ull, 9677105402619938224ull, 7219303360438975746ull},
            {810125303133466936ull, 810125303133466936ull, 3921593098788981184ull},
            {4817786443842622528ull, 17254690997642345823ull, 5641104320108819851ull},
            {7618399208000778636ull, 10525180869610257420ull, 4908032779818880953ull},
        },
        {
            {11108664968503688919ull, 11108664968503688919ull, 6084891756949042412ull},
            {14856415379403064469ull, 14856415379403064469ull, 1028003057259267430ull},
            {15023755430886178622ull, 6872703187794165949ull, 1246005693498791964ull},
            {11351045268055265118ull, 18317849534124206416ull, 337134484351846482ull},
            {12549050543384170228ull, 12268290968997251644ull, 14653740548441768315ull},
            {14738490766499315334ull, 14872246323574808347ull, 18159128572520852017ull},
            {7167234498622569018ull, 15472918707415138735ull, 6616713858844198640ull},
            {3730924796838442783ull, 13024041175103958104ull, 13700057990233901228ull},
        },
        {
            {17117240773648827929ull, 17117240773648827929ull, 7079102183671213189ull},
            {16316864735017609322ull, 16316864735017609322ull, 2841700518758753225ull},
            {399118993690899137ull, 13817918600672882498ull, 867045397882171837ull},
            {7557244758316207530ull, 6575633265308423557ull, 14689343861363875544ull},
            {12776389633223832965ull, 5786189054012227725ull, 16271371656773586171ull},
            {4008066510257137141ull, 17159102741006553482ull, 2614759367283826132ull},
            {220402254380847763ull, 14033191731906920056ull, 14720573209124288164ull},
            {11767695332963597622ull, 6351213823737654794ull, 295282637334871704ull},
        },
    };
    for (std::size_t s = 0; s < std::size(sizes); ++s)
    {
        DataExchange exchange(&storage, true, 2.2);
        // Both caches serve all 24 saves of a size (8 formats by 3 variants), so the test also
        // relies on a save leaving the blocks as it found them.
        auto low = pattern_cache(storage, sizes[s].width, sizes[s].height, false);
        auto high = pattern_cache(storage, sizes[s].width, sizes[s].height, true);
        for (std::size_t f = 0; f < std::size(formats); ++f)
        {
            std::uint64_t actual[3];
            for (int variant = 0; variant < 3; ++variant)
            {
                DataExchange::Shade shade;
                shade.m_dither = variant != 2;
                // The exchange outlives the variant, so the shade is set anew each time; otherwise
                // the undithered setting of variant 2 would carry over to the next format.
                exchange.set_shade(shade);
                RowReader reader{formats[f], variant == 2, variant == 2, {}};
                // Variant 1 reads the double blocks, while 0 and 2 share the float ones and differ
                // in dithering, gamma and row order.
                exchange.write_result(variant == 1 ? *high : *low, &RowReader::write, &reader);
                actual[variant] = reader.sum.value;
            }
            for (int variant = 0; variant < 3; ++variant)
                EXPECT_EQ(actual[variant], expected[s][f][variant])
                    << "size " << s << " format " << formats[f] << " variant " << variant;
        }
        // The caches go first, then the exchange, and the fixture releases the storage they all
        // use last.
        low.reset();
        high.reset();
        exchange.release();
    }
}

} // namespace
