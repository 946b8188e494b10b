// The binding of layout widgets to the engine by control id (property "2") and group mask
// (property "9"), in both directions. Edits write the settings records and ask the engine to
// recompute; edits of fields that host parameters also write are echoed to the host. Refreshes
// read the engine and set widgets without notification, so they never write the engine and never
// reach the host. Message thread only; nothing here touches the instrument while a load or
// restore is pending.
#pragma once

#include "CGroupMask.h"
#include "CParameterEcho.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

class CQRV;
class MGroup;
class MInstrument;
struct MInstrumentParams;

class CControlBinding
{
public:
    // The id of a widget that names none (no table holds a negative id).
    static constexpr int noControl = -1;

    explicit CControlBinding(CQRV& processor);

    // The widget's control id: an integer property, or a text property that is exactly the
    // decimal form of one; noControl otherwise.
    static int controlIdOf(const juce::Component& widget);

    // True while a load or restore may rebuild the instrument's groups.
    bool isEngineBusy() const;

    // The groups a group value of a widget with this mask applies to: those the mask names, in
    // group order, or else the selected group. Never holds a null entry.
    juce::Array<MGroup*> getTargetGroups(const CGroupMask& mask) const;
    MGroup* getTargetGroup(const CGroupMask& mask) const;

    // Knobs and faders: writes the value of the id from a position and runs its recomputation;
    // controller ids queue a controller message instead. Non-finite positions are dropped.
    void setControlValue(const juce::Array<MGroup*>& groups, int id, double position);
    // The position that shows the engine value of the id; 0 when there is none.
    double getControlValue(const MGroup* group, int id) const;
    // The position a double-click restores, or -1 when the id has none.
    static double getDefaultControlValue(int id);

    // Combo boxes: the stored index of a choice (-1 when the id names none or has no group).
    void setChoice(const juce::Array<MGroup*>& groups, int id, int index);
    int getChoice(const MGroup* group, int id) const;
    static bool isChoiceId(int id);

    // Buttons: the toggle state that shows the engine, or nothing to leave the button alone.
    std::optional<bool> getSwitchState(const MGroup* group, int id) const;
    // The instrument's field of an effect switch id (200 to 204), or null for any other id.
    static std::int32_t* effectSwitchField(MInstrumentParams& params, int id);

    // What the editor's listeners and refreshes call for each widget.
    void positionChanged(juce::Component& knobOrFader, double position);
    void choiceChanged(juce::ComboBox& box);
    void refreshKnob(juce::Slider& knob) const;
    // The position a fader shows, or nothing while the engine is busy or its value is no number.
    std::optional<float> getFaderPosition(juce::Component& fader) const;
    void refreshComboBox(juce::ComboBox& box) const;
    void refreshButton(juce::Button& button) const;
    void refreshInstrumentLabel(juce::Label& label) const;
    // May select the first group when none is selected, so that the label has a group to name.
    void refreshGroupLabel(juce::Label& label);

private:
    bool setInstrumentValue(int id, double position);
    bool setEffectValue(int id, double position);
    bool setGroupValue(const juce::Array<MGroup*>& groups, int id, double position);
    bool sendController(int id, double position);
    MInstrument& instrument() const;

    CQRV& processor;
    CParameterEcho echo;
};
