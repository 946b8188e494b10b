// Writes a seed corpus for a fuzz target: one file per seed, named seed0, seed1, ... in the folder.
#pragma once

#include <fstream>
#include <span>
#include <string>

// Returns the seed writer's exit status: 0 when every seed was written, 1 otherwise.
inline int writeSeeds(const std::string& folder, std::span<const std::string> seeds)
{
    int index = 0;
    for (const auto& seed : seeds)
    {
        std::ofstream out(folder + "/seed" + std::to_string(index++), std::ios::binary);
        out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        if (!out)
            return 1;
    }
    return 0;
}
