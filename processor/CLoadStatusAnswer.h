// The plug-in's answer to CQRVLoadStatus. Each question gets an answer object of its own, which
// counts its references and frees itself at the last release: a host may hold it past the
// plug-in's release. It reaches the processor through a link that the processor cuts as it is
// destroyed; from then on nothing is pending.
#pragma once

#include "CQRVLoadStatus.h"

#include <atomic>
#include <memory>
#include <mutex>

class CQRV;

// Shared by the processor and every answer it gave. Any thread.
class CLoadStatusLink
{
public:
    explicit CLoadStatusLink(const CQRV& owner) : processor(&owner) {}

    bool isLoadPending() const;
    // The processor's destructor, first thing: waits for a question being answered.
    void cut();

private:
    mutable std::mutex lock;
    const CQRV* processor;
};

class CLoadStatusAnswer final : public CQRVLoadStatus
{
public:
    explicit CLoadStatusAnswer(std::shared_ptr<const CLoadStatusLink> link) : processorLink(std::move(link))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::TBool PLUGIN_API isLoadPending() override;

private:
    const std::shared_ptr<const CLoadStatusLink> processorLink;
    std::atomic<Steinberg::uint32> references{1};
};
