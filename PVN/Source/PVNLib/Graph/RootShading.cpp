/*
 * Turns one surface sample into a final colour, by a legacy model or a physically based one, with
 * the viewer fixed along +Z. Both entry points take the same path: input colours are raised to
 * gamma, environment, ambient and area-light terms are summed in that linear space, and finish
 * raises the sum to 1/gamma. Normals are expected in unit length, since they enter the dot
 * products unscaled. Nothing is kept between calls: maps, lights and switches are read through
 * ShadingEnvironment, whose pointers must stay valid during the call.
 */
#include "PVNLib/Graph/RootShading.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

double linearize(double c, double gamma);

namespace
{

constexpr double TINY = 2.220446049250313e-16;

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double pow5(double v)
{
    const double v2 = v * v;
    return v2 * v2 * v;
}

// A missing map gives black, so callers can add the result without testing for it.
void lookup_diffuse(const EnvironmentStorage::BitmapHandle* map, const double direction[3], uint32_t level,
                    const double rotation[4], double out[3])
{
    if (map == nullptr)
    {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    float color[3];
    map->sample_level(direction, level, rotation, color);
    for (int c = 0; c < 3; ++c)
        out[c] = color[c];
}

void lookup_specular(const EnvironmentStorage::BitmapHandle* map, const double direction[3], const double rotation[4],
                     double exponent, double out[3])
{
    if (map == nullptr)
    {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    float color[3];
    map->sample(direction, rotation, exponent, color);
    for (int c = 0; c < 3; ++c)
        out[c] = color[c];
}

// Applied to environment lookups only; ambient and area-light colours keep their own saturation.
void saturate(const ShadingEnvironment& environment, double rgb[3])
{
    if (environment.saturation_not_1)
        scale_saturation(rgb, environment.saturation);
}

void linearize_rgb(const double in[3], double gamma, double out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = linearize(in[c], gamma);
}

void linearize_rgb(const LightingColor& in, double gamma, double out[3])
{
    out[0] = linearize(in.red, gamma);
    out[1] = linearize(in.green, gamma);
    out[2] = linearize(in.blue, gamma);
}

// The rotation that brings an area light's map onto its direction.
void light_rotation(const double d[3], double q[4])
{
    double u[3] = {-d[2], 0.0, d[0]};
    const double length = std::sqrt(dot(u, u));
    if (length != 0.0)
        for (double& c : u)
            c /= length;
    // The clamp keeps acos defined when rounding leaves a component slightly beyond 1.
    const double phi = -std::acos(std::clamp(-d[1], -1.0, 1.0));
    const double s = std::sin(0.5 * phi);
    q[0] = u[0] * s;
    q[1] = u[1] * s;
    q[2] = u[2] * s;
    q[3] = std::cos(0.5 * phi);
}

// Undoes linearize_rgb by using the reciprocal exponent: with gamma 2, an input of 0.25 becomes
// 0.0625 and returns as 0.25. Alpha is never linearized, so it passes through as is. Gamma must
// not be 0.
void finish(const double color[3], double alpha, double gamma, double result[4])
{
    for (int c = 0; c < 3; ++c)
        result[c] = linearize(color[c], 1.0 / gamma);
    result[3] = alpha;
}

} // namespace

// Keeping the sign matters because scale_saturation can push a channel below 0, and a fractional
// power of a negative number is NaN.
double linearize(double c, double gamma)
{
    return std::copysign(std::pow(std::abs(c), gamma), c);
}

// Blur 0 gives 10000 (sharp), 0.5 gives 100 and 1 gives 1 (widest).
double get_blur_exponent(double reflection_blur)
{
    return std::pow(10.0, (1.0 - reflection_blur) * 4.0);
}

double get_roughness_exponent(double roughness)
{
    return std::pow(10.0, (1.0 - std::pow(std::max(roughness, 0.0), 0.75)) * 4.0);
}

// Splits the colour into luma y and two colour differences, and scales only the differences. Pure
// red at s = 0.5 becomes about (0.649, 0.149, 0.149), whose luma is still 0.299. A scale of 0
// gives grey; a scale above 1 can make channels negative.
void scale_saturation(double rgb[3], double s)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double y = 0.298839 * r + 0.586811 * g + 0.11435 * b;
    const double x = (r - (g + b) / 2.0) * s;
    const double d = (b - g) / 2.0 * s;
    rgb[0] = y + 0.7011609999999999 * x + 0.47246099999999996 * d;
    rgb[1] = y - 0.298839 * x - 0.527539 * d;
    rgb[2] = y - 0.298839 * x + 1.472461 * d;
}

double shade_legacy(const ShadingEnvironment& environment, const LegacySurface& surface, double result[4])
{
    const double gamma = environment.gamma;
    double cl[3];
    linearize_rgb(surface.color, gamma, cl);
    const double* n = surface.normal;
    const double r = surface.reflectivity;
    const double m = surface.metallic;
    const double e = get_blur_exponent(surface.reflection_blur);
    // With the viewer on +Z, n[2] is the cosine of the view angle. Facing the viewer, f is 0.05;
    // at grazing angles it rises to 1. Metallic then moves it towards 1: 0.05 with metallic 0.5
    // gives 0.525.
    const double f = pow5(1.0 - n[2]) * 0.95 + 0.05;
    const double fresnel = f + (1.0 - f) * m;
    // This is half of the mirrored view vector 2(n·v)n - v, so it must be normalized before it
    // serves as a lookup direction.
    double reflection[3] = {n[2] * n[0], n[2] * n[1], n[2] * n[2] - 0.5};
    const double length = std::sqrt(dot(reflection, reflection));
    if (length != 0.0)
        for (double& c : reflection)
            c /= length;
    // s is the specular share, and diffuse terms get 1 - s, so raising reflectivity takes light
    // from the diffuse part.
    const double s = r * fresnel;
    // Blends a reflected value from untinted at fresnel 0 to multiplied by the surface colour at
    // 1. For x = 1, a colour of 0.2 and fresnel 0.525 the result is 0.58.
    auto tint = [&](double x, int c) { return x + fresnel * (cl[c] * x - x); };

    double diffuse[3] = {0.0, 0.0, 0.0};
    double specular[3] = {0.0, 0.0, 0.0};
    const double brightness = environment.brightness;
    if (brightness > TINY && environment.environment != nullptr)
    {
        double ed[3];
        lookup_diffuse(environment.environment, n, environment.min_exponent, environment.rotation, ed);
        saturate(environment, ed);
        for (int c = 0; c < 3; ++c)
            diffuse[c] = brightness * (1.0 - s) * ed[c] * cl[c];
        if (s > 0.0)
        {
            double es[3];
            lookup_specular(environment.environment, reflection, environment.rotation, e, es);
            saturate(environment, es);
            for (int c = 0; c < 3; ++c)
                specular[c] = brightness * s * tint(es[c], c);
        }
    }
    double ambient[3];
    linearize_rgb(environment.ambient, gamma, ambient);
    // Ambient light is added even without an environment map and is not scaled by brightness.
    for (int c = 0; c < 3; ++c)
    {
        diffuse[c] += (1.0 - s) * cl[c] * ambient[c];
        specular[c] += s * tint(ambient[c], c);
    }
    if (environment.lights != nullptr)
        for (const AreaLight& light : *environment.lights)
        {
            const bool lights_diffuse = light.m_affects_diffuse;
            const bool lights_specular = s > 0.0 && light.m_affects_specular;
            if (!lights_diffuse && !lights_specular)
                continue;
            // A width index of 5 or more selects no map, so that light adds black instead of
            // reading past the array.
            const EnvironmentStorage::BitmapHandle* map =
                light.m_angular_width_index < 5 ? environment.light_maps[light.m_angular_width_index] : nullptr;
            double q[4];
            light_rotation(light.m_direction, q);
            double lc[3];
            linearize_rgb(light.m_color, gamma, lc);
            if (lights_diffuse)
            {
                double ld[3];
                lookup_diffuse(map, n, environment.min_exponent, q, ld);
                for (int c = 0; c < 3; ++c)
                    diffuse[c] += (1.0 - s) * cl[c] * lc[c] * ld[c];
            }
            if (lights_specular)
            {
                double ls[3];
                lookup_specular(map, reflection, q, e, ls);
                for (int c = 0; c < 3; ++c)
                    specular[c] += s * tint(lc[c] * ls[c], c);
            }
        }
    // Occlusion is applied after the loop, so it darkens area lights too, unlike in shade_pbr.
    if (environment.ambient_occlusion)
        for (double& c : diffuse)
            c *= surface.ambient_occlusion;
    if (environment.reflective_occlusion)
        for (double& c : specular)
            c *= surface.reflective_occlusion;
    const double total[3] = {diffuse[0] + specular[0], diffuse[1] + specular[1], diffuse[2] + specular[2]};
    finish(total, surface.color[3], gamma, result);
    return e;
}

// Treats each area light as a single direction: light maps, the diffuse and specular switches of a
// light and reflective occlusion play no part here.
double shade_pbr(const ShadingEnvironment& environment, const PbrSurface& surface, double result[4],
                 bool& specular_used)
{
    static const double VIEW[3] = {0.0, 0.0, 1.0};
    const double gamma = environment.gamma;
    double al[3], el[3];
    linearize_rgb(surface.albedo, gamma, al);
    linearize_rgb(surface.emission, gamma, el);
    const double* n = surface.normal;
    // A negative roughness has no real power (NaN colours and exponents): it counts as 0.
    const double rho = std::max(surface.roughness, 0.0);
    const double mu = surface.metallic;
    const double occlusion = environment.ambient_occlusion ? surface.ambient_occlusion : 1.0;

    double f0[3];
    specular_used = false;
    for (int c = 0; c < 3; ++c)
    {
        // Reflectance facing the viewer runs from 0.04 for a non-metal to the albedo for a metal:
        // metallic 0.5 with albedo 0.8 gives 0.42. Only a metal with black albedo, or similar
        // extremes, leaves specular_used false, and that skips the lights' specular term but not
        // the environment's.
        f0[c] = 0.04 + mu * (al[c] - 0.04);
        specular_used = specular_used || f0[c] > 0.0;
    }
    // The diffuse weight falls to 0 at metallic 1, where colour comes from reflection alone.
    const double wd = (1.0 - mu) * 0.96;
    double dc[3];
    for (int c = 0; c < 3; ++c)
        dc[c] = wd * al[c];
    const double nv = std::abs(dot(n, VIEW));
    double alpha = rho * rho;
    // The floor preserves highlights on mirror-smooth surfaces. At roughness 0, alpha2 becomes
    // 4e-6 and dg peaks near 40; with alpha2 at 0, dg would be 0 everywhere.
    if (alpha <= 0.002)
        alpha = 0.002;
    const double alpha2 = alpha * alpha;

    double env[3] = {0.0, 0.0, 0.0};
    if (environment.environment != nullptr)
    {
        double ed[3], es[3];
        // The diffuse part also uses the specular lookup, along the normal and at the minimum
        // exponent.
        lookup_specular(environment.environment, n, environment.rotation, environment.min_exponent, ed);
        saturate(environment, ed);
        const double reflection[3] = {2.0 * nv * n[0], 2.0 * nv * n[1], 2.0 * nv * n[2] - 1.0};
        // This lookup exponent follows a different curve from the returned one: roughness 0.5
        // gives about 10 here, but about 42 from get_roughness_exponent.
        const double level = std::pow(10.0, (1.0 - std::pow(rho, 0.41666666666)) * 4.0);
        lookup_specular(environment.environment, reflection, environment.rotation, level, es);
        saturate(environment, es);
        const double u = pow5(1.0 - nv);
        // Reflectance approached at grazing angles, lower for rough non-metals: roughness 0.5 and
        // metallic 0 give 0.54.
        const double v = std::clamp(2.0 - rho - wd, 0.0, 1.0);
        for (int c = 0; c < 3; ++c)
        {
            const double fe = f0[c] + u * (v - f0[c]);
            env[c] = ed[c] * dc[c] + es[c] * fe / (alpha2 + 1.0);
        }
    }

    double lights[3] = {0.0, 0.0, 0.0};
    if (environment.lights != nullptr)
    {
        const double u = pow5(1.0 - nv);
        for (const AreaLight& light : *environment.lights)
        {
            const double* l = light.m_direction;
            const double sum[3] = {l[0] + VIEW[0], l[1] + VIEW[1], l[2] + VIEW[2]};
            // The lower bound avoids dividing by zero when the light points exactly opposite the
            // view direction.
            const double scale = 1.0 / std::sqrt(std::max(dot(sum, sum), 0.001));
            const double h[3] = {sum[0] * scale, sum[1] * scale, sum[2] * scale};
            // A light behind the surface gets 0 here, which cancels both its diffuse and specular
            // terms.
            const double nl = std::clamp(dot(n, l), 0.0, 1.0);
            const double lh = std::clamp(dot(l, h), 0.0, 1.0);
            // Sets how diffuse light changes towards grazing angles: roughness 0 gives -0.5,
            // halving it, while roughness 1 with lh = 1 gives 1.5, raising it to 2.5 times.
            const double g = 2.0 * lh * lh * rho + 0.5 - 1.0;
            const double fd = (1.0 + g * u) * (1.0 + g * pow5(1.0 - nl)) * nl;
            double sp[3] = {0.0, 0.0, 0.0};
            if (specular_used)
            {
                const double nh = std::clamp(dot(n, h), 0.0, 1.0);
                const double t = nh * nh * (alpha2 - 1.0) + 1.0;
                const double dg = alpha2 / (t * t + 1e-7);
                // Without the 1e-5, nl and nv both at 0 would divide by zero, and the product with
                // nl below would be NaN.
                const double vis = 0.5 / (((1.0 - alpha) * nl + alpha) * nv + nl * ((1.0 - alpha) * nv + alpha) + 1e-5);
                const double ks = std::max(dg * vis * nl, 0.0);
                for (int c = 0; c < 3; ++c)
                    sp[c] = ks * (f0[c] + (1.0 - f0[c]) * pow5(1.0 - lh));
            }
            double lc[3];
            linearize_rgb(light.m_color, gamma, lc);
            for (int c = 0; c < 3; ++c)
                lights[c] += (fd * dc[c] + sp[c]) * lc[c];
        }
    }

    double ambient[3];
    linearize_rgb(environment.ambient, gamma, ambient);
    double total[3];
    for (int c = 0; c < 3; ++c)
    {
        // Occlusion dims environment and ambient light only, and brightness scales the environment
        // alone. Area lights and emission are added at full strength.
        total[c] = occlusion * (environment.brightness * env[c] + ambient[c]) + lights[c];
        // Emission alpha acts as its strength; 0 or less adds nothing.
        if (surface.emission[3] > 0.0)
            total[c] += surface.emission[3] * el[c];
    }
    finish(total, surface.albedo[3], gamma, result);
    return get_roughness_exponent(rho);
}

} // namespace PVNLib
