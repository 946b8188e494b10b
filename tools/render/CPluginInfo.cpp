/*
 * Builds a var tree, ready for JSON, that describes a loaded plug-in: its description's facts, its
 * MIDI, buses, latency and tail, its programs, and each parameter with its texts and group path.
 * The parameter tree is walked once into a map first, so that each parameter's path is a lookup
 * rather than a search.
 */
#include "CPluginInfo.h"

namespace
{
juce::var describeBuses(juce::AudioProcessor& processor, bool isInput)
{
    juce::Array<juce::var> buses;
    for (int i = 0; i < processor.getBusCount(isInput); ++i)
    {
        auto* bus = processor.getBus(isInput, i);
        // DynamicObject is reference-counted; the var wrapping it below holds it from then on.
        auto* object = new juce::DynamicObject();
        object->setProperty("name", bus->getName());
        object->setProperty("channels", bus->getDefaultLayout().size());
        object->setProperty("activeByDefault", bus->isEnabledByDefault());
        buses.add(juce::var(object));
    }
    return buses;
}

// Group names from the root down to each parameter, as the host's tree gives them.
void collectGroupPaths(const juce::AudioProcessorParameterGroup& group, juce::StringArray path,
                       std::map<const juce::AudioProcessorParameter*, juce::StringArray>& into)
{
    // Parameters at the root get an empty path, and each nesting adds the child group's name. For
    // example, a parameter in "Filter" under "Voice" gets ["Voice", "Filter"].
    for (const auto* node : group)
    {
        if (const auto* parameter = node->getParameter())
            into[parameter] = path;
        else if (const auto* child = node->getGroup())
        {
            // The copy keeps this level's path unchanged for the siblings that follow.
            auto childPath = path;
            childPath.add(child->getName());
            collectGroupPaths(*child, childPath, into);
        }
    }
}

juce::var describeParameters(juce::AudioPluginInstance& instance)
{
    std::map<const juce::AudioProcessorParameter*, juce::StringArray> groups;
    collectGroupPaths(instance.getParameterTree(), {}, groups);

    juce::Array<juce::var> parameters;
    for (auto* parameter : instance.getParameters())
    {
        auto* object = new juce::DynamicObject();
        object->setProperty("index", parameter->getParameterIndex());
        // Only hosted parameters carry an ID; others are written without an "id" key.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            object->setProperty("id", hosted->getParameterID());
        object->setProperty("name", parameter->getName(1024));
        object->setProperty("label", parameter->getLabel());
        object->setProperty("steps", parameter->getNumSteps());
        // min, max and default are the parameter's own texts at normalised 0, 1 and its default,
        // not numbers; defaultNormalised gives the number.
        object->setProperty("min", parameter->getText(0.0f, 1024));
        object->setProperty("max", parameter->getText(1.0f, 1024));
        object->setProperty("default", parameter->getText(parameter->getDefaultValue(), 1024));
        object->setProperty("defaultNormalised", parameter->getDefaultValue());
        object->setProperty("automatable", parameter->isAutomatable());
        juce::Array<juce::var> path;
        // operator[] inserts an empty path for a parameter that the tree walk did not reach, so
        // such a parameter gets an empty group list.
        for (const auto& name : groups[parameter])
            path.add(name);
        object->setProperty("group", path);
        parameters.add(juce::var(object));
    }
    return parameters;
}
} // namespace

juce::var CDescribePlugin(const CLoadedPlugin& plugin)
{
    auto& instance = *plugin.instance;
    auto* root = new juce::DynamicObject();
    root->setProperty("name", plugin.description.name);
    root->setProperty("vendor", plugin.description.manufacturerName);
    root->setProperty("version", plugin.description.version);
    root->setProperty("category", plugin.description.category);
    root->setProperty("isInstrument", plugin.description.isInstrument);
    root->setProperty("acceptsMidi", instance.acceptsMidi());
    root->setProperty("producesMidi", instance.producesMidi());
    root->setProperty("outputs", describeBuses(instance, false));
    root->setProperty("inputs", describeBuses(instance, true));
    root->setProperty("latency", instance.getLatencySamples());
    root->setProperty("tail", instance.getTailLengthSeconds());

    juce::Array<juce::var> programs;
    // Names are listed for indexes 0 to count minus 1, so "names" has "count" entries.
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        programs.add(instance.getProgramName(i));
    auto* programObject = new juce::DynamicObject();
    programObject->setProperty("count", instance.getNumPrograms());
    programObject->setProperty("names", programs);
    root->setProperty("programs", juce::var(programObject));
    root->setProperty("parameters", describeParameters(instance));
    return juce::var(root);
}
