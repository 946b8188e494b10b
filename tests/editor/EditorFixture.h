// A processor in this process on a library of three instruments with layouts of their own, and
// its editor, opened and closed on the message thread as a host does.
#pragma once

#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "CQRVTestInstruments.h"
#include "HostEditor.h"
#include "InstrumentWriter.h"
#include "TestTempFolder.h"

#include <gtest/gtest.h>

class EditorFixture : public ::testing::Test
{
protected:
    // Alpha: three groups, 400 x 300 with a name label and meters on channels 1 and 40;
    // Beta: 500 x 200; Gamma: a layout that does not parse.
    void SetUp() override
    {
        const char* layouts[] = {
            "<Player width='400' height='300'><Label 2='1'/><meter 2='1'/><meter 2='40'/></Player>",
            "<Player width='500' height='200'><knob 2='2'/></Player>",
            "<Player width='500'><knob",
        };
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        for (int i = 0; i < 3; ++i)
        {
            auto instrument = makeProcessorTestInstrument(names[i], i == 0 ? 3 : 1);
            instrument.layout = layouts[i];
            ASSERT_TRUE(
                writeFileBytes(folder.path(std::string(names[i]) + ".wud"), writeWudInstrument(instrument)));
        }
        processor = makeProcessor();
        processor->setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle());
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
    }

    bool waitUntilIdle(int timeoutMs = 10000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (processor->hasPendingJobs() || processor->isLoadingInstrument())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep(2);
        }
        return true;
    }

    // Opens the editor as a host does; by default waits until its player is built.
    CQRVGUI* openEditor(bool settle = true)
    {
        CQRVGUI* editor = nullptr;
        CMessageThread::run([&] { editor = dynamic_cast<CQRVGUI*>(processor->createEditorIfNeeded()); });
        if (settle)
        {
            juce::Thread::sleep(150);
            CMessageThread::flush();
        }
        return editor;
    }

    void closeEditor()
    {
        CMessageThread::run([this] { deleteEditorAsHostsDo(processor->getActiveEditor()); });
    }

    template <typename Function> void onMessageThread(Function&& function) { CMessageThread::run(function); }

    TestTempFolder folder;
    CProcessorHandle processor;
};
