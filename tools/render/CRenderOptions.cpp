/*
 * Turns the command line into CRenderOptions, checks the result, and supplies the usage text that
 * describes every option. parse walks the arguments once. Flags set booleans, the single argument
 * without "--" is the bundle, and every other option takes the next argument as its value, filling
 * fields, lists and parameter maps. Range checks run only after the whole line is read, so an
 * option's position never affects them, and --info skips all checks but the bundle's. Errors come
 * back as text; an empty string means the options can be used.
 */
#include "CRenderOptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The options listed here are the ones parse accepts, with their defaults and the order in which
// the render applies them.
juce::String CRenderOptions::usage()
{
    return "usage:\n"
           "  qrv-render --info BUNDLE\n"
           "      prints the plug-in's identity, buses, programs and parameters as JSON\n"
           "  qrv-render BUNDLE --out FILE.wav [options]\n"
           "  qrv-render BUNDLE --editor-png FILE.png [options]\n"
           "  qrv-render BUNDLE --steps LIST [options]\n"
           "      --rate HZ            sample rate (48000)\n"
           "      --block N            block size (512)\n"
           "      --seconds S          length of the render (1)\n"
           "      --midi FILE.mid      play a standard MIDI file\n"
           "      --note K:V:START:LEN play key K at velocity V from START for LEN seconds (repeatable)\n"
           "      --channel N          MIDI channel of --note (1)\n"
           "      --program N          select program N before rendering\n"
           "      --state-in FILE      restore the plug-in's state from FILE\n"
           "      --state-out FILE     save the plug-in's state to FILE after rendering\n"
           "      --param ID=V         set a parameter (id or name) to normalised value V (repeatable)\n"
           "      --param-text ID=T    set a parameter from text in its own units, e.g. Gain=-60 "
           "(repeatable)\n"
           "      --param-raw ID=V     send a parameter the value V unchecked, as a faulty host may: out\n"
           "                           of 0..1, nan, inf or -inf (repeatable; after --param and "
           "--param-text);\n"
           "                           prints the text the plug-in gives for V and for the value before\n"
           "      --pairs 1,2          write only these output pairs (all 16 by default); a pair is its\n"
           "                           bus's first two channels, silence where the bus has none\n"
           "      --params-before-preroll\n"
           "                           set the parameters before the pre-roll, as a host restoring a\n"
           "                           project does while the plug-in still loads\n"
           "      --bus N=LAYOUT       give output bus N (from 1) the layout mono, stereo, 5.1 or disabled\n"
           "                           (repeatable)\n"
           "      --bus-change-at S    apply the --bus layouts S seconds into the render, releasing and\n"
           "                           preparing the plug-in around it as a host does (0: before it)\n"
           "      --preroll S          before rendering, run the message loop until the plug-in says no\n"
           "                           load is pending (it is asked; at most S seconds), then S seconds of\n"
           "                           silent blocks: the same render on every run; a load still pending\n"
           "                           after S seconds ends the run with an error\n"
           "      --editor-png FILE    after the pre-roll, open the plug-in's editor in a window, let it\n"
           "                           settle and write what the display shows of it to FILE (needs an\n"
           "                           X display: xvfb-run -s '-screen 0 1280x1024x24' where there is none,\n"
           "                           also for the Windows build under wine)\n"
           "      --editor-click X,Y   with --editor-png: click the editor at (X, Y) by real pointer input\n"
           "      --editor-drag X,Y,DX,DY  with --editor-png: press at (X, Y), drag by (DX, DY), release\n"
           "                           (both repeatable, in order; after the parameters, before the "
           "snapshot)\n"
           "      --steps LIST         after the pre-roll, act as a host does, step by step (comma-\n"
           "                           separated): program:N asks for program N, wait:S keeps processing\n"
           "                           and running the message loop for S seconds, editor:create makes\n"
           "                           the editor without showing it (as a host asks its size before it\n"
           "                           builds a window), editor:open and editor:close show the editor in\n"
           "                           a window and close it, and\n"
           "                           snapshot:FILE writes what the display shows of the open editor to\n"
           "                           FILE (PNG), loaded:S keeps processing until the plug-in says that\n"
           "                           its loads have ended (an error when one is still pending after S\n"
           "                           seconds), instance:N makes the steps that follow act on instance N\n"
           "                           (from 1; see --instances), and frame:without-run-loop attaches\n"
           "                           the views of the editors made after it to a frame that offers no\n"
           "                           run loop, as some Linux hosts do (frame:hosting, where they start,\n"
           "                           to the framework's hosting's, which offers its one run loop to\n"
           "                           every view); then prints the program the plug-in reports as\n"
           "                           current (\"program: N\"; of instance K after the first, \"program\n"
           "                           of instance K: N\")\n"
           "      --instances N        make N instances of the plug-in in this process (1 to 8; 1): each\n"
           "                           is pre-rolled and processed, but only the first renders, and the\n"
           "                           others take only the steps that choose them\n"
           "  State, program, pre-roll and parameters are applied in that order, before the render.\n"
           "  The last line printed gives the peak and RMS level of each written pair; with --bus, the\n"
           "  line before it gives those of each bus over all its channels, from the layout change on.\n"
           "  Before them (last without --out), what the plug-in told the host over the whole run that\n"
           "  hosts take for a change of the project: \"state marked changed: N\" (its state marked\n"
           "  changed outside the parameters), \"parameters edited by the plug-in: N\" and \"program\n"
           "  edited by the plug-in: N\" (values it set itself, within gestures of its own).\n";
}

