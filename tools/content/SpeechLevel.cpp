/*
 * Implements the treatment declared in speech_level. prepare high-passes the samples, trims the
 * quiet ends by a 20 ms power envelope and fades both ends. It then repeatedly sets the gain from
 * integratedLoudness and runs the limiter, until the level is within 0.05 LU of the target, and
 * finally pads with silence. integratedLoudness runs the two K-weighting biquads and takes 400 ms
 * block powers every 100 ms from a prefix sum of squares. It then applies a gate at -70 LUFS and a
 * second one 10 LU below the mean of what passed. The helpers in the anonymous namespace are used
 * only within this file.
 */
#include "tools/content/SpeechLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace speech_level {
namespace {

// Coefficients normalised so that a0 is 1. a1 and a2 are subtracted in apply, so they are the
// denominator terms as they appear in the transfer function.
struct Biquad {
    double b0, b1, b2, a1, a2;

    // Direct form II transposed, in place.
    void apply(std::vector<double>& x) const
    {
        // The state starts at zero on each call, so each vector is filtered as if silence came
        // before it.
        double z1 = 0.0;
        double z2 = 0.0;
        for (double& v : x) {
            const double out = b0 * v + z1;
            z1 = b1 * v - a1 * out + z2;
            z2 = b2 * v - a2 * out;
            v = out;
        }
    }
};

// Second-order Butterworth high-pass by the bilinear transform.
Biquad highPass(double hertz, double rate)
{
    // k is the prewarped cutoff tan(pi f / fs): at 70 Hz and 48000 Hz it is about 0.00458. The
    // sqrt2 terms give the Butterworth damping.
    const double k = std::tan(std::numbers::pi * hertz / rate);
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - std::numbers::sqrt2 * k + k * k) * norm};
}

// The two K-weighting stages for any rate, from their analogue prototypes
// (a +4 dB shelf near 1.7 kHz and a high-pass near 38 Hz); at 48 kHz they
// are the published coefficients.
std::vector<Biquad> kWeighting(double rate)
{
    constexpr double shelfHz = 1681.974450955533;
    constexpr double shelfDb = 3.999843853973347;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double passHz = 38.13547087602444;
    constexpr double passQ = 0.5003270373238773;
    double k = std::tan(std::numbers::pi * shelfHz / rate);
    const double vh = std::pow(10.0, shelfDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelfQ + k * k;
    const Biquad shelf{(vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0};
    k = std::tan(std::numbers::pi * passHz / rate);
    a0 = 1.0 + k / passQ + k * k;
    const Biquad pass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / passQ + k * k) / a0};
    return {shelf, pass};
}

double lufs(double power)
{
    // The BS.1770 offset on 10 log10 of the weighted mean square: a power of 1 reads -0.691 LUFS.
    return -0.691 + 10.0 * std::log10(power);
}

// Mean over a window centred on each sample, the edges held.
std::vector<double> movingAverage(const std::vector<double>& x, size_t window)
{
    const size_t n = x.size();
    // Prefix sums make each mean a single subtraction: sums[i] is the total of the first i
    // samples.
    std::vector<double> sums(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        sums[i + 1] = sums[i] + x[i];
    }
    std::vector<double> out(n);
    // before is half the window, so a window of 5 at sample 10 averages samples 8 to 12. At the
    // start the window slides to begin at 0 and keeps its length. At the end it is cut at n, and
    // the divisor shrinks with it.
    const size_t before = window / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= before ? i - before : 0;
        const size_t to = std::min(n, from + window);
        out[i] = (sums[to] - sums[from]) / double(to - from);
    }
    return out;
}

// Minimum over samples i-reach to i+reach, clipped at both ends. Each output scans its whole
// window, so the cost is about length times 2*reach.
std::vector<double> movingMinimum(const std::vector<double>& x, size_t reach)
{
    std::vector<double> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t from = i >= reach ? i - reach : 0;
        const size_t to = std::min(x.size(), i + reach + 1);
        out[i] = *std::min_element(x.begin() + long(from), x.begin() + long(to));
    }
    return out;
}

