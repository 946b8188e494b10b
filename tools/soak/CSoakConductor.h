// The host's message thread: a timer that, tick by tick, opens and closes the editor and plays
// the pointer on it, answers the plug-in's dialogs, restores and saves states and changes
// programs, sets parameters, re-prepares the plug-in with another sample rate and bus layout
// (parking the audio thread, as a host stops its audio first), and now and then holds
// everything still for a round trip: a valid state saved, restored, allowed to load, saved again
// and compared, all but what a restore leaves at the loaded file's values.
#pragma once

#include "CSoakAudio.h"
#include "CSoakDialogs.h"
#include "CSoakEditor.h"
#include "CSoakSession.h"

#include <juce_events/juce_events.h>
#include <set>

class CSoakConductor : private juce::Timer
{
public:
    CSoakConductor(CSoakSession& session, CSoakAudio& audio, std::uint64_t seed);
    ~CSoakConductor() override;

    void start();
    // Ends any gesture, round trip or re-preparation and closes the editor. The sample files go
    // back once the state thread, which takes them away, has stopped.
    void finish();

private:
    enum class Action
    {
        editor,
        gesture,
        restore,
        save,
        program,
        values,
        reconfigure,
        transport,
        roundTrip,
        report,
        count
    };

    void timerCallback() override;

    void act(Action action);
    double nextDelay(Action action);
    void answerDialogs(double now);

    void stepReconfiguration(double now);
    void reconfigure();

    void beginRoundTrip(double now);
    void stepRoundTrip(double now);
    // Saves until two saves taken apart are the same; true once settled, with the state.
    bool settled(double now, CSoakBytes& state);
    void endRoundTrip();

    CSoakSession& session;
    CSoakAudio& audio;
    bool finished = false;
    CSoakEditor editor;
    std::unique_ptr<CSoakDialogs> dialogs;
    std::mt19937_64 random;
    double due[static_cast<int>(Action::count)] = {};
    double nextDialogLook = 0.0;
    std::set<unsigned long> dismissedWindows;

    bool reconfiguring = false;
    double reconfigureAskedAt = 0.0;

    enum class Trip
    {
        none,
        quieting,
        settling,
        loading,
    };
    Trip trip = Trip::none;
    double phaseStartedAt = 0.0;
    double lastSaveAt = 0.0;
    double sameSince = 0.0;
    CSoakBytes lastSave;
    CSoakBytes savedState;
};
