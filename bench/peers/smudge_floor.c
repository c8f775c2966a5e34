/* The floor of a smudge render: every pixel of a row leaves a trail of its colour behind it along the row, up to
 * TRAIL pixels, fading with Schlick's bias (density 0.5) and laid over the row with the over rule, in doubles,
 * as our engine smears one wind row. The source is a synthetic opaque picture computed in place; the result is
 * an 8-bit PPM. With the supersampling flag every output pixel averages 2 x 2 smears of a picture of twice the
 * size and twice the trail. Rows are shared among OpenMP threads (OMP_NUM_THREADS). */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void source_pixel(int x, int y, int scale, double p[4])
{
    const double u = (double)x / scale, v = (double)y / scale;
    p[0] = 0.5 + 0.5 * sin(u * 0.031 + v * 0.017);
    p[1] = 0.5 + 0.5 * sin(u * 0.023 - v * 0.029 + 1.0);
    p[2] = 0.5 + 0.5 * sin((u + v) * 0.011 + 2.0);
    p[3] = 1.0;
}

/* One wind row of n pixels starting at (0, y) of a picture drawn at `scale`, smeared into out. */
static void smear_row(double (*src)[4], double (*out)[4], int n, int trail, int y, int scale, const double* falloff)
{
    const int length = n + trail;
    for (int a = 0; a < length; ++a)
        source_pixel(a, y, scale, src[a]);
    memcpy(out, src, sizeof(double[4]) * (size_t)n);
    for (int a = 0; a < length; ++a)
    {
        const int first = a > trail ? a - trail : 0;
        const int end = a < n ? a : n;
        for (int i = first; i < end; ++i)
        {
            const double g = falloff[a - i] * src[a][3];
            const double f = out[i][3];
            double h = (1.0 - f) * g + f;
            h = h > 0.0 ? (h < 1.0 ? h : 1.0) : 0.0;
            out[i][3] = h;
            if (h == 0.0)
                continue;
            for (int c = 0; c < 3; ++c)
            {
                const double cf = out[i][c] * f;
                out[i][c] = ((src[a][c] - cf) * g + cf) / h;
            }
        }
    }
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: smudge_floor OUT SIZE [TRAIL [SUPERSAMPLE]]\n");
        return 2;
    }
    const int size = atoi(argv[2]);
    const int base_trail = argc > 3 ? atoi(argv[3]) : 40;
    const int ss = argc > 4 && atoi(argv[4]) != 0;
    const int scale = ss ? 2 : 1;
    const int trail = base_trail * scale;
    const int n = size * scale;
    double* falloff = malloc(sizeof(double) * (size_t)(trail + 1));
    const double b = 0.5, r = trail;
    for (int e = 1; e <= trail; ++e)
    {
        const double t = 1.0 - e / r;
        double g = t / ((1.0 - t) * (1.0 / b - 2.0) + 1.0) * (50.0 / r);
        falloff[e] = g > 0.0 ? (g < 1.0 ? g : 1.0) : 0.0;
    }
    uint8_t* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel
    {
        double(*src)[4] = malloc(sizeof(double[4]) * (size_t)(n + trail));
        double(*row)[4] = malloc(sizeof(double[4]) * (size_t)n);
        double(*sum)[4] = malloc(sizeof(double[4]) * (size_t)size);
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < size; ++y)
        {
            memset(sum, 0, sizeof(double[4]) * (size_t)size);
            for (int j = 0; j < scale; ++j)
            {
                smear_row(src, row, n, trail, y * scale + j, scale, falloff);
                for (int x = 0; x < n; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[x / scale][c] += row[x][c];
            }
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    const double v = sum[x][c] / (scale * scale);
                    pixels[((size_t)y * size + x) * 3 + c] = (uint8_t)(v <= 0.0 ? 0 : v >= 1.0 ? 255 : v * 255.0 + 0.5);
                }
        }
        free(src);
        free(row);
        free(sum);
    }
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL)
        return 1;
    fprintf(out, "P6\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size * 3, out);
    fclose(out);
    free(pixels);
    free(falloff);
    return 0;
}
