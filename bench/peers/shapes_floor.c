/* The floor of a shape render: a white disc, regular pentagon or rounded rectangle over black, centred on a
 * square picture, its opacity rising linearly over a thin band inside the edge (the signed distance to the edge
 * over the band's width), as our shapes do with a linear bevel. Written as an 8-bit RGB PPM. Rows are shared
 * among OpenMP threads (OMP_NUM_THREADS).
 * Usage: shapes_floor disc|pentagon|roundrect OUT SIZE */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int kind = strcmp(argv[1], "disc") == 0 ? 0 : strcmp(argv[1], "pentagon") == 0 ? 1 : 2;
    const int size = atoi(argv[3]);
    const double c = size * 0.5;
    /* Disc: radius 0.45 of the side. Pentagon: tips at 0.45 of the side, one at the top. Rounded rectangle:
     * from 0.1 to 0.9 of the side, corner radius 0.25 of its half side. */
    const double radius = 0.45 * size, pi = 3.141592653589793;
    const double apothem = radius * cos(pi / 5.0);
    double nx[5], ny[5];
    for (int i = 0; i < 5; ++i)
    {
        const double a = pi / 2.0 + i * 2.0 * pi / 5.0; /* edge normals, pointing out: a flat bottom edge */
        nx[i] = cos(a);
        ny[i] = sin(a);
    }
    const double half = 0.4 * size, corner = 0.25 * half;
    const double band = kind == 0 ? 0.01 * radius : kind == 1 ? 0.01 * apothem : 0.01 * half;
    unsigned char* pixels = malloc((size_t)size * size * 3);
#pragma omp parallel for schedule(dynamic, 16)
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            double d;
            if (kind == 0)
            {
                d = radius - sqrt(dx * dx + dy * dy);
            }
            else if (kind == 1)
            {
                d = apothem;
                for (int i = 0; i < 5; ++i)
                {
                    const double e = apothem - (dx * nx[i] + dy * ny[i]);
                    if (e < d)
                        d = e;
                }
            }
            else
            {
                const double qx = fabs(dx) - (half - corner), qy = fabs(dy) - (half - corner);
                if (qx > 0.0 && qy > 0.0)
                    d = corner - sqrt(qx * qx + qy * qy);
                else
                    d = corner - (qx > qy ? qx : qy);
            }
            const double k = d <= 0.0 ? 0.0 : d >= band ? 1.0 : d / band;
            const unsigned char v = (unsigned char)(k * 255.0 + 0.5);
            unsigned char* p = pixels + ((size_t)y * size + x) * 3;
            p[0] = p[1] = p[2] = v;
        }
    FILE* out = fopen(argv[2], "wb");
    if (!out)
        return 1;
    fprintf(out, "P6\n%d %d\n255\n", size, size);
    fwrite(pixels, 1, (size_t)size * size * 3, out);
    fclose(out);
    free(pixels);
    return 0;
}
