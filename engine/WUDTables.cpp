#include "WUDTables.h"

#include "MInstrumentParams.h"
#include "WUDRoundedMath.h"

#include <algorithm>
#include <mutex>

namespace
{
std::array<float, kCentsTableSize> centsStorage{};
std::array<float, kDecibelTableSize> decibelStorage{};
std::once_flag tablesBuilt;

// Each entry is the power of the single-precision exponent (i - zero) / steps, computed in double
// precision and rounded once to single precision. No entry's exact value lies closer to a rounding
// boundary of single precision than 2^-39 of itself, far more than the error of either C library's
// double-precision pow, so every build rounds to the same, correctly rounded bits (the table test
// checks each entry). The single-precision powf of glibc and mingw-w64 disagree on five entries.
void buildTables()
{
    constexpr float kCentsPerOctave = 1200.0f;
    for (int i = 0; i < kCentsTableSize; ++i)
        centsStorage[i] = WUDPow(2.0f, static_cast<float>(i - kCentsTableZero) / kCentsPerOctave);
    // Hundredths of a decibel over 20 dB per decade.
    constexpr float kHundredthsPerDecade = 2000.0f;
    for (int i = 0; i < kDecibelTableSize; ++i)
        decibelStorage[i] = WUDPow(10.0f, static_cast<float>(i - kDecibelTableZero) / kHundredthsPerDecade);
}

// Indexed by velocity 0 to 127, in the order of the curve values: Normal, Weak, Strong.
// "Normal" holds n / 300 for a hand-drawn rising n, "Strong" v / 127, both to six significant
// digits; "Weak" rises slowly and grows fastest near the top.
const float velocityCurveTables[3][128] = {
    {
        0.01f,     0.0233333f, 0.0466667f, 0.0666667f, 0.09f,     0.11f,     0.13f,     0.15f,     0.17f,
        0.186667f, 0.203333f,  0.223333f,  0.24f,      0.256667f, 0.27f,     0.286667f, 0.303333f, 0.316667f,
        0.333333f, 0.346667f,  0.36f,      0.373333f,  0.386667f, 0.4f,      0.413333f, 0.423333f, 0.436667f,
        0.446667f, 0.46f,      0.47f,      0.483333f,  0.493333f, 0.503333f, 0.513333f, 0.523333f, 0.533333f,
        0.543333f, 0.553333f,  0.563333f,  0.57f,      0.58f,     0.59f,     0.596667f, 0.606667f, 0.613333f,
        0.623333f, 0.63f,      0.64f,      0.646667f,  0.653333f, 0.66f,     0.67f,     0.676667f, 0.683333f,
        0.69f,     0.696667f,  0.703333f,  0.71f,      0.716667f, 0.723333f, 0.73f,     0.736667f, 0.74f,
        0.746667f, 0.753333f,  0.76f,      0.766667f,  0.77f,     0.776667f, 0.783333f, 0.786667f, 0.793333f,
        0.796667f, 0.803333f,  0.806667f,  0.813333f,  0.816667f, 0.823333f, 0.826667f, 0.833333f, 0.836667f,
        0.84f,     0.846667f,  0.85f,      0.853333f,  0.86f,     0.863333f, 0.866667f, 0.873333f, 0.876667f,
        0.88f,     0.883333f,  0.886667f,  0.893333f,  0.896667f, 0.9f,      0.903333f, 0.906667f, 0.91f,
        0.913333f, 0.916667f,  0.92f,      0.923333f,  0.93f,     0.933333f, 0.936667f, 0.94f,     0.943333f,
        0.946667f, 0.95f,      0.95f,      0.953333f,  0.956667f, 0.96f,     0.963333f, 0.966667f, 0.97f,
        0.973333f, 0.976667f,  0.98f,      0.98f,      0.983333f, 0.986667f, 0.99f,     0.993333f, 0.996667f,
        0.996667f, 1.0f,
    },
    {
        0.0f,          0.00012207031f, 0.00027471781f, 0.00048840046f, 0.00076323748f, 0.0010992289f,
        0.0014964938f, 0.0019550324f,  0.0024749637f,  0.003056407f,   0.0036994815f,  0.0044042468f,
        0.0051708221f, 0.0059994459f,  0.0068901777f,  0.007843256f,   0.0088587999f,  0.009937048f,
        0.011078239f,  0.012282431f,   0.013550043f,   0.014881253f,   0.01627624f,    0.017735422f,
        0.019258916f,  0.020847201f,   0.022500455f,   0.024219036f,   0.026003361f,   0.027853727f,
        0.029770553f,  0.031754136f,   0.033805013f,   0.0359236f,     0.038110256f,   0.040365458f,
        0.0426898f,    0.045083642f,   0.047547638f,   0.050082266f,   0.052688062f,   0.055365682f,
        0.058115721f,  0.060938776f,   0.063835561f,   0.066806793f,   0.069853067f,   0.072975218f,
        0.076173961f,  0.07945013f,    0.082804501f,   0.086238027f,   0.089751542f,   0.093346f,
        0.097022355f,  0.10078156f,    0.10462481f,    0.10855299f,    0.11256742f,    0.11666912f,
        0.12085938f,   0.12513953f,    0.12951076f,    0.13397461f,    0.1385324f,     0.14318562f,
        0.14793593f,   0.15278488f,    0.15773422f,    0.16278571f,    0.16794121f,    0.17320269f,
        0.17857218f,   0.18405181f,    0.18964374f,    0.19535041f,    0.20117426f,    0.20711786f,
        0.21318388f,   0.21937525f,    0.22569495f,    0.23214608f,    0.2387321f,     0.24545646f,
        0.25232291f,   0.25933546f,    0.26649821f,    0.27381563f,    0.28129244f,    0.28893375f,
        0.29674482f,   0.30473137f,    0.31289959f,    0.32125604f,    0.3298077f,     0.33856219f,
        0.34752762f,   0.35671288f,    0.36612743f,    0.37578172f,    0.38568705f,    0.39585578f,
        0.40630138f,   0.4170388f,     0.42808443f,    0.43945652f,    0.45117533f,    0.46326363f,
        0.47574693f,   0.48865414f,    0.50201821f,    0.51587707f,    0.53027445f,    0.5452615f,
        0.56089854f,   0.57725787f,    0.59442663f,    0.61251259f,    0.63165081f,    0.65201473f,
        0.67383397f,   0.69742322f,    0.72323453f,    0.75196081f,    0.78476596f,    0.82391518f,
        0.87524438f,   1.0f,
    },
    {
        0.0f,       0.00787402f, 0.015748f,  0.023622f,  0.0314961f, 0.0393701f, 0.0472441f, 0.0551181f,
        0.0629921f, 0.0708661f,  0.0787402f, 0.0866142f, 0.0944882f, 0.102362f,  0.110236f,  0.11811f,
        0.125984f,  0.133858f,   0.141732f,  0.149606f,  0.15748f,   0.165354f,  0.173228f,  0.181102f,
        0.188976f,  0.19685f,    0.204724f,  0.212598f,  0.220472f,  0.228346f,  0.23622f,   0.244094f,
        0.251969f,  0.259843f,   0.267717f,  0.275591f,  0.283465f,  0.291339f,  0.299213f,  0.307087f,
        0.314961f,  0.322835f,   0.330709f,  0.338583f,  0.346457f,  0.354331f,  0.362205f,  0.370079f,
        0.377953f,  0.385827f,   0.393701f,  0.401575f,  0.409449f,  0.417323f,  0.425197f,  0.433071f,
        0.440945f,  0.448819f,   0.456693f,  0.464567f,  0.472441f,  0.480315f,  0.488189f,  0.496063f,
        0.503937f,  0.511811f,   0.519685f,  0.527559f,  0.535433f,  0.543307f,  0.551181f,  0.559055f,
        0.566929f,  0.574803f,   0.582677f,  0.590551f,  0.598425f,  0.606299f,  0.614173f,  0.622047f,
        0.629921f,  0.637795f,   0.645669f,  0.653543f,  0.661417f,  0.669291f,  0.677165f,  0.685039f,
        0.692913f,  0.700787f,   0.708661f,  0.716535f,  0.724409f,  0.732283f,  0.740157f,  0.748031f,
        0.755906f,  0.76378f,    0.771654f,  0.779528f,  0.787402f,  0.795276f,  0.80315f,   0.811024f,
        0.818898f,  0.826772f,   0.834646f,  0.84252f,   0.850394f,  0.858268f,  0.866142f,  0.874016f,
        0.88189f,   0.889764f,   0.897638f,  0.905512f,  0.913386f,  0.92126f,   0.929134f,  0.937008f,
        0.944882f,  0.952756f,   0.96063f,   0.968504f,  0.976378f,  0.984252f,  0.992126f,  1.0f,
    },
};
} // namespace

const std::array<float, kCentsTableSize>& centsTable = centsStorage;
const std::array<float, kDecibelTableSize>& decibelTable = decibelStorage;

void WUDBuildTables()
{
    // Built once: the tables never change, so an engine restart while another thread still reads
    // them has nothing to rebuild.
    std::call_once(tablesBuilt, buildTables);
}

float lookupVelocityCurve(int curve, int velocity)
{
    constexpr int kMaxVelocity = 127;
    const int v = std::clamp(velocity, 0, kMaxVelocity);
    switch (curve)
    {
    case WUDVelocityCurveNormal:
        return velocityCurveTables[WUDVelocityCurveNormal][v];
    case WUDVelocityCurveStrong:
        return velocityCurveTables[WUDVelocityCurveStrong][v];
    default:
        return velocityCurveTables[WUDVelocityCurveWeak][v];
    }
}
