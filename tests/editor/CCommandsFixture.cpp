/*
 * Builds, drives and tears down the editor-command tests. addInstrument writes test instruments
 * that carry the fixture's layout into the temporary library, and scanLibrary loads the first of
 * them and prepares playback. openEditor waits for the editor's player, and button and click find
 * and press its widgets. renderBlock and peakAfter then render audio on the calling thread. Every
 * touch of the editor goes through CMessageThread::run. waitUntilIdle flushes the message thread
 * before it checks the processor's job queue, because a click queues its load only a few messages
 * later.
 */
#include "CCommandsFixture.h"

#include "CQRVTestInstruments.h"
#include "HostEditor.h"
#include "MGroup.h"

#include <filesystem>

namespace
{
// Returns the first widget whose property "2" equals id. Both must also agree on being a string,
// so a numeric id never matches a string property, or the reverse.
template <typename Widget> Widget* findWidget(juce::OwnedArray<Widget>& widgets, const juce::var& id)
{
    for (auto* widget : widgets)
    {
        const juce::var& property = widget->getProperties()["2"];
        if (property.isString() == id.isString() && property == id)
            return widget;
    }
    return nullptr;
}
} // namespace

void CCommandsFixture::TearDown()
{
    // The editor is deleted on the message thread while the processor still exists; only then is
    // the processor released.
    closeEditor();
    processor.reset();
}

std::string CCommandsFixture::defaultTestLayout()
{
    // Two labels take control ids 1 and 2. The buttons form one row at y 60, and x advances by
    // each button's width of 20 so that none overlaps another.
    std::string xml = "<Player width=\"400\" height=\"300\">\n"
                      "<Label x=\"0\" y=\"0\" width=\"200\" height=\"20\" 2=\"1\"/>\n"
                      "<Label x=\"0\" y=\"20\" width=\"200\" height=\"20\" 2=\"2\"/>\n";
    int x = 0;
    const auto addButton = [&xml, &x](const std::string& attributes)
    {
        xml += "<Button x=\"" + std::to_string(x) + "\" y=\"60\" width=\"20\" height=\"20\" " + attributes +
               "/>\n";
        x += 20;
    };
    // One plain button for each of these command ids, all without toggle attributes.
    for (const char* command : {"1", "2", "3", "4", "5", "6", "7", "9", "11"})
        addButton(std::string("2=\"") + command + "\"");
    addButton("2=\"10\" 3=\"1\" 10=\"64\"");     // toggling note button
    addButton("2=\"100\" 3=\"1\" 9=\"1\"");      // release trigger of group 0
    addButton("2=\"101\" 3=\"1\" 9=\"2\"");      // mute of group 1
    addButton("2=\"102\" 3=\"1\" 9=\"6\"");      // groups 1 and 2 on and off
    addButton("2=\"203\" 3=\"1\"");              // reverb switch
    addButton("2=\"201\"");                      // delay id on a button that cannot toggle
    addButton("2=\"https://example.org/page\""); // a web address as control id
    return xml + "</Player>";
}

std::string CCommandsFixture::addInstrument(const std::string& relativePath, const std::string& name,
                                            int groups)
{
    auto instrumentFile = makeProcessorTestInstrument(name, groups);
    // Each file takes the fixture's current layout, so a test that changes layout before calling
    // this gets its own layout in the file.
    instrumentFile.layout = layout;
    // Groups switch by hand only, so that the editor's commands alone decide which play.
    for (auto& group : instrumentFile.groups)
        group.params.trigger = WUDGroupTriggerManual;
    const std::string path = folder.path(relativePath);
    std::error_code ignored;
    // A failure to make the folders is ignored here; it then shows up as the write failure
    // reported below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    EXPECT_TRUE(writeFileBytes(path, writeWudInstrument(instrumentFile))) << path;
    return path;
}

void CCommandsFixture::scanLibrary()
{
    CMessageThread::run([this] { processor->setInstrumentFolder(folder.root()); });
    // These ASSERTs end only this function. A caller that must stop on failure has to check for a
    // fatal failure itself.
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(processor->didLoadSucceed());
    processor->prepareToPlay(sampleRate, blockSize);
}

void CCommandsFixture::openEditor(bool waitForPlayer)
{
    CMessageThread::run([this] { editor = dynamic_cast<CQRVGUI*>(processor->createEditorIfNeeded()); });
    ASSERT_NE(editor, nullptr);
    if (!waitForPlayer)
        return;
    // Polls for up to 10 seconds. Each check reads the player's widget list on the message thread,
    // with a 5 ms sleep between checks.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    bool built = false;
    while (!built && juce::Time::getMillisecondCounter() < end)
    {
        CMessageThread::run([&] { built = !editor->getPlayer()->widgets.isEmpty(); });
        if (!built)
            juce::Thread::sleep(5);
    }
    ASSERT_TRUE(built) << "the editor never built its player";
}

void CCommandsFixture::closeEditor()
{
    if (editor == nullptr)
        return;
    CMessageThread::run([this] { deleteEditorAsHostsDo(editor); });
    editor = nullptr;
}

bool CCommandsFixture::waitUntilIdle(int timeoutMs)
{
    // A click, a menu's result and a chooser's answer each arrive a message or two later, and
    // only then queue their load.
    constexpr int messageRounds = 4;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        for (int round = 0; round < messageRounds; ++round)
            CMessageThread::flush();
        // Returns true only from a pass in which the flushes left no job queued or running. The
        // timeout is checked only while waiting, so this can succeed even after the deadline has
        // passed.
        if (!processor->hasPendingJobs() && !processor->isLoadingInstrument())
            return true;
        // Once the processor goes idle, the outer loop flushes again before it reports success.
        // The loop ends only in a pass where flushing started nothing new.
        while (processor->hasPendingJobs() || processor->isLoadingInstrument())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep(2);
        }
    }
}

juce::Button* CCommandsFixture::button(const juce::var& id)
{
    juce::Button* found = nullptr;
    CMessageThread::run([&] { found = findWidget(editor->getPlayer()->buttons, id); });
    return found;
}

void CCommandsFixture::click(juce::Button& target)
{
    // The click runs on the message thread; the flush then lets any messages the click posted run
    // before the caller goes on.
    CMessageThread::run([&target] { target.triggerClick(); });
    CMessageThread::flush();
}

juce::AudioBuffer<float> CCommandsFixture::renderBlock(const juce::MidiBuffer& midi)
{
    // The buffer has two channels for each of CQRV::outputPairs, so every bus the engine writes
    // has somewhere to go. Only the first pair is described as the rendered output.
    juce::AudioBuffer<float> buffer(CQRV::outputPairs * 2, blockSize);
    juce::MidiBuffer events(midi);
    processor->processBlock(buffer, events);
    return buffer;
}

float CCommandsFixture::peakAfter(int blocks, int channel)
{
    juce::AudioBuffer<float> last;
    // Earlier blocks are dropped; only the last one is measured, after any ramps or envelopes have
    // had blocks - 1 blocks to settle.
    for (int i = 0; i < blocks; ++i)
        last = renderBlock();
    return last.getMagnitude(channel, 0, blockSize);
}
