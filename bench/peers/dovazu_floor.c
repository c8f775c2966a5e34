/* The floor of the default Dovazu Rere render: two layers of square particles (10 repeats, density 1, size 0.5
 * with size chaos 0.5, the second layer at half the cell size and weight 1 - tan((1 - g) pi / 2) / 10 for the
 * roughness g = 0.1), each pixel tested against the particles of the 3 x 3 cells around it in both layers and
 * the particles composited over the background in draw order, written as an 8-bit PPM. The particles are
 * generated afresh for every pixel (no cache). Rows are shared among OpenMP threads (OMP_NUM_THREADS). */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static double integer_noise(uint32_t n)
{
    n ^= n << 13;
    n = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
    return n * 4.656612875245797e-10;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int size = atoi(argv[2]);
    const double g = 0.1 * 0.9999998000000001 + 1e-7;
    const double weight[2] = {1.0, 1.0 - tan((1.0 - g) * 3.141592653589793 / 2.0) / 10.0};
    const double particle[3] = {0.6, 0.8, 1.0};
    const double background[3] = {0.0, 0.2, 0.4};
    unsigned char* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel for schedule(dynamic, 8)
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            const double x = (px + 0.5) / size, y = (py + 0.5) / size;
            double c[3] = {background[0], background[1], background[2]};
            for (uint32_t k = 0; k < 2; ++k)
            {
                const double s = 0.1 / (1 << k);
                const int32_t cx = (int32_t)floor(x / s), cy = (int32_t)floor(y / s);
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j)
                    {
                        const uint32_t X = (uint32_t)(cx + j), Y = (uint32_t)(cy + i);
                        const uint32_t seed = ((X * 702395077u) ^ (Y * 915488749u) ^ (k << 16)) + 1u;
                        const double side = s * integer_noise(seed + 3u);
                        const double u = (x - s * ((int32_t)X + 0.5)) / side + 0.5;
                        const double v = (y - s * ((int32_t)Y + 0.5)) / side + 0.5;
                        if (side > 0 && u >= 0 && u <= 1 && v >= 0 && v <= 1)
                            for (int n = 0; n < 3; ++n)
                                c[n] += (particle[n] - c[n]) * weight[k];
                    }
            }
            unsigned char* out = pixels + ((size_t)py * size + px) * 3;
            for (int n = 0; n < 3; ++n)
                out[n] = (unsigned char)lrint(c[n] * 255.0);
        }
    FILE* out = fopen(argv[1], "wb");
    if (!out)
        return 1;
    fprintf(out, "P6\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size * 3, out);
    fclose(out);
    free(pixels);
    return 0;
}
