/*
 * Registers a global test environment that, before any test, points HOME at a fresh temporary
 * folder and starts a thread that becomes the framework's message thread. After all tests it stops
 * and joins that thread, then shuts the framework down and deletes the folder. run and flush post
 * a closure with callAsync and block on an event, so their callers see its effects on return.
 */
#include "CMessageThread.h"

#include "CQRV.h"

#include <cstdlib>
#include <thread>

namespace
{
std::thread loop;
juce::File temporaryHome;

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new CMessageThread());
} // namespace

void CMessageThread::SetUp()
{
    temporaryHome = juce::File::createTempFile("qrv-home");
    temporaryHome.createDirectory();
    ::setenv("HOME", temporaryHome.getFullPathName().toRawUTF8(), 1);
#ifndef QRV_TESTS_WANT_DISPLAY
    // Not unset: the framework then tries ":0.0", which another program's server may hold. A
    // name that no server can have makes every attempt fail at once.
    ::setenv("DISPLAY", ":no-display", 1);
#endif

    juce::WaitableEvent started;
    loop = std::thread(
        [&started]
        {
            juce::initialiseJuce_GUI();
            auto* manager = juce::MessageManager::getInstance();
            manager->setCurrentThreadAsMessageThread();
            started.signal();
            manager->runDispatchLoop();
        });
    // Tests may post only once the thread is the message thread, so SetUp returns after that.
    started.wait(-1);
}

void CMessageThread::TearDown()
{
    // Posted as a message, so the loop stops on its own thread after everything posted earlier has
    // run.
    juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    loop.join();
    juce::shutdownJuce_GUI();
    temporaryHome.deleteRecursively();
}

void CMessageThread::flush()
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync([&done] { done.signal(); });
    // Waits at most 10 seconds and ignores whether the event came.
    done.wait(10000);
}

juce::File CMessageThread::home()
{
    return temporaryHome;
}

void CMessageThread::run(const std::function<void()>& function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync(
        [&]
        {
            function();
            done.signal();
        });
    done.wait(-1);
}

void CMessageThreadDelete::operator()(CQRV* processor) const
{
    CMessageThread::run([processor] { delete processor; });
}

CProcessorHandle makeProcessor()
{
    CQRV* processor = nullptr;
    CMessageThread::run([&processor] { processor = new CQRV(); });
    return CProcessorHandle(processor);
}
