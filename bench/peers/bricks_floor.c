/* The floor of a brick wall render: running bond of standard bricks (8 repeats per picture side), each brick
 * moved inside its mortar by two seeded draws and its row by a seeded jitter, with a linear bevel, its own
 * shift of hue, lightness and saturation, composited over black mortar; written as an 8-bit PPM. The same
 * maths as our Bricks without the component around it. Rows are shared among OpenMP threads. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Each pixel is traced to its brick by shifting its row, splitting the position into column and
   row, and moving odd rows by half a brick. The brick's hashed id then seeds its placement and its
   colour shifts, so all pixels of one brick agree without any stored state. Colours go through
   rgb_to_hls, are shifted there, and return through hls_to_rgb before the bevel darkens them.
   Pixels are independent, and threads share only the output buffer, where each writes its own
   rows. */
static double noise(int32_t x)
{
    uint32_t n = (uint32_t)x;
    n ^= n << 13;
    n = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return n * 4.656612875245797e-10;
}

/* A NaN fails both comparisons and comes out as 0. */
static double clamp1(double v)
{
    return v >= 0.0 && v <= 1.0 ? v : v > 1.0 ? 1.0 : 0.0;
}

static void rgb_to_hls(const double* c, double* h, double* l, double* s)
{
    const double mx = fmax(c[0], fmax(c[1], c[2])), mn = fmin(c[0], fmin(c[1], c[2])), d = mx - mn;
    *l = (mx + mn) * 0.5;
    /* Greys have no hue, and leaving here avoids dividing by a zero d below. */
    if (d == 0.0)
    {
        *h = 0.0;
        *s = 0.0;
        return;
    }
    *s = *l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    /* Exact comparison works because fmax returns one of its arguments. In the red case, adding 6
       before fmod keeps the hue positive when blue exceeds green. */
    if (mx == c[0])
        *h = 60.0 * fmod((c[1] - c[2]) / d + 6.0, 6.0);
    else if (mx == c[1])
        *h = 60.0 * ((c[2] - c[0]) / d + 2.0);
    else
        *h = 60.0 * ((c[0] - c[1]) / d + 4.0);
}

static void hls_to_rgb(double h, double l, double s, double* c)
{
    /* fmod keeps the sign of h, so a negative hue needs one more turn: -30 becomes 330. */
    h = fmod(h, 360.0);
    if (h < 0.0)
        h += 360.0;
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s, p = 2.0 * l - q;
    for (int i = 0; i < 3; ++i)
    {
        /* Red, green and blue read the same curve a third of a turn apart; subtracting the floor
           wraps t into 0 to 1. */
        double t = h / 360.0 + (1 - i) / 3.0;
        t -= floor(t);
        c[i] = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int size = atoi(argv[2]);
    const double repeat = 8.0, w = 0.5, h = 1.0 / 6.0, chaos = 0.15, mortar = 0.05, bevel = 0.2;
    const uint32_t seed = 0;
    unsigned char* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel for schedule(dynamic, 16)
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            double X = repeat * (px + 0.5) / size, Y = repeat * (py + 0.5) / size;
            /* The shift depends on the row alone, so whole rows slide together, by at most 0.0375.
               It can push X below 0, which is why floor is used next: X = -0.02 gives F = -1 and u
               = 0.98. */
            X += (noise((int32_t)((uint32_t)(int32_t)(6.0 * Y) ^ seed)) * 0.5 - 0.25) * chaos;
            double u = X - floor(X), v = Y - floor(Y);
            const int32_t F = (int32_t)floor(X), G = (int32_t)floor(Y);
            const int32_t i = (int32_t)(6.0 * v);
            v -= i * h;
            int32_t k = (int32_t)(2.0 * u);
            uint32_t c = 2u * (uint32_t)F + (uint32_t)k, r = 6u * (uint32_t)G + (uint32_t)i;
            u -= k * w;
            /* Odd rows start half a brick over. For example u = 0.3 becomes 0.55, which is past
               the width 0.5, so the pixel belongs to the next column at u = 0.05. Both halves of a
               brick thus get the same c, even across a repeat. */
            if (i & 1)
            {
                u += 0.5 * w;
                if (u >= w)
                {
                    ++c;
                    u -= w;
                }
            }
            uint32_t id = (c * 702395077u) ^ (r * 915488749u + 1u);
            const uint32_t s0 = seed ^ id;
            /* Four generator steps make two draws from 0 to 1, using the upper halves of the
               states because the low bits of such a generator repeat quickly. */
            const uint32_t x1 = s0 * 1103515245u + 12345u, x2 = x1 * 1103515245u + 12345u;
            const uint32_t x3 = x2 * 1103515245u + 12345u, x4 = x3 * 1103515245u + 12345u;
            const double r1 = (((x1 >> 1) & 0x7FFF8000u) | (x2 >> 16)) * 4.656612875245797e-10;
            const double r2 = (((x3 >> 1) & 0x7FFF8000u) | (x4 >> 16)) * 4.656612875245797e-10;
            const double d = fmin(w, h) * mortar * 0.5;
            /* The offsets stay within 15 percent of d, and right and up follow from them, so a
               brick moves without changing size or leaving its cell. */
            const double left = (r1 * 2 * d - d) * chaos + d, low = (r2 * 2 * d - d) * chaos + d;
            const double right = w - 2 * d + left, up = h - 2 * d + low;
            const double q = fmin(up - low, right - left) * 0.5 * bevel;
            double out[3] = {0.0, 0.0, 0.0};
            if (u >= left && u < right && v >= low && v < up)
            {
                const double dist = fmin(fmin(u - left, right - u), fmin(v - low, up - v));
                /* The bevel is about 0.0158 wide; a pixel half that far from the nearest edge gets
                   t = 0.5, half brightness. */
                const double t = dist > q ? 1.0 : dist / q;
                const double base[3] = {0.7, 0.466, 0.35};
                double hue, l, s;
                rgb_to_hls(base, &hue, &l, &s);
                /* Hue moves by up to 9 degrees either way, lightness by 0.075 and saturation by
                   0.125. Shifting id gives each its own draw. */
                hue += 0.05 * (noise((int32_t)(id ^ seed)) * 360.0 - 180.0);
                l = clamp1(l + (noise((int32_t)((id << 8) ^ seed)) - 0.5) * 0.15);
                s = clamp1(s + (noise((int32_t)((id << 16) ^ seed)) - 0.5) * 0.25);
                hls_to_rgb(hue, l, s, out);
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = clamp1(out[ch] * t);
            }
            for (int ch = 0; ch < 3; ++ch)
                pixels[((size_t)py * size + px) * 3 + ch] = (unsigned char)(out[ch] * 255.0 + 0.5);
        }
    FILE* file = fopen(argv[1], "wb");
    if (!file)
        return 1;
    fprintf(file, "P6\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size * 3, file);
    fclose(file);
    free(pixels);
    return 0;
}