namespace
{
// Enough for what hosts do with several at once; each loads an instrument of its own.
constexpr int maxInstances = 8;

bool splitAssignment(const juce::String& text, juce::StringPairArray& into)
{
    const int equals = text.indexOfChar('=');
    if (equals <= 0)
        return false;
    into.set(text.substring(0, equals), text.substring(equals + 1));
    return true;
}

// As a repeated --param: the last value of a key wins, in the place the key first had.
void setRawParameter(juce::Array<CRawParameter>& into, const CRawParameter& raw)
{
    // Keys compare without regard to case, so --param-raw gain=1 followed by Gain=2 leaves one
    // entry, keyed gain, with value 2.
    for (auto& existing : into)
        if (existing.key.equalsIgnoreCase(raw.key))
        {
            existing.value = raw.value;
            return;
        }
    into.add(raw);
}

// A --param-raw value: a number within a float's range, or nan, inf or -inf.
bool parseRawValue(const juce::String& text, float& value)
{
    // strtod reads "nan", "inf" and "-inf" as the C library spells them; the host passes floats.
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod must consume the whole trimmed text. "0.5x" stops at 'x' and is refused, and empty
    // text is refused even though end points at its terminator.
    const double parsed = std::strtod(start, &end);
    if (trimmed.isEmpty() || *end != 0)
        return false;
    // A finite number beyond a float's range, such as 1e39, is refused rather than turned into
    // infinity by the cast. nan and the infinities themselves pass.
    if (std::isfinite(parsed) && std::abs(parsed) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(parsed);
    return true;
}
} // namespace

juce::String CRenderOptions::parse(const juce::StringArray& arguments)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // next advances the shared index i, so an option's value is never read again as an option
        // of its own.
        auto next = [&](juce::String& value)
        {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        // value is filled only for options that reach next. Flags and the bundle branch never
        // consume the argument that follows them.
        juce::String value;
        if (argument == "--info")
            info = true;
        else if (argument == "--params-before-preroll")
            paramsBeforePreroll = true;
        else if (!argument.startsWith("--"))
        {
            // Any argument not starting with "--" counts as the bundle, and only one is allowed.
            if (bundle.isNotEmpty())
                return "more than one bundle given: " + argument;
            bundle = argument;
        }
        else if (!next(value))
            return "missing value after " + argument;
        else if (argument == "--out")
            output = value;
        else if (argument == "--editor-png")
            editorPng = value;
        else if (argument == "--editor-click" || argument == "--editor-drag")
        {
            CEditorGesture gesture;
            const bool drag = argument == "--editor-drag";
            // Gestures keep the order in which they were given, mixing clicks and drags.
            if (!CEditorGesture::parse(value, drag, gesture))
                return drag ? "a drag is X,Y,DX,DY, not " + value : "a click is X,Y, not " + value;
            editorGestures.add(gesture);
        }
        else if (argument == "--rate")
            sampleRate = value.getDoubleValue();
        else if (argument == "--block")
            blockSize = value.getIntValue();
        else if (argument == "--seconds")
            seconds = value.getDoubleValue();
        else if (argument == "--preroll")
            preroll = value.getDoubleValue();
        else if (argument == "--midi")
            midiFile = value;
        else if (argument == "--channel")
            channel = value.getIntValue();
        else if (argument == "--program")
            program = value.getIntValue();
        else if (argument == "--state-in")
            stateIn = value;
        else if (argument == "--state-out")
            stateOut = value;
        else if (argument == "--note")
        {
            // A note needs exactly four colon-separated fields, as in 60:100:0.25:0.5. Each field
            // converts leniently, so a non-number becomes 0 and then meets the note checks after
            // the loop, which refuse a velocity of 0.
            juce::StringArray fields;
            fields.addTokens(value, ":", "");
            if (fields.size() != 4)
                return "a note is KEY:VELOCITY:START:LENGTH, not " + value;
            notes.add({fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getDoubleValue(),
                       fields[3].getDoubleValue()});
        }
        else if (argument == "--param")
        {
            // Values are kept as text here and clamped to 0..1 only when they are applied.
            if (!splitAssignment(value, normalisedParams))
                return "a parameter is ID=VALUE, not " + value;
        }
        else if (argument == "--param-text")
        {
            if (!splitAssignment(value, textParams))
                return "a parameter is ID=TEXT, not " + value;
        }
        else if (argument == "--param-raw")
        {
            // The key is everything before the first '='. A missing '=' or an empty key is refused
            // before the value after it is parsed.
            CRawParameter raw{value.upToFirstOccurrenceOf("=", false, false)};
            if (value.indexOfChar('=') <= 0 ||
                !parseRawValue(value.fromFirstOccurrenceOf("=", false, false), raw.value))
                return "a raw parameter is ID=VALUE, VALUE a float, nan, inf or -inf, not " + value;
            setRawParameter(rawParams, raw);
        }
        else if (argument == "--bus")
        {
            // The layout must be one of the four names that channelSetNamed maps, and the bus
            // number must be at least 1. --bus 2=5.1 gives bus 2 the 5.1 layout.
            const int equals = value.indexOfChar('=');
            const int bus = value.substring(0, equals).getIntValue();
            const juce::String layout = value.substring(equals + 1);
            if (equals <= 0 || bus < 1 ||
                !juce::StringArray{"mono", "stereo", "5.1", "disabled"}.contains(layout))
                return "a bus layout is N=mono, stereo, 5.1 or disabled, not " + value;
            busLayouts.add({bus, layout});
        }
        else if (argument == "--steps")
        {
            // The list is parsed into steps by CHostStep::parse, and its error text is passed on
            // unchanged.
            if (auto error = CHostStep::parse(value, steps); error.isNotEmpty())
                return error;
        }
        else if (argument == "--instances")
        {
            // Only digits are accepted, so a sign or 2.5 is refused here. "0" passes this test and
            // is refused by the range check after the loop.
            if (!value.containsOnly("0123456789") || value.isEmpty())
                return "instances are a number from 1 to " + juce::String(maxInstances) + ", not " + value;
            instances = value.getIntValue();
        }
        else if (argument == "--bus-change-at")
            busChangeAt = value.getDoubleValue();
        else if (argument == "--pairs")
        {
            // Repeats are kept, so --pairs 1,1 writes pair 1 twice as four channels. The upper
            // bound is checked against the plug-in's buses when rendering.
            juce::StringArray fields;
            fields.addTokens(value, ",", "");
            for (const auto& field : fields)
            {
                const int pair = field.getIntValue();
                if (pair < 1)
                    return "output pairs count from 1: " + value;
                pairs.add(pair);
            }
        }
        else
            return "unknown option " + argument;
    }

