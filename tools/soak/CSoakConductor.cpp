/*
 * Drives the soak from a message-thread timer that ticks every 20 ms. Each action has its own due
 * time, drawn again from nextDelay after it runs. Re-preparation is split across ticks: act asks
 * the audio thread to park, and stepReconfiguration waits for it, re-prepares the plug-in and
 * resumes it. A round trip steps through quieting, settling and loading. While a trip runs, no
 * other scheduled action starts, though gestures, dialogs and re-preparation still advance. finish
 * ends any trip, resumes a parked audio thread and closes the editor.
 */
#include "CSoakConductor.h"

#include "CSoakStateFields.h"

#include <iostream>

namespace
{
// Timer period; gestures step and dialogs are looked for no more finely than this.
constexpr int tickMs = 20;
constexpr double dialogLookSeconds = 0.25;
// A round trip waits for saves this far apart to agree for this long, and for at least the
// settle time after it began: a load in the background ends meanwhile.
constexpr double saveEverySeconds = 0.25;
constexpr double agreeSeconds = 1.0;
constexpr double settleSeconds = 2.0;
// Limits after which quieting, settling and parking fail the run.
constexpr double quietLimitSeconds = 30.0;
constexpr double settleLimitSeconds = 60.0;
constexpr double parkLimitSeconds = 10.0;

// Each re-preparation draws one of these rates, each equally likely.
constexpr double sampleRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
} // namespace

// The editor's seed is the run's seed mixed with a constant, so its choices differ from the
// conductor's own stream.
CSoakConductor::CSoakConductor(CSoakSession& shared, CSoakAudio& thread, std::uint64_t seed)
    : session(shared), audio(thread), editor(shared, seed ^ 0x65646974u), random(seed)
{
}

CSoakConductor::~CSoakConductor()
{
    finish();
}

void CSoakConductor::start()
{
    dialogs = CSoakDialogs::open();
    if (dialogs == nullptr)
        CSoakJournal::fail("cannot answer the plug-in's dialogs: no X display with the test extension");
    const double now = CSoakJournal::seconds();
    // Every action's first due time is drawn from its own range, which staggers the start.
    for (int action = 0; action < static_cast<int>(Action::count); ++action)
        due[action] = now + nextDelay(static_cast<Action>(action));
    // A first round trip early, so that even a short run makes one.
    due[static_cast<int>(Action::roundTrip)] = now + 8.0 + static_cast<double>(random() % 5000) / 1000.0;
    startTimer(tickMs);
}

void CSoakConductor::finish()
{
    // Guards the destructor's call after an explicit finish.
    if (finished)
        return;
    finished = true;
    stopTimer();
    // Ending the trip lifts quiet from the other threads; a pending park request is resumed, so
    // the audio thread is not left waiting.
    if (trip != Trip::none)
        endRoundTrip();
    if (reconfiguring)
    {
        audio.resume();
        reconfiguring = false;
    }
    editor.close();
}

double CSoakConductor::nextDelay(Action action)
{
    // 10000 steps across the range, high end excluded: between(1.0, 3.0) with a draw of 5000 gives
    // 2.0.
    auto between = [&](double low, double high)
    { return low + (high - low) * static_cast<double>(random() % 10000) / 10000.0; };
    switch (action)
    {
    case Action::editor:
        // An open editor stays open longer (3 to 12 s) than a closed one stays closed (0.5 to 4
        // s).
        return editor.isOpen() ? between(3.0, 12.0) : between(0.5, 4.0);
    case Action::gesture:
        return between(0.15, 0.8);
    case Action::restore:
        return between(0.8, 4.0);
    case Action::save:
        return between(1.0, 3.0);
    case Action::program:
        return between(2.0, 8.0);
    case Action::values:
        return between(0.1, 0.6);
    case Action::reconfigure:
        return between(6.0, 15.0);
    case Action::transport:
        return between(1.0, 6.0);
    case Action::roundTrip:
        return between(15.0, 30.0);
    case Action::report:
        // A report interval of 0 or less pushes the next report out of reach.
        return session.options.reportSeconds > 0.0 ? session.options.reportSeconds : 1e12;
    case Action::count:
        break;
    }
    return 1.0;
}

void CSoakConductor::timerCallback()
{
    const double now = CSoakJournal::seconds();
    // The gesture under way advances every tick, ahead of the due actions.
    if (editor.gestureInProgress())
        editor.stepGesture();
    answerDialogs(now);
    stepReconfiguration(now);
    // While a trip runs, only the trip advances; dialogs and re-preparation are still served
    // above.
    if (trip != Trip::none)
    {
        stepRoundTrip(now);
        return;
    }
    // Due actions run in enum order; one that begins a round trip ends the tick so nothing else
    // disturbs the quieting.
    for (int index = 0; index < static_cast<int>(Action::count); ++index)
    {
        if (now < due[index])
            continue;
        const auto action = static_cast<Action>(index);
        act(action);
        due[index] = now + nextDelay(action);
        if (trip != Trip::none)
            return;
    }
}

