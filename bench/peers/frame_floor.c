/* The floor of a frame render: over the picture a black margin (a tenth of the half side), a frame band of
 * white over grey along a linear bevel with rounded corners, and the contents colour inside; written as an
 * 8-bit PPM. The same maths as our Frame without the component around it. Rows are shared among OpenMP
 * threads. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int size = atoi(argv[2]);
    const double e = 2.220446049250313e-16, hx = 0.5, hy = 0.5, mw = 0.1, fw = 0.4, corners = 0.5;
    const double contents[3] = {125 / 255.0, 160 / 255.0, 180 / 255.0};
    unsigned char* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel for schedule(dynamic, 16)
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            const double u = (px + 0.5) / size, v = (py + 0.5) / size;
            const double mx = hx * mw, my = hy * mw;
            double out[3] = {0.0, 0.0, 0.0};
            if (!(mx > u || my > v || u > 1.0 - mx || v > 1.0 - my))
            {
                double t = fw * (1.0 - mw);
                if (!(t > 0.0))
                    t = e;
                const double D = (1.0 - mw) * corners + mw, wx = t * hx, wy = t * hy;
                const double dx = fmin(fabs(u - mx), fabs(1.0 - mx - u)), dy = fmin(fabs(v - my), fabs(1.0 - my - v));
                double p = fmin(dx / wx, dy / wy);
                if (D > 0.0)
                {
                    const double gx = hx * D - mx, gy = D * hy - my, q = (D - mw) / t;
                    const int lu = mx - e <= u && u < mx + gx + e, hu = 1 - mx - gx - e <= u && u < 1 - mx + e;
                    const int lv = my - e <= v && v < my + gy + e, hv = 1 - my - gy - e <= v && v < 1 - my + e;
                    if ((lu || hu) && (lv || hv))
                    {
                        const double cx = lu ? mx + gx : 1 - mx - gx, cy = lv ? my + gy : 1 - my - gy;
                        p = q - sqrt(((cx - u) / wx) * ((cx - u) / wx) + ((cy - v) / wy) * ((cy - v) / wy));
                    }
                }
                if (p >= 1.0)
                    for (int c = 0; c < 3; ++c)
                        out[c] = contents[c];
                else if (p > 0.0)
                    for (int c = 0; c < 3; ++c)
                        out[c] = (1.0 - 0.5) * p + 0.5;
            }
            for (int c = 0; c < 3; ++c)
                pixels[((size_t)py * size + px) * 3 + c] = (unsigned char)(out[c] * 255.0 + 0.5);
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
