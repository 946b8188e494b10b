// The plug-in state: the loaded instrument's path, then its settings record, its group count, the
// selected group and every group's settings record. Restoring reloads the path in the
// background and lays the saved settings over the freshly loaded instrument.
#include "CQRV.h"
#include "MGroup.h"

#include "CQRVStateBlock.h"

void CQRV::getStateInformation(juce::MemoryBlock& destination)
{
    std::lock_guard<std::mutex> lock(requestLock);
    // A restore whose instrument could not be loaded: the project keeps what it saved, until
    // another instrument or state is chosen (a load of what plays, meanwhile, chooses nothing).
    if (!keptState.isEmpty())
    {
        destination.append(keptState.getData(), keptState.getSize());
        return;
    }
    // A load or restore that has not run yet: save what it will produce, and never read groups
    // that a load may be rebuilding.
    if (jobsQueued != jobsFinished)
    {
        CQRVAppendStatePath(destination, pendingPath);
        destination.append(pendingRest.getData(), pendingRest.getSize());
        return;
    }

    const juce::String path = loadedPath.get();
    CQRVAppendStatePath(destination, path.isEmpty() ? path : juce::File(path).getFullPathName());
    // Other threads may be changing single fields meanwhile: each is copied whole.
    const MInstrumentParams settings = WUDLoadRecord(instrument.params);
    destination.append(&settings, sizeof settings);
    const int32_t groupCount = instrument.getNumGroups();
    const int32_t selected = instrument.getSelectedGroupIndex();
    destination.append(&groupCount, sizeof(groupCount));
    destination.append(&selected, sizeof(selected));
    for (int32_t i = 0; i < groupCount; ++i)
    {
        const MGroupParams groupSettings = WUDLoadRecord(instrument.getGroup(i)->params);
        destination.append(&groupSettings, sizeof groupSettings);
    }
}

void CQRV::setStateInformation(const void* data, int sizeInBytes)
{
    juce::String path;
    juce::MemoryBlock rest;
    if (!CQRVSplitState(data, sizeInBytes, path, rest))
        return;
    loadInstrument(-1, path, std::move(rest), true);
}

void CQRV::restoreState(const juce::MemoryBlock& rest)
{
    CQRVSavedState saved;
    if (!CQRVReadSavedState(rest, saved))
        return;

    CQRVLaySavedSettings(saved.params, instrument.params);
    instrument.updateParameters();

    if (!saved.hasGroups || saved.groups.size() != static_cast<size_t>(instrument.getNumGroups()))
        return;
    instrument.deactivateAllGroups();
    for (int i = 0; i < instrument.getNumGroups(); ++i)
    {
        auto* group = instrument.getGroup(i);
        CQRVLaySavedGroup(saved.groups[(size_t)i], group->params);
        group->updateZones();
        if (group->params.active != 0)
            instrument.activateGroup(group);
    }
    instrument.selectGroup(
        juce::isPositiveAndBelow(saved.selectedGroup, instrument.getNumGroups()) ? saved.selectedGroup : -1);
}
