/* The floor that render scaling is read against: a plain loop of fixed work per pixel over a side x side
 * picture, its rows handed out one at a time to the threads from a shared counter (as an OpenMP dynamic
 * schedule does), with nothing else: no caches, no tiles, no output. It prints the seconds of the loop.
 *   plain_loop SIDE ITERATIONS THREADS */
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int side, iterations;
static atomic_int next_row;
static double* sums;

static double pixel(int x, int y)
{
    double value = x * 0.001 + y * 0.0007;
    for (int i = 0; i < iterations; ++i)
        value = sin(value * 1.7 + i) * 0.5 + cos(value * 0.3 - i) * 0.5 + 0.25;
    return value;
}

static void* work(void* unused)
{
    (void)unused;
    for (int y; (y = atomic_fetch_add(&next_row, 1)) < side;)
    {
        double sum = 0.0;
        for (int x = 0; x < side; ++x)
            sum += pixel(x, y);
        sums[y] = sum;
    }
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: plain_loop SIDE ITERATIONS THREADS\n");
        return 2;
    }
    side = atoi(argv[1]);
    iterations = atoi(argv[2]);
    const int threads = atoi(argv[3]);
    if (side < 1 || iterations < 1 || threads < 1 || threads > 1024)
        return 2;
    sums = calloc((size_t)side, sizeof *sums);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (sums == NULL || ids == NULL)
        return 1;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int t = 0; t < threads; ++t)
        if (pthread_create(&ids[t], NULL, work, NULL) != 0)
            return 1;
    for (int t = 0; t < threads; ++t)
        pthread_join(ids[t], NULL);
    clock_gettime(CLOCK_MONOTONIC, &end);
    double total = 0.0;
    for (int y = 0; y < side; ++y)
        total += sums[y];
    printf("%.6f %.3f\n", (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9, total);
    free(ids);
    free(sums);
    return 0;
}
