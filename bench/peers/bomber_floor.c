/* The floor of a bomber render: per pixel, for each octave, the cells around the pixel's cell are generated
 * from their hash (centre offset, size, rotation, chance of each of five particle colours, tint) as the bomber
 * generates them, and the particles that cover the pixel are stamped over the background in layer order, or
 * in depth order when a depth is given. The cells of the last cell of each octave are kept, as the bomber's
 * windows keep them, so a row of pixels within one cell generates nothing new. Written as an 8-bit PPM; rows
 * are shared among OpenMP threads (OMP_NUM_THREADS).
 *   bomber_floor OUT SIZE defaults   Repeat 10, Density 1, two octaves (Details 3, Roughness 0.1)
 *   bomber_floor OUT SIZE worst      Repeat 10, Density 5, eleven octaves (Details 10, Roughness 1), full
 *                                    offset chaos, sorted by a depth field */
#define _GNU_SOURCE
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each pixel is mapped to one cell per octave, and update refills that octave's window through
   generate only when the cell changes. main then collects the particles covering the pixel as
   hits, sorts them by depth if asked, and blends them one after another over the background. The
   static settings are all written before the parallel region and only read inside it, while each
   thread owns its windows and hit list. Hits point into the windows, so they hold only until the
   next pixel's updates. */
#define MAX_OCTAVES 11
/* The widest window is 13 x 13 cells, for radius 6. A larger radius needs this and the 13 entries
   of row_half raised together. */
#define MAX_CELLS 169

typedef struct
{
    double x, y, w, h, s, c, opacity, depth, colour[3];
    int particle;
} Cell;

typedef struct
{
    /* Grid cell around which the window was last generated. It is the whole cache key, so a window
       must serve one octave only. */
    int64_t last_x, last_y;
    Cell cells[MAX_CELLS];
} Window;

static const double PARTICLES[5][3] = {{0, 40 / 255.0, 100 / 255.0},
                                       {0, 130 / 255.0, 1},
                                       {1, 245 / 255.0, 160 / 255.0},
                                       {1, 170 / 255.0, 0},
                                       {160 / 255.0, 75 / 255.0, 0}};
static const double CHANCES[5] = {1.0, 0.8, 0.6, 0.4, 0.2};
static const double TINT[3] = {1, 180 / 255.0, 0};

static int density, octaves, radius, width, row_half[13];
static double weights[MAX_OCTAVES], size_value, size_chaos, offset_chaos, tint_amount;
static int sorted;

/* Hashes n to a double from 0 to 1, both ends included, because the 31-bit result is divided by
   2^31 - 1. The unsigned arithmetic wraps by definition, so equal seeds give equal draws on every
   thread. */
static double integer_noise(uint32_t n)
{
    n ^= n << 13;
    n = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return (double)n * 4.656612875245797e-10;
}

static double clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

static void generate(Cell* cell, int64_t gx, int64_t gy, int octave, double s)
{
    /* Cells left of or above the picture have negative coordinates; the casts wrap them modulo
       2^32, so they hash as repeatably as the others. Each property takes its own offset from this
       seed, and changing an offset changes the picture. */
    const uint32_t seed = (((uint32_t)gx * 702395077u) ^ ((uint32_t)gy * 915488749u) ^ ((uint32_t)octave << 16)) + 1u;
    const double reach = density * s * 0.5;
    cell->x = (gx + 0.5) * s + offset_chaos * (2 * integer_noise(seed) - 1) * reach;
    cell->y = (gy + 0.5) * s + offset_chaos * (2 * integer_noise(seed + 1) - 1) * reach;
    sincos(0.0 * (integer_noise(seed + 2) - 0.5) * 6.283185307179586, &cell->s, &cell->c);
    /* With value 0.7 and chaos 0.5 the raw size runs from 0.2 to 1.2, so draws of 0.8 and more all
       clamp to full size. */
    const double z = clamp01(size_value + size_chaos * (2 * integer_noise(seed + 3) - 1));
    cell->w = cell->h = z * s * density;
    cell->opacity = 1.0;
    /* Taken at the particle's centre, so the whole particle has one depth and its order does not
       change from pixel to pixel. */
    cell->depth = sorted ? sin(cell->x * 9.0) * cos(cell->y * 7.0) : 0.0;
    double total = 0, sums[5], largest = 0;
    for (int n = 0; n < 5; ++n)
    {
        total += CHANCES[n];
        sums[n] = total;
        if (CHANCES[n] > largest)
            largest = CHANCES[n];
    }
    /* Picks a colour in proportion to its chance. The running sums are 1.0, 1.8, 2.4, 2.8 and 3.0;
       a draw of 0.5 gives limit 1.5, and 1.8 is the first sum above it, so particle 1 is chosen. A
       draw of exactly 1 exceeds no sum and leaves 5, meaning no particle. */
    const double limit = integer_noise(seed + 6) * total;
    cell->particle = 5;
    for (int n = 0; n < 5; ++n)
        if (sums[n] * largest > limit)
        {
            cell->particle = n;
            break;
        }
    /* An empty cell keeps whatever colour its slot held before, so readers must check particle
       first. */
    if (cell->particle < 5)
        for (int k = 0; k < 3; ++k)
            cell->colour[k] = PARTICLES[cell->particle][k] + tint_amount * (TINT[k] - PARTICLES[cell->particle][k]);
}

