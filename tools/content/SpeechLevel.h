#pragma once

#include <vector>

// The treatment every spoken prompt of the game gets, for a spoken name made
// from a speech engine's output: sub-audible rumble removed, the silence and
// breath noise at either end trimmed, short fades so that it starts and
// stops without a click, brought to the prompts' loudness as the ear hears
// it (K-weighted, gated; ITU-R BS.1770) under a look-ahead peak limiter, and
// a short pad of silence at either end.
namespace speech_level {

// Loudness of every prompt, LUFS.
constexpr double speechLufs = -16.0;
// Sample peak the limiter holds, dB below full scale.
constexpr double ceilingDb = -1.5;
constexpr double highPassHz = 70.0;
// What is this far under the loudest 20 ms at either end is silence or breath.
constexpr double trimDb = -36.0;
constexpr double leadSeconds = 0.015;
constexpr double tailSeconds = 0.04;
constexpr double fadeSeconds = 0.003;

// Integrated loudness in LUFS of mono samples (full scale +-1); a sound
// shorter than one 400 ms gating block is measured as one block of its own
// length. Minus infinity for silence.
double integratedLoudness(const std::vector<double>& samples, double rate);

// The whole treatment; the result is ready to be written as it is.
std::vector<double> prepare(std::vector<double> samples, double rate);

} // namespace speech_level