    // The checks run in this order, and the first one that fails is the error reported.
    if (bundle.isEmpty())
        return "no bundle given";
    if (info)
        return {};
    // Gestures need the editor that --editor-png opens. Without --out, --editor-png or --steps,
    // the run has nothing to produce.
    if (!editorGestures.isEmpty() && editorPng.isEmpty())
        return "pointer input needs the open editor of --editor-png";
    if (output.isEmpty() && editorPng.isEmpty() && steps.isEmpty())
        return "no output file given (--out or --editor-png) and no --steps";
    // The ranges are written as negated comparisons so that a NaN value fails them too, since
    // every comparison with NaN is false.
    if (!(sampleRate >= 8000.0 && sampleRate <= 384000.0))
        return "sample rate out of range";
    if (blockSize < 1 || blockSize > 65536)
        return "block size out of range";
    // busChangeAt may equal seconds. Then no block starts at or after it (1 s at 48000 Hz: the
    // last 512-sample block starts at 47616), so the layout is never changed.
    if (!(seconds > 0.0 && seconds <= 3600.0) || !(preroll >= 0.0 && preroll <= 600.0) ||
        !(busChangeAt >= 0.0 && busChangeAt <= seconds))
        return "length out of range";
    if (instances < 1 || instances > maxInstances)
        return "instances are a number from 1 to " + juce::String(maxInstances);
    if (channel < 1 || channel > 16)
        return "MIDI channel out of range";
    // Keys must be 0 to 127, velocities 1 to 127, starts at least 0 and lengths above 0.
    for (const auto& note : notes)
        if (note.key < 0 || note.key > 127 || note.velocity < 1 || note.velocity > 127 || note.start < 0.0 ||
            note.length <= 0.0)
            return "note out of range";
    return {};
}
