// Feeds arbitrary state blocks to the processor as a host would, then saves its state again.
#include "CQRV.h"
#include "StateFuzzInstrument.h"

#include <cstdlib>
#include <thread>

namespace
{
CQRV* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // HOME points into a temporary folder, so whatever the processor keeps under the home folder
    // stays apart from the user's own.
    const auto home = std::filesystem::temp_directory_path() / "qrv-state-fuzz" / "home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("DISPLAY");
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance();
    writeStateFuzzInstrument();
    processor = new CQRV();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Lengths past int's range cannot be passed on, so such inputs are skipped.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    processor->setStateInformation(data, static_cast<int>(size));
    // The save below waits until every job the load started has ended, so it sees the state the
    // load set.
    while (processor->hasPendingJobs())
        std::this_thread::yield();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    return 0;
}