std::vector<double> trim(const std::vector<double>& x, double rate)
{
    std::vector<double> power(x.size());
    std::transform(x.begin(), x.end(), power.begin(), [](double v) { return v * v; });
    // The envelope window is 20 ms of samples and at least 1: 882 at 44100 Hz.
    std::vector<double> envelope = movingAverage(power, std::max<size_t>(1, size_t(0.02 * rate)));
    const double loudest = envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
    // Powers: the envelope is compared squared.
    const double threshold = loudest * std::pow(10.0, trimDb / 10.0);
    size_t first = x.size();
    size_t last = 0;
    for (size_t i = 0; i < envelope.size(); ++i) {
        if (envelope[i] > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    // Nothing rises above the threshold (empty or all-zero input), so the samples are returned
    // untouched.
    if (first >= x.size()) {
        return x;
    }
    // Keeps 20 ms before the first loud point and 30 ms after the last, clipped to the signal;
    // last is used as an exclusive end.
    const size_t before = size_t(0.02 * rate);
    const size_t after = size_t(0.03 * rate);
    first = first > before ? first - before : 0;
    last = std::min(x.size(), last + after);
    return std::vector<double>(x.begin() + long(first), x.begin() + long(last));
}

void fade(std::vector<double>& x, double rate)
{
    // The fade is 3 ms of samples but at most half the sound, so the two ramps never overlap; at
    // 22050 Hz n is 66.
    const size_t n = std::min(x.size() / 2, size_t(fadeSeconds * rate));
    for (size_t i = 0; i < n; ++i) {
        // A raised cosine from 0 at i=0 toward 1; the same factor scales the mirrored sample at
        // the end.
        const double ramp = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(n));
        x[i] *= ramp;
        x[x.size() - 1 - i] *= ramp;
    }
}

// Look-ahead limiter: the gain each sample needs, its minimum over +-3 ms,
// then averaged over 3 ms: no peak passes the ceiling and the gain moves
// smoothly (no clicks of distortion).
void limit(std::vector<double>& x, double rate)
{
    // -1.5 dB is an amplitude of about 0.841.
    const double ceiling = std::pow(10.0, ceilingDb / 20.0);
    double peak = 0.0;
    for (double v : x) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak <= ceiling) {
        return;
    }
    std::vector<double> need(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // The gain that brings this sample down to the ceiling, capped at 1. The 1e-12 floor keeps
        // silent samples from dividing by zero.
        need[i] = std::min(1.0, ceiling / std::max(std::fabs(x[i]), 1e-12));
    }
    const size_t window = std::max<size_t>(1, size_t(0.003 * rate));
    // Each averaged gain is a mean of minimums that each lie within one window of the centre
    // sample. Every one of them already includes the centre's need, so the smoothed gain at a peak
    // never exceeds what that peak needs.
    const std::vector<double> gain = movingAverage(movingMinimum(need, window), window);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] *= gain[i];
    }
}

} // namespace

double integratedLoudness(const std::vector<double>& samples, double rate)
{
    // Filtered on a copy, so the caller's samples stay as given.
    std::vector<double> x = samples;
    for (const Biquad& stage : kWeighting(rate)) {
        stage.apply(x);
    }
    std::vector<double> sums(x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        sums[i + 1] = sums[i] + x[i] * x[i];
    }
    // At 48000 Hz a block is 19200 samples and the step is 4800, so neighbouring blocks overlap by
    // three quarters.
    const size_t block = size_t(std::lround(0.4 * rate));
    const size_t step = size_t(std::lround(0.1 * rate));
    std::vector<double> powers;
    // A sound shorter than one block gives a single power over its whole length; an empty one
    // gives 0, which every gate drops.
    if (x.size() < block) {
        powers.push_back(x.empty() ? 0.0 : sums.back() / double(x.size()));
    } else {
        for (size_t at = 0; at + block <= x.size(); at += step) {
            powers.push_back((sums[at + block] - sums[at]) / double(block));
        }
    }
    auto gatedMean = [&](double gateLufs) {
        double sum = 0.0;
        int kept = 0;
        for (double p : powers) {
            // p > 0 keeps log10 away from zero; blocks at or below the gate are left out of the
            // mean.
            if (p > 0.0 && lufs(p) > gateLufs) {
                sum += p;
                ++kept;
            }
        }
        return kept > 0 ? sum / kept : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    // No block rose above -70 LUFS, so the sound counts as silence.
    if (ungated <= 0.0) {
        return -std::numeric_limits<double>::infinity();
    }
    // Relative gate: an ungated mean of -20 LUFS sets the gate at -30 LUFS, and the result is the
    // mean power of the blocks above it.
    return lufs(gatedMean(lufs(ungated) - 10.0));
}

std::vector<double> prepare(std::vector<double> x, double rate)
{
    // Rumble goes before the trim, so low-frequency noise does not hold the trim's envelope above
    // its threshold.
    highPass(highPassHz, rate).apply(x);
    x = trim(x, rate);
    fade(x, rate);
    // Gain to the target, then the limiter, again until the level holds:
    // limiting a word with a sharp burst takes a little away.
    for (int round = 0; round < 8; ++round) {
        const double loudness = integratedLoudness(x, rate);
        if (!std::isfinite(loudness)) {
            // Silent after trimming: no gain is applied, and only the padding is added.
            break;
        }
        const double error = speechLufs - loudness;
        if (std::fabs(error) < 0.05) {
            // Within 0.05 LU the loop stops. After 8 rounds it stops anyway, at whatever level the
            // last limiting left.
            break;
        }
        // From dB to an amplitude factor: an error of +6 dB multiplies every sample by about 2.
        const double gain = std::pow(10.0, error / 20.0);
        for (double& v : x) {
            v *= gain;
        }
        limit(x, rate);
    }
    // 15 ms of zeros before and 40 ms after: 720 and 1920 samples at 48000 Hz.
    std::vector<double> out(size_t(leadSeconds * rate), 0.0);
    out.insert(out.end(), x.begin(), x.end());
    out.resize(out.size() + size_t(tailSeconds * rate), 0.0);
    return out;
}

} // namespace speech_level
