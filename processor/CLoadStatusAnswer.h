// The plug-in's answer to CQRVLoadStatus, for its processor. The processor owns it, so releasing
// it never deletes it; a host lets go of it before it destroys the plug-in.
#pragma once

#include "CQRVLoadStatus.h"

#include <atomic>

class CQRV;

class CLoadStatusAnswer final : public CQRVLoadStatus
{
public:
    explicit CLoadStatusAnswer(const CQRV& owner) : processor(owner) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }
    Steinberg::TBool PLUGIN_API isLoadPending() override;

private:
    const CQRV& processor;
    std::atomic<Steinberg::uint32> references{1};
};