void CSoakConductor::act(Action action)
{
    CSoakBytes saved;
    switch (action)
    {
    case Action::editor:
        // The editor is not opened or closed in the middle of a gesture.
        if (editor.gestureInProgress())
            return;
        if (editor.isOpen())
            editor.close();
        else
            editor.open();
        return;
    case Action::gesture:
        editor.startGesture();
        return;
    case Action::restore:
        // One restore in ten sends host noise rather than a stored state.
        if (random() % 10 == 0)
            session.restoreHostNoise(random, CSoakActor::message);
        else
            session.restoreThroughHost(session.states.choose(random), CSoakActor::message);
        return;
    case Action::save:
        session.saveThroughHost(saved, CSoakActor::message);
        return;
    case Action::program:
        session.changeProgram(random, CSoakActor::message);
        return;
    case Action::values:
        // Sends 1 to 6 values at once.
        session.sendValues(random, 1 + static_cast<int>(random() % 6), true, CSoakActor::message);
        return;
    case Action::reconfigure:
        // Only asks for the park; the work happens in stepReconfiguration once the audio thread
        // has parked, and a second request while one is pending is ignored.
        if (!reconfiguring)
        {
            CSoakJournal::note(CSoakActor::message, "stopping audio to re-prepare the plug-in");
            reconfiguring = true;
            reconfigureAskedAt = CSoakJournal::seconds();
            audio.requestPark();
        }
        return;
    case Action::transport:
        CSoakJournal::note(CSoakActor::message, "changing the transport, tempo and time signature");
        audio.transport().change(random);
        ++session.figures.transportChanges;
        return;
    case Action::roundTrip:
        beginRoundTrip(CSoakJournal::seconds());
        return;
    case Action::report:
        std::cout << "qrv-soak: figures after " << juce::String(CSoakJournal::seconds(), 1) << " s\n"
                  << session.figures.describe(CSoakJournal::seconds()) << std::flush;
        return;
    case Action::count:
        return;
    }
}

void CSoakConductor::answerDialogs(double now)
{
    // Dialogs are looked for at most every 0.25 s.
    if (now < nextDialogLook || dialogs == nullptr)
        return;
    nextDialogLook = now + dialogLookSeconds;
    // Not with the button held: the release would go to the dialog.
    if (editor.gestureInProgress())
        return;
    const auto shown = dialogs->find(editor.hostWindow());
    if (shown.empty())
        return;
    CSoakJournal::note(CSoakActor::message, "dismissing a window the plug-in put up");
    // dialogsDismissed counts distinct windows, while dialogKeys counts every dismissal, repeats
    // included.
    if (dismissedWindows.insert(shown.front()).second)
        ++session.figures.dialogsDismissed;
    dialogs->dismiss(shown.front());
    ++session.figures.dialogKeys;
    // No gestures into the modal state a dialog leaves behind until it is gone.
    due[static_cast<int>(Action::gesture)] = juce::jmax(due[static_cast<int>(Action::gesture)], now + 0.5);
}

void CSoakConductor::stepReconfiguration(double now)
{
    if (!reconfiguring)
        return;
    // Waits across ticks for the audio thread; after 10 s it fails.
    if (!audio.isParked())
    {
        if (now - reconfigureAskedAt > parkLimitSeconds)
            CSoakJournal::fail("the audio thread did not stop within 10 s for a re-preparation");
        return;
    }
    // The plug-in is prepared before audio resumes, and the flag clears last, so quieting waits
    // for it.
    reconfigure();
    audio.resume();
    reconfiguring = false;
}

