/* The floor of a Perlin noise render: three octaves of improved gradient noise (three dimensions, a rotated
 * plane through noise space per octave, as our renderer evaluates it), summed with weights, written as an
 * 8-bit greyscale PGM. Rows are shared among OpenMP threads (OMP_NUM_THREADS). */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* main shuffles a permutation table, builds a matrix per octave, and then sums three calls of
   noise for each pixel and maps the sum to a grey level. noise hashes the eight corners of a
   lattice cell through the table, and dot turns each hash into a gradient's contribution. The
   table must be complete before the parallel loop, which only reads it. */
static int perm[512];
/* The last four entries repeat earlier ones, filling the table to 16 so that a hash can be masked
   with 15. */
static const double G[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                {1, 1, 0},  {0, -1, 1},  {-1, 1, 0}, {0, -1, -1}};

/* Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases. */
static double fade(double t)
{
    return ((6.0 * t - 15.0) * t + 10.0) * t * t * t;
}
static double lerp(double a, double b, double s)
{
    return a + s * (b - a);
}
static double dot(int h, double x, double y, double z)
{
    const double* g = G[perm[h] & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

static double noise(double u, double v, double w)
{
    const double fu = floor(u), fv = floor(v), fw = floor(w);
    /* Masking also wraps negative coordinates, -1 to 255, so the lattice repeats every 256 cells. */
    const int X = (int)fu & 255, Y = (int)fv & 255, Z = (int)fw & 255;
    u -= fu;
    v -= fv;
    w -= fw;
    /* Sums such as perm[X] + Y + 1 reach 511 at most, which the doubled table covers without
       another mask. */
    const int A = perm[X] + Y, B = perm[X + 1] + Y;
    const int AA = perm[A] + Z, AB = perm[A + 1] + Z, BA = perm[B] + Z, BB = perm[B + 1] + Z;
    const double sv = fade(v), sw = fade(w), su = fade(u);
    const double a0 = lerp(dot(AA, u, v, w), dot(AB, u, v - 1, w), sv);
    const double b0 = lerp(dot(BA, u - 1, v, w), dot(BB, u - 1, v - 1, w), sv);
    const double a1 = lerp(dot(AA + 1, u, v, w - 1), dot(AB + 1, u, v - 1, w - 1), sv);
    const double b1 = lerp(dot(BA + 1, u - 1, v, w - 1), dot(BB + 1, u - 1, v - 1, w - 1), sv);
    return lerp(lerp(a0, a1, sw), lerp(b0, b1, sw), su);
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int size = atoi(argv[2]);
    unsigned s = 1;
    for (int k = 0; k < 256; ++k)
        perm[k] = k;
    for (int k = 0; k < 256; ++k)
    {
        /* Swapping keeps every value exactly once. The first step yields j = 198, so entries 0 and
           198 change places. */
        s = s * 1103515245u + 12345u;
        const int j = (s >> 16) & 255, t = perm[k];
        perm[k] = perm[j];
        perm[j] = t;
    }
    for (int k = 0; k < 256; ++k)
        perm[k + 256] = perm[k];
    /* Per octave a 3 x 2 matrix: frequency times an orthonormal pair of columns. */
    double m[3][6];
    /* Dividing by size keeps the pattern the same at any resolution: the first octave's frequency
       is 3.7 across the picture. */
    const double base = 3.7 / size;
    for (int i = 0; i < 3; ++i)
    {
        const double f = base * pow(1.8958316349841604, i), a = 0.3 + i;
        m[i][0] = f * cos(a);
        m[i][1] = -f * sin(a);
        m[i][2] = f * sin(a) * 0.6;
        m[i][3] = f * cos(a) * 0.6;
        m[i][4] = f * 0.8;
        m[i][5] = f * 0.0;
    }
    const double weights[3] = {0.5, 0.25, 0.125}, norm = 1.0 / sqrt(0.25 + 0.0625 + 0.015625);
    unsigned char* pixels = malloc((size_t)size * size);
#pragma omp parallel for schedule(dynamic, 16)
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i)
                sum +=
                    weights[i] * noise(m[i][0] * x + m[i][1] * y, m[i][2] * x + m[i][3] * y, m[i][4] * x + m[i][5] * y);
            /* Maps -1.7316 to 1.7316 onto the grey range, so a sum of 0 becomes 128. Values
               outside are clamped before the cast, which would be undefined for them. */
            double v = (sum * norm + 1.731628995) * 0.28874545381471856 * 255.0 + 0.5;
            pixels[(size_t)y * size + x] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    FILE* out = fopen(argv[1], "wb");
    if (!out)
        return 1;
    fprintf(out, "P5\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size, out);
    fclose(out);
    free(pixels);
    return 0;
}
