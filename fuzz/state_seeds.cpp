// Writes the seed corpus of the state fuzz target: states naming the fuzz instrument, whole and
// damaged, and blocks a host could hand over by mistake.
#include "FuzzSeeds.h"

#include "MGroupParams.h"
#include "MInstrumentParams.h"
#include "StateFuzzInstrument.h"

#include <cmath>
#include <cstring>

namespace
{
// Path, a NUL, the raw instrument parameters, the group count, the selected index, then records
// raw group records. The counts need not match the records, and that mismatch is how the damaged
// seeds are made.
std::string state(const std::string& path, MInstrumentParams params, std::int32_t groups,
                  std::int32_t selected, int records)
{
    std::string block = path;
    block.push_back('\0');
    block.append(reinterpret_cast<const char*>(&params), sizeof(params));
    block.append(reinterpret_cast<const char*>(&groups), sizeof(groups));
    block.append(reinterpret_cast<const char*>(&selected), sizeof(selected));
    for (int i = 0; i < records; ++i)
    {
        MGroupParams group;
        // Records alternate inactive and active, with tune 0, 0.5, 1.0 and so on.
        group.active = i % 2;
        group.tune = 0.5f * i;
        block.append(reinterpret_cast<const char*>(&group), sizeof(group));
    }
    return block;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string path = writeStateFuzzInstrument();
    MInstrumentParams params;
    params.gain = -6.0f;
    MInstrumentParams odd = params;
    // The odd parameters carry an interpolation of 9 and a NaN delay time.
    odd.interpolation = 9;
    odd.delayTime = std::nanf("");
    // These seeds vary the selected index, give a million groups with one record and negative
    // counts, cut a state off 300 bytes past the path, use a relative path, give the path without
    // its NUL, and give a lone NUL.
    const std::string seeds[] = {
        state(path, params, 2, 1, 2),
        state(path, params, 2, 5, 2),
        state(path, odd, 3, 0, 3),
        state(path, params, 1000000, 0, 1),
        state(path, params, -1, -1, 0),
        state(path, params, 2, 0, 2).substr(0, path.size() + 300),
        state("relative/Fuzz.wud", params, 2, 0, 2),
        path,
        std::string(1, '\0'),
    };
    return writeSeeds(argv[1], seeds);
}
