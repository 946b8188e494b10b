/*
 * Sets the sound settings of a new instrument: interpolation, gain and pan, the LFO, velocity
 * scaling, output clipping and every effect amount.
 */
#include "MInstrumentParams.h"

void WUDApplyDefaultSettings(MInstrumentParams& params)
{
    params.interpolation = WUDInterpolationHigh;
    params.velocityCurve = WUDVelocityCurveNormal;
    // 0 dB and a pan of 0 leave the level unchanged and centred.
    params.gain = 0.0f;
    params.pan = 0.0f;
    params.lfoShape = WUDLfoShapeTriangle;
    params.lfoTarget = WUDLfoTargetPitch;
    params.lfoDepthSource = WUDLfoDepthSourceModWheel;
    params.lfoRate = 3.0f;
    // Depth 0 means no pitch swing until depth is raised.
    params.lfoDepth = 0.0f;
    params.velocityRangeDb = -48;
    params.velocityOffsetDb = 0;
    params.clipOutput = 1;
    params.distortionDrive = 1.0f;
    params.distortionGain = 0.7f;
    params.distortionMix = 0.5f;
    params.delayTime = 0.25f;
    params.delayFeedback = 0.01f;
    params.delayMix = 0.5f;
    params.chorusFrequency = 0.5f;
    params.chorusMod = 0.5f;
    params.chorusMix = 0.5f;
    params.reverbSize = 0.6f;
    params.reverbDamping = 1.0f;
    params.reverbWidth = 0.7f;
    params.reverbMix = 0.5f;
}
