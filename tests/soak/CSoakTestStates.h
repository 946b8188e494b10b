// Component states built for the tests of the soak's state makers and readers: the plug-in's
// block (path, instrument record, group count, selected group, group records) in the framework's
// envelope.
#pragma once

#include "CSoakStateBlocks.h"
#include "MGroupParams.h"
#include "MInstrumentParams.h"

#include <cstring>
#include <string>
#include <vector>

struct CSoakTestState
{
    std::string path = "/library/Piano.wud";
    MInstrumentParams instrument{};
    std::vector<MGroupParams> groups = std::vector<MGroupParams>(2);
    std::int32_t selected = 1;
    CSoakBytes privateData = {0x01, 0x0f, 'J', 'U', 'C', 'E', 0x00, 0x01, 0x02};

    CSoakBytes rest() const
    {
        CSoakBytes bytes(sizeof(MInstrumentParams) + 8 + groups.size() * sizeof(MGroupParams));
        std::memcpy(bytes.data(), &instrument, sizeof(MInstrumentParams));
        const auto count = static_cast<std::int32_t>(groups.size());
        std::memcpy(bytes.data() + sizeof(MInstrumentParams), &count, 4);
        std::memcpy(bytes.data() + sizeof(MInstrumentParams) + 4, &selected, 4);
        for (size_t g = 0; g < groups.size(); ++g)
            std::memcpy(bytes.data() + sizeof(MInstrumentParams) + 8 + g * sizeof(MGroupParams), &groups[g],
                        sizeof(MGroupParams));
        return bytes;
    }

    CSoakBytes component() const { return joinStateEnvelope({CSoakJoinBlock({path, rest()}), privateData}); }
};
