#include "CLoadEndWait.h"

// The SDK's interfaces, which the framework's hosting compiles in, under its warning settings.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "CQRVLoadStatus.h"

namespace
{
// How long one turn of the message loop runs before the plug-in is asked again.
constexpr int pumpMs = 5;

// The plug-in's answer object, released when the wait is done with it, as COM's rules ask.
struct ReleaseAnswer
{
    void operator()(CQRVLoadStatus* status) const { status->release(); }
};
using HeldAnswer = std::unique_ptr<CQRVLoadStatus, ReleaseAnswer>;

HeldAnswer askForLoadStatus(juce::AudioPluginInstance& instance)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    instance.getExtensions(finder);
    if (finder.component == nullptr)
        return {};
    void* answer = nullptr;
    if (finder.component->queryInterface(CQRVLoadStatus::iid, &answer) != Steinberg::kResultOk)
        return {};
    return HeldAnswer(static_cast<CQRVLoadStatus*>(answer));
}

void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(pumpMs);
}
} // namespace

CLoadEnd CWaitForLoadEnd(juce::AudioPluginInstance& instance, double maxSeconds,
                         const std::function<void()>& turn)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + maxSeconds * 1000.0;
    const auto status = askForLoadStatus(instance);
    // Once at least, before the first answer: what the plug-in hands its message thread on a
    // request may itself ask for a load.
    bool pending = true;
    do
    {
        turn();
        pending = status == nullptr || status->isLoadPending();
    } while (pending && juce::Time::getMillisecondCounterHiRes() < end);
    if (status == nullptr)
        return CLoadEnd::notAnswered;
    return pending ? CLoadEnd::stillPending : CLoadEnd::ended;
}

CLoadEnd CWaitForLoadEnd(juce::AudioPluginInstance& instance, double maxSeconds)
{
    return CWaitForLoadEnd(instance, maxSeconds, pumpMessages);
}
