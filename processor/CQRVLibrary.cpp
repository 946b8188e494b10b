// The instrument library: the ".wud" files below the library folder, as the host's programs.
#include "CQRV.h"

#include "CQRVPaths.h"

namespace
{
constexpr juce::uint32 selectedRowColour = 0xff3875d7;
constexpr juce::uint32 oddRowColour = 0xffedf3fe;
} // namespace

void CQRV::setInstrumentFolder(const juce::String& folder)
{
    // The old program index means nothing for the new list, so it is cleared before the scan
    // begins.
    instrumentFolder.exchange(folder);
    currentProgram = -1;

    // Read every header outside the lock; readers see the old list until the new one is complete.
    juce::StringArray found = CQRVFindInstrumentFiles(folder);
    juce::StringArray paths;
    juce::HashMap<juce::String, juce::String> names;
    juce::String lastVendor = vendorName;
    for (const auto& path : found)
    {
        std::string vendor;
        // peekFile reads only the file's header. With true it fills in the vendor, and with false
        // the instrument's name, so each kept file is read twice.
        MInstrument::peekFile(path.toStdString(), vendor, true);
        lastVendor = juce::String::fromUTF8(vendor.c_str());
        // An unreadable or foreign file reads as an empty vendor and is left out.
        if (lastVendor.isEmpty())
            continue;
        std::string name;
        MInstrument::peekFile(path.toStdString(), name, false);
        paths.add(path);
        names.set(path, juce::String::fromUTF8(name.c_str()));
    }

    {
        const juce::ScopedLock lock(libraryLock);
        instrumentPaths.swapWith(paths);
        instrumentNames.swapWith(names);
        vendorName = lastVendor;
    }
    // An empty folder, or one holding only foreign files, loads nothing and is not saved in the
    // settings, though the empty list is already in place.
    if (instrumentPaths.isEmpty())
        return;

    // Index 0 with no path and no state asks for the first entry, and loadInstrument only queues
    // that load.
    loadInstrument(0, {}, {}, false);
    settings->setValue(getLibraryKey(), folder);
    settings->saveIfNeeded();
}

juce::StringArray CQRV::getInstrumentPaths() const
{
    const juce::ScopedLock lock(libraryLock);
    return instrumentPaths;
}

juce::String CQRV::getInstrumentName(const juce::String& path) const
{
    const juce::ScopedLock lock(libraryLock);
    return instrumentNames[path];
}

int CQRV::getNumPrograms()
{
    const juce::ScopedLock lock(libraryLock);
    return instrumentPaths.size();
}

int CQRV::getCurrentProgram()
{
    const juce::String path = getProgramPath();
    const juce::ScopedLock lock(libraryLock);
    // indexOf gives -1 for a playing path that is not in the library, or for none, so the host is
    // told program 0.
    return juce::jmax(0, instrumentPaths.indexOf(path));
}

void CQRV::setCurrentProgram(int index)
{
    loadInstrument(index, {}, {}, false);
}

const juce::String CQRV::getProgramName(int index)
{
    const juce::ScopedLock lock(libraryLock);
    // An index outside the list, such as -1, gives an empty name instead of reading past the
    // array.
    return juce::isPositiveAndBelow(index, instrumentPaths.size()) ? instrumentNames[instrumentPaths[index]]
                                                                   : juce::String();
}

// Program names come from the files' headers, so a rename from the host is ignored.
void CQRV::changeProgramName(int, const juce::String&) {}

int CQRV::getNumRows()
{
    return getNumPrograms();
}

void CQRV::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll(juce::Colour(selectedRowColour));
    else
        g.fillAll(row % 2 == 0 ? juce::Colours::white : juce::Colour(oddRowColour));
    g.setColour(selected ? juce::Colours::white : juce::Colours::black);
    // The text is inset 2 pixels on each side and ends with an ellipsis when it is too long.
    g.drawText(getProgramName(row), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void CQRV::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    // A double-click loads the entry the same way setCurrentProgram does.
    loadInstrument(row, {}, {}, false);
}
