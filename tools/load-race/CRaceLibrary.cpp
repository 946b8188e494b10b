#include "CRaceLibrary.h"

#include "CQRVSettingsFile.h"
#include "SineInstrument.h"
#include "WUDDefaultLayout.h"

#include <cmath>

CRaceLibrary::CRaceLibrary(const juce::File& homeFolder)
    : home(homeFolder), root(homeFolder.getChildFile("Race Library"))
{
}

juce::String CRaceLibrary::write()
{
    if (!root.createDirectory())
        return "cannot make " + root.getFullPathName();
    const double frequencies[instrumentCount] = {440.0, 300.0};
    for (int i = 0; i < instrumentCount; ++i)
    {
        auto instrument = makeSineInstrument(nameOf(i).toStdString(), frequencies[i], 69, i);
        // A player layout of its own, as an instrument made for the player has: without one the
        // editor says so in a message box at every load, and hundreds of boxes that nobody closes
        // make every event of the window system, and so every round, slower than the one before.
        instrument.layout = defaultPlayerLayout;
        const auto bytes = writeWudInstrument(instrument);
        if (!juce::File(pathOf(i)).replaceWithData(bytes.data(), bytes.size()))
            return "cannot write " + pathOf(i);
    }
    return CQRVWriteLibrarySetting(home, root.getFullPathName());
}

juce::String CRaceLibrary::pathOf(int index) const
{
    return root.getChildFile(nameOf(index) + ".wud").getFullPathName();
}

int CRaceLibrary::indexOf(const juce::String& path) const
{
    for (int i = 0; i < instrumentCount; ++i)
        if (path == pathOf(i))
            return i;
    return -1;
}
