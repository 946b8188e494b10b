#include "MEffectsRack.h"

void MEffectsRack::setSampleRate(double rate)
{
    sampleRate = rate;
}

void MEffectsRack::setTempo(float newBpm, int denominator)
{
    bpm = newBpm;
    beatUnit = denominator;
}

void MEffectsRack::applySettings(const MInstrumentParams& params)
{
    driveOn = params.distortionEnable != 0;
    cabinetOn = params.cabinetEnable != 0;
    delayOn = params.delayEnable != 0;
    chorusOn = params.chorusEnable != 0;
    reverbOn = params.reverbEnable != 0;
}

void MEffectsRack::processSample(float& /*left*/, float& /*right*/) {}

void MEffectsRack::reset() {}