void CSoakConductor::reconfigure()
{
    auto& instance = session.instance;
    CSoakJournal::note(CSoakActor::message, "re-preparing the plug-in", "release, re-layout, prepare");
    // Resources are released before the layout changes, and prepareToPlay follows it.
    instance.releaseResources();

    auto layout = instance.getBusesLayout();
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
    {
        // Each output bus after the main one is drawn: 4 in 8 stereo, 2 disabled, 1 mono, 1 5.1.
        const int choice = static_cast<int>(random() % 8);
        layout.outputBuses.getReference(bus) = choice < 4   ? juce::AudioChannelSet::stereo()
                                               : choice < 6 ? juce::AudioChannelSet::disabled()
                                               : choice < 7 ? juce::AudioChannelSet::mono()
                                                            : juce::AudioChannelSet::create5point1();
    }
    // Now and then a main output the plug-in must refuse.
    if (random() % 20 == 0 && !layout.outputBuses.isEmpty())
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    // A refused layout is tried again with the main output set back to stereo.
    if (!instance.setBusesLayout(layout))
    {
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
        instance.setBusesLayout(layout);
    }

    const double rate = sampleRates[random() % (sizeof(sampleRates) / sizeof(sampleRates[0]))];
    // Always prepared for maxBlock, so any block size the audio thread draws fits.
    instance.prepareToPlay(rate, CSoakAudio::maxBlock);
    // Set while the audio thread is parked, so its next block takes the new rate and channel
    // count.
    audio.setFormat(rate, instance.getTotalNumOutputChannels());
    ++session.figures.reconfigurations;
}

void CSoakConductor::beginRoundTrip(double now)
{
    CSoakJournal::note(CSoakActor::message, "round trip: asking for quiet");
    // Other threads are asked to go idle and audio drops its MIDI, so only the restore can change
    // the state.
    session.quiet.request(true);
    audio.setQuiet(true);
    trip = Trip::quieting;
    phaseStartedAt = now;
}

bool CSoakConductor::settled(double now, CSoakBytes& state)
{
    // Saves at most every 0.25 s; between them it reports not settled.
    if (now - lastSaveAt < saveEverySeconds)
        return false;
    lastSaveAt = now;
    CSoakBytes save;
    if (!session.saveThroughHost(save, CSoakActor::message))
        CSoakJournal::fail("round trip: the hosting could not read the state the plug-in saved");
    // Any change restarts the agreement clock; changes for 60 s after the phase began fail the
    // run.
    if (save != lastSave)
    {
        if (now - phaseStartedAt > settleLimitSeconds)
            CSoakJournal::fail(
                "round trip: the plug-in's state kept changing for " +
                std::to_string(static_cast<int>(settleLimitSeconds)) +
                " s with no host input; last change: " + CSoakDescribeDifference(lastSave, save));
        lastSave = std::move(save);
        sameSince = now;
        return false;
    }
    // Settled needs both 1 s of identical saves and 2 s since the phase began: from a start at 100
    // s with a first save at 100.25 s, the earliest success is 102 s.
    if (now - sameSince < agreeSeconds || now - phaseStartedAt < settleSeconds)
        return false;
    state = lastSave;
    return true;
}

void CSoakConductor::stepRoundTrip(double now)
{
    switch (trip)
    {
    case Trip::none:
        return;
    case Trip::quieting:
        // Quiet also waits for a pending re-preparation and any gesture under way.
        if (!session.quiet.allIdle() || reconfiguring || editor.gestureInProgress())
        {
            if (now - phaseStartedAt > quietLimitSeconds)
                CSoakJournal::fail("round trip: the other threads did not stop within 30 s");
            return;
        }
        trip = Trip::settling;
        phaseStartedAt = now;
        // Cleared so that the first save of the phase counts as a change.
        lastSave.clear();
        return;
    case Trip::settling:
        if (!settled(now, savedState))
            return;
        // A saved state holding NaN or infinity fails before it is restored.
        if (auto bad = CSoakFindNonFinite(savedState); !bad.empty())
            CSoakJournal::fail("the plug-in saved a setting no host value may leave: " + bad);
        {
            // The settled bytes are restored as the component state alone.
            CSoakChosenState chosen;
            chosen.description = "round trip";
            chosen.component = savedState;
            session.restoreThroughHost(chosen, CSoakActor::message);
        }
        trip = Trip::loading;
        phaseStartedAt = now;
        lastSave.clear();
        return;
    case Trip::loading:
    {
        CSoakBytes restored;
        if (!settled(now, restored))
            return;
        // Any difference between the saved and the restored-then-saved state fails the run, with
        // the restore's time.
        if (auto difference = CSoakDescribeDifference(savedState, restored); !difference.empty())
            CSoakJournal::fail("a valid state did not round-trip (saved, restored at " +
                               juce::String(phaseStartedAt, 2).toStdString() +
                               " s, saved again): " + difference);
        ++session.figures.roundTrips;
        CSoakJournal::note(CSoakActor::message, "round trip: the state came back as it was saved");
        endRoundTrip();
        return;
    }
    }
}

void CSoakConductor::endRoundTrip()
{
    session.quiet.request(false);
    audio.setQuiet(false);
    trip = Trip::none;
    // The next trip is scheduled from its end, not from its start.
    due[static_cast<int>(Action::roundTrip)] = CSoakJournal::seconds() + nextDelay(Action::roundTrip);
}