static void update(Window* window, int octave, double s, double px, double py)
{
    const int64_t x = (int64_t)floor(px / s), y = (int64_t)floor(py / s);
    if (x == window->last_x && y == window->last_y)
        return;
    window->last_x = x;
    window->last_y = y;
    /* Rows are stored at full width, with the pixel's own cell in the middle: index 4 of 9, or 84
       of 169. Slots beyond row_half are not generated, so loops over the window must apply the
       same limit. */
    for (int r = -radius; r <= radius; ++r)
        for (int c = -row_half[r + radius]; c <= row_half[r + radius]; ++c)
            generate(&window->cells[(r + radius) * width + c + radius], x + c, y + r, octave, s);
}

typedef struct
{
    const Cell* cell;
    double weight;
    int sequence;
} Hit;

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int size = atoi(argv[2]);
    const int worst = strcmp(argv[3], "worst") == 0;
    density = worst ? 5 : 1;
    octaves = worst ? 11 : 2;
    sorted = worst;
    size_value = worst ? 0.7 : 0.5;
    size_chaos = 0.5;
    offset_chaos = worst ? 1.0 : 0.0;
    tint_amount = worst ? 0.0 : 0.2;
    /* In the worst case a centre moves up to 2.5 cells and a particle reaches 2.5 cells from it,
       so cells up to 5 away can matter. The trimmed corners lie beyond that; more offset or size
       would need a wider window. */
    const int rows5[] = {4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 4};
    radius = worst ? 6 : 1;
    width = 2 * radius + 1;
    for (int i = 0; i < width; ++i)
        row_half[i] = worst ? rows5[i] : 1;
    /* Roughness 0.1 gives t of about 6.31 and a second octave weight of about 0.37. Roughness 1
       gives t near 0, so all eleven octaves weigh almost 1. */
    const double t = tan((1.0 - ((worst ? 1.0 : 0.1) * 0.9999998000000001 + 1e-7)) * 1.5707963267948966);
    for (int i = 0; i < octaves; ++i)
        weights[i] = i == 0 ? 1.0 : i * t / -10.0 + 1.0;
    const double s0 = 1.0 / (10.0 * density);
    unsigned char* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel
    {
        Window* windows = malloc(sizeof(Window) * MAX_OCTAVES);
        /* Room for every cell of every octave, so count cannot run past the end. */
        Hit* hits = malloc(sizeof(Hit) * MAX_OCTAVES * MAX_CELLS);
        /* No pixel falls in this cell, so the first update of each octave always generates. */
        for (int o = 0; o < MAX_OCTAVES; ++o)
            windows[o].last_x = windows[o].last_y = INT64_MIN;
#pragma omp for schedule(dynamic, 8)
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
            {
                const double px = (i + 0.5) / size, py = (j + 0.5) / size;
                int count = 0;
                double s = s0;
                for (int o = 0; o < octaves; ++o, s *= 0.5)
                {
                    update(&windows[o], o, s, px, py);
                    for (int k = 0; k < width * width; ++k)
                    {
                        const Cell* cell = &windows[o].cells[k];
                        if (cell->particle > 4 || abs(k % width - radius) > row_half[k / width])
                            continue;
                        const double dx = px - cell->x, dy = py - cell->y;
                        if (fabs(dx) > cell->w * 0.5 || fabs(dy) > cell->h * 0.5)
                            continue;
                        hits[count].cell = cell;
                        hits[count].weight = weights[o];
                        hits[count].sequence = o * MAX_CELLS + k;
                        ++count;
                    }
                }
                if (sorted)
                    for (int a = 1; a < count; ++a)
                    {
                        const Hit hit = hits[a];
                        int b = a;
                        /* The strict comparison keeps hits of equal depth in octave and cell
                           order. Greater depths end up last and are therefore painted on top. */
                        for (; b > 0 && hits[b - 1].cell->depth > hit.cell->depth; --b)
                            hits[b] = hits[b - 1];
                        hits[b] = hit;
                    }
                double colour[3] = {0, 20 / 255.0, 40 / 255.0};
                for (int h = 0; h < count; ++h)
                {
                    const double opacity = hits[h].cell->opacity * hits[h].weight;
                    for (int k = 0; k < 3; ++k)
                        colour[k] += opacity * (hits[h].cell->colour[k] - colour[k]);
                }
                unsigned char* p = pixels + ((size_t)j * size + i) * 3;
                for (int k = 0; k < 3; ++k)
                    p[k] = (unsigned char)(clamp01(colour[k]) * 255.0 + 0.5);
            }
        free(hits);
        free(windows);
    }
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL)
        return 1;
    fprintf(out, "P6\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size * 3, out);
    fclose(out);
    free(pixels);
    return 0;
}
