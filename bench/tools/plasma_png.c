/* An 8-bit RGB plasma fractal (diamond-square from a fixed seed) written as a PNG at zlib
 * level 1 without row filters: a source picture that compresses like a photograph, so that reading it costs
 * what reading a real one does. The three channels read one field at three offsets, so that a 30000 x 30000
 * picture takes 4 GiB while it is made. Usage: plasma_png SIDE OUT.png */
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t state = 0x9E3779B97F4A7C15ull;

static double uniform(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (double)(state >> 11) / 9007199254740992.0 - 0.5;
}

/* One field of (n + 1)^2 values in 0..1, n a power of two. */
static void plasma(float* f, int n)
{
    const int w = n + 1;
    f[0] = f[n] = f[n * w] = f[n * w + n] = 0.5f;
    double amplitude = 0.5;
    for (int step = n; step > 1; step /= 2, amplitude *= 0.55)
    {
        const int half = step / 2;
        for (int y = half; y < n; y += step)
            for (int x = half; x < n; x += step)
                f[y * w + x] = (float)((f[(y - half) * w + x - half] + f[(y - half) * w + x + half] +
                                        f[(y + half) * w + x - half] + f[(y + half) * w + x + half]) /
                                           4 +
                                       amplitude * uniform());
        for (int y = 0; y <= n; y += half)
            for (int x = (y / half) % 2 == 0 ? half : 0; x <= n; x += step)
            {
                double sum = 0;
                int count = 0;
                if (y >= half)
                    sum += f[(y - half) * w + x], ++count;
                if (y + half <= n)
                    sum += f[(y + half) * w + x], ++count;
                if (x >= half)
                    sum += f[y * w + x - half], ++count;
                if (x + half <= n)
                    sum += f[y * w + x + half], ++count;
                f[y * w + x] = (float)(sum / count + amplitude * uniform());
            }
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: plasma_png SIDE OUT.png\n");
        return 2;
    }
    const int side = atoi(argv[1]);
    int n = 1;
    while (n < side)
        n *= 2;
    const int w = n + 1;
    float* field = malloc(sizeof(float) * (size_t)w * w);
    if (!field)
        return 1;
    plasma(field, n);
    FILE* out = fopen(argv[2], "wb");
    if (!out)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    unsigned char* row = malloc((size_t)side * 3);
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const size_t fx = ((size_t)x + (size_t)c * 977) % (size_t)n,
                             fy = ((size_t)y + (size_t)c * 331) % (size_t)n;
                float v = field[fy * w + fx];
                v = v < 0 ? 0 : v > 1 ? 1 : v;
                row[x * 3 + c] = (unsigned char)(v * 255.0f + 0.5f);
            }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(out);
    return 0;
}
