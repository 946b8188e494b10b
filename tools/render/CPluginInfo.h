// The --info report: a hosted plug-in described as JSON.
#pragma once

#include "CPluginLoader.h"

juce::var CDescribePlugin(const CLoadedPlugin& plugin);
