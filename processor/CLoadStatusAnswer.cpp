/*
 * Answers the load-status question for hosts. The processor's queryIAudioProcessor creates each
 * answer with one reference, and every answer asks a shared link, which the processor's destructor
 * cuts. Once it is cut, isLoadPending reports false.
 */
#include "CLoadStatusAnswer.h"

#include "CQRV.h"

#include <new>

bool CLoadStatusLink::isLoadPending() const
{
    // Holding the lock while asking makes cut wait until any question in progress has returned.
    std::lock_guard<std::mutex> guard(lock);
    return processor != nullptr && processor->hasPendingJobs();
}

void CLoadStatusLink::cut()
{
    std::lock_guard<std::mutex> guard(lock);
    processor = nullptr;
}

Steinberg::tresult PLUGIN_API CLoadStatusAnswer::queryInterface(const Steinberg::TUID iid, void** object)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, CQRVLoadStatus::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid))
    {
        // The caller receives a reference of its own and must release it.
        addRef();
        *object = this;
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API CLoadStatusAnswer::addRef()
{
    return references.fetch_add(1) + 1;
}

Steinberg::uint32 PLUGIN_API CLoadStatusAnswer::release()
{
    const auto left = references.fetch_sub(1) - 1;
    // The last release frees the answer; left is a local, so returning it after the delete is
    // fine.
    if (left == 0)
        delete this;
    return left;
}

Steinberg::TBool PLUGIN_API CLoadStatusAnswer::isLoadPending()
{
    // Calls after the cut still reach the link, which answers false.
    return processorLink->isLoadPending();
}

int32_t CQRV::queryIAudioProcessor(const Steinberg::TUID iid, void** object)
{
    // Only the question of our own: the component answers everything else, FUnknown included.
    if (!Steinberg::FUnknownPrivate::iidEqual(iid, CQRVLoadStatus::iid))
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    // Handed over with the one reference it starts with.
    auto* answer = new (std::nothrow) CLoadStatusAnswer(loadStatusLink);
    *object = static_cast<CQRVLoadStatus*>(answer);
    // When allocation fails, answer is null, so *object is null as well.
    return answer != nullptr ? Steinberg::kResultOk : Steinberg::kOutOfMemory;
}
