#include "CLoadStatusAnswer.h"

#include "CQRV.h"

Steinberg::tresult PLUGIN_API CLoadStatusAnswer::queryInterface(const Steinberg::TUID iid, void** object)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, CQRVLoadStatus::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid))
    {
        addRef();
        *object = this;
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::TBool PLUGIN_API CLoadStatusAnswer::isLoadPending()
{
    return processor.hasPendingJobs();
}

int32_t CQRV::queryIAudioProcessor(const Steinberg::TUID iid, void** object)
{
    // Only the question of our own: the component answers everything else, FUnknown included.
    if (!Steinberg::FUnknownPrivate::iidEqual(iid, CQRVLoadStatus::iid))
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    return loadStatusAnswer->queryInterface(iid, object);
}
