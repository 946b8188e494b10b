#include "CQRVWebAddress.h"

#include <memory>
#include <vector>

namespace
{
bool isAllowedCharacter(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return juce::String("-._~:/?#@+,=%").containsChar(c);
}

juce::String hostPart(const juce::String& address)
{
    const juce::String rest = address.fromFirstOccurrenceOf("://", false, false);
    return rest.upToFirstOccurrenceOf("/", false, false)
        .upToFirstOccurrenceOf("?", false, false)
        .upToFirstOccurrenceOf("#", false, false);
}

// Openers started so far: a finished child stays a zombie until it is waited for, which
// isRunning does. Only the message thread launches, so the list needs no lock.
std::vector<std::unique_ptr<juce::ChildProcess>>& launchedOpeners()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    return openers;
}
} // namespace

bool CQRVIsSafeWebAddress(const juce::String& address)
{
    if (address.length() > maxWebAddressLength)
        return false;
    if (!address.startsWithIgnoreCase("http://") && !address.startsWithIgnoreCase("https://"))
        return false;
    for (auto c : address)
        if (!isAllowedCharacter(c))
            return false;
    return hostPart(address).isNotEmpty();
}

bool CQRVOpenWebAddress(const juce::String& address)
{
    if (!CQRVIsSafeWebAddress(address))
        return false;
    auto& openers = launchedOpeners();
    std::erase_if(openers, [](const auto& opener) { return !opener->isRunning(); });

    auto opener = std::make_unique<juce::ChildProcess>();
    // No stream flags: the opener's output goes to /dev/null rather than into a pipe nobody reads.
    if (!opener->start(juce::StringArray{"xdg-open", address}, 0))
        return false;
    openers.push_back(std::move(opener));
    return true;
}
