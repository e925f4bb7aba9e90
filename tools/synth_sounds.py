#!/usr/bin/python3
"""Synthesizes the 31 built-in WAVE sounds of the game into resources/sounds/<id>.wav,
and the menu theme and the logo chime (as WAVE files in the work folder, for
make_prompts.py to encode). Deterministic (every sound draws from its own
seeded generator). The synthesis is plain Python; the loudness of the
engines is measured with numpy and scipy (Debian's python3, tools/setup_tools.sh).

usage: synth_sounds.py --out resources/sounds --work DIR [--only ID ...] [--no-music]
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sound import dsp, effects, music, vehicles  # noqa: E402

# id: channels, rate, bits, loop, role. Lengths follow from the makers below.
SOUNDS = {
    133: (1, 22050, 16, True, "tyre squeal"),
    134: (2, 44100, 16, False, "player crash"),
    137: (1, 22050, 16, True, "engine cycle1"),
    138: (1, 22050, 16, True, "engine cycle2"),
    139: (1, 44100, 16, False, "start cycle1"),
    140: (1, 44100, 16, False, "start cycle2"),
    141: (1, 44100, 16, False, "start car1 car3"),
    142: (1, 44100, 16, False, "start car2 car4"),
    143: (1, 44100, 16, False, "light crash"),
    144: (1, 22050, 16, True, "engine car1"),
    145: (1, 22050, 16, True, "engine car2"),
    146: (2, 22050, 8, True, "ambience hills"),
    147: (1, 11025, 16, True, "ambience coast"),
    149: (1, 44100, 16, True, "surface asphalt"),
    155: (1, 22050, 16, True, "surface water"),
    156: (2, 44100, 16, True, "rain"),
    157: (1, 22050, 16, True, "wipers"),
    158: (2, 22050, 16, False, "ambience airport"),
    160: (1, 22050, 16, False, "opponent crash"),
    162: (1, 22050, 16, True, "engine car3"),
    163: (1, 22050, 8, True, "engine car4"),
    164: (1, 44100, 16, False, "menu click"),
    165: (1, 22050, 16, False, "bump"),
    166: (1, 22050, 16, True, "horn cycles"),
    167: (1, 22050, 16, True, "horn car1 car2"),
    168: (1, 22050, 16, True, "horn car3"),
    169: (1, 11025, 8, True, "horn car4"),
    171: (1, 22050, 16, False, "gear grind"),
    173: (1, 22050, 16, True, "surface gravel"),
    174: (1, 22050, 16, True, "throttle car2"),
    176: (1, 22050, 16, True, "throttle car1"),
}

# Peak level of each sound (full scale 1.0): sets the balance of the game's
# mix. The engines and throttles are set by loudness instead (below).
LEVELS = {
    133: 0.45, 134: 0.95, 139: 0.7, 140: 0.7, 141: 0.7, 142: 0.7,
    143: 0.8, 146: 0.7, 147: 0.7, 149: 0.4, 155: 0.4, 156: 0.55,
    157: 0.35, 158: 0.85, 160: 0.9, 164: 0.5, 165: 0.75, 166: 0.6,
    167: 0.6, 168: 0.6, 169: 0.6, 171: 0.6, 173: 0.4,
}

# The engines are levelled by loudness as the ear hears it, against the
# speech (make_prompts.py, -16 LUFS): each vehicle's engine, with its
# throttle sound at full volume, played at the vehicle's top frequency
# sounds ENGINE_TOP_LUFS, so the co-pilot stays clearly above it.
# engine id: (top frequency of its vehicle in Hz, throttle id or None)
ENGINE_TOP_LUFS = -24.5
THROTTLE_UNDER_ENGINE_LU = 3.0
ENGINES = {144: (55000, 176), 145: (60000, 174), 162: (25000, None), 163: (80000, None),
           137: (60000, None), 138: (60000, None)}


def engine_gains(frames):
    """Gains of the engine and throttle loops in frames {id: channels}."""
    import numpy as np
    from measure import loudness
    gains = {}
    for engine, (top, throttle) in ENGINES.items():
        if engine not in frames:
            continue
        rate = SOUNDS[engine][1]
        engine_lufs = loudness.loop_loudness(np.array(frames[engine][0]), rate, top / rate)
        power = 10 ** (engine_lufs / 10)
        throttle_gain = 1.0
        if throttle is not None:
            throttle_lufs = loudness.loop_loudness(np.array(frames[throttle][0]), SOUNDS[throttle][1],
                                                   top / SOUNDS[throttle][1])
            throttle_gain = 10 ** ((engine_lufs - THROTTLE_UNDER_ENGINE_LU - throttle_lufs) / 20)
            power *= 1 + 10 ** (-THROTTLE_UNDER_ENGINE_LU / 10)
        gain = 10 ** ((ENGINE_TOP_LUFS - 10 * math.log10(power)) / 20)
        gains[engine] = gain
        if throttle is not None:
            gains[throttle] = gain * throttle_gain
    return gains


def make(sound_id, rng):
    """Returns one list of samples per channel."""
    channels, rate, _, _, _ = SOUNDS[sound_id]
    v = vehicles
    e = effects
    makers = {
        # Engine loops: samples, engine cycles in the loop.
        # Engine loops: samples, engine cycles in the loop. Each loop lasts at
        # least half a second at the highest pitch the game plays it (twice
        # the vehicle's top frequency in a manual gear), so that it is never
        # heard repeating; cycle lengths are those of the engines' pitch scale.
        144: lambda: v.engine("car1", rate, 74088, 30, rng),       # 3.36 s, 2469.6-sample cycles
        145: lambda: v.engine("car2", rate, 61459, 21, rng),       # 2.79 s, 2926.6
        162: lambda: v.engine("car3", rate, 30872, 40, rng),       # 1.40 s, 771.8
        163: lambda: v.engine("car4", rate, 82026, 31, rng),       # 3.72 s, 2646
        137: lambda: v.engine("cycle1", rate, 67142, 28, rng),     # 3.04 s, 2397.9
        138: lambda: v.engine("cycle2", rate, 61993, 32, rng),     # 2.81 s, 1937.3
        # Throttle loops fit whole cycles of their engines' rates.
        176: lambda: v.throttle("car1", rate, 61740, 25, rng),     # 2.80 s
        174: lambda: v.throttle("car2", rate, 61459, 21, rng),     # 2.79 s
        # Starts end at the idle cycle rate of the engine loop that follows.
        141: lambda: v.engine_start("car1", rate, 0.93, 0.32, [(0.0, 4.0), (0.12, 16.0), (0.3, 12.0), (0.5, 8.93)], 8.93, rng),
        142: lambda: v.engine_start("car2", rate, 1.71, 0.62, [(0.0, 4.0), (0.15, 13.0), (0.35, 15.5), (0.65, 9.0), (1.0, 7.53)], 7.53, rng),
        139: lambda: v.engine_start("cycle1", rate, 1.38, 0.4, [(0.0, 4.0), (0.12, 18.0), (0.3, 22.0), (0.6, 10.5), (0.9, 9.2)], 9.2, rng),
        140: lambda: v.engine_start("cycle2", rate, 2.89, 0.5, [(0.0, 5.0), (0.15, 16.0), (0.45, 13.0), (0.75, 32.0), (1.05, 14.0), (1.35, 36.0), (1.75, 12.0), (2.2, 11.38)], 11.38, rng),
        # Horns: tones in Hz and the horn's resonances.
        166: lambda: v.horn(rate, 2205, [520.0], [(1050.0, 2.0, 1.0), (2400.0, 3.0, 0.6)], rng),
        167: lambda: v.horn(rate, 2450, [405.0, 504.0], [(850.0, 1.8, 1.0), (2200.0, 3.0, 0.5)], rng),
        168: lambda: v.horn(rate, 2450, [225.0, 279.0], [(600.0, 1.6, 1.0), (1500.0, 2.5, 0.6)], rng),
        169: lambda: v.horn(rate, 1764, [650.0], [(1300.0, 2.0, 1.0), (2800.0, 3.0, 0.5)], rng),
        # Rolling sounds are pitched up to about 4.5 (asphalt) and 5.9 times
        # (gravel, water) at top speed, the squeal to 1.5 times.
        133: lambda: v.tyre_squeal(rate, 26460, rng),              # 1.20 s
        149: lambda: v.asphalt(rate, 105840, rng),                 # 2.40 s
        173: lambda: v.gravel(rate, 68355, rng),                   # 3.10 s
        155: lambda: v.water(rate, 68355, rng),                    # 3.10 s
        134: lambda: e.player_crash(rate, 3.73, rng),
        160: lambda: e.opponent_crash(rate, 3.76, rng),
        143: lambda: e.light_crash(rate, 0.39, rng),
        165: lambda: e.bump(rate, 0.39, rng),
        171: lambda: e.gear_grind(rate, 0.28, rng),
        157: lambda: e.wipers(rate, 37044, rng),                   # 1.68 s
        164: lambda: e.menu_click(rate, 0.07),
        156: lambda: e.rain(rate, 68355, rng),                     # 1.55 s
        146: lambda: e.crowd(rate, 28886, rng),                    # 1.31 s
        147: lambda: e.surf(rate, 93492, rng),                     # 8.48 s
        158: lambda: e.jet_flyover(rate, 8.57, rng),
    }
    result = makers[sound_id]()
    if channels == 1:
        return [result]
    return list(result)


def level(frames, target):
    top = max(dsp.peak(channel) for channel in frames)
    return [dsp.scale(channel, target / top) for channel in frames]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", nargs="*", type=int)
    parser.add_argument("--no-music", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    os.makedirs(args.work, exist_ok=True)
    wanted = [i for i in SOUNDS if args.only is None or i in args.only]
    for engine, (_, throttle) in ENGINES.items():
        # an engine and its throttle are levelled together
        if throttle is not None and (engine in wanted or throttle in wanted):
            wanted += [i for i in (engine, throttle) if i not in wanted]
    frames = {i: make(i, random.Random(i)) for i in wanted}
    gains = engine_gains(frames)
    for sound_id in sorted(wanted):
        channels, rate, bits, loops, role = SOUNDS[sound_id]
        if sound_id in gains:
            sound = [dsp.scale(channel, gains[sound_id]) for channel in frames[sound_id]]
        else:
            sound = level(frames[sound_id], LEVELS[sound_id])
        assert max(dsp.peak(channel) for channel in sound) < 0.98, f"{sound_id} clips"
        if not loops:
            # A one-shot starts and ends at rest, or the start clicks.
            sound = [dsp.fade(channel, rate, 0.0015, 0.005) for channel in sound]
        assert len(sound) == channels
        dsp.write_wave(os.path.join(args.out, f"{sound_id}.wav"), channels, rate, bits, sound)
        print(f"synth: {sound_id}.wav {role} {len(sound[0]) / rate:.2f} s")
    if not args.no_music and not args.only:
        left, right = music.theme(22050, random.Random(1))
        dsp.write_wave(os.path.join(args.work, "theme.wav"), 2, 22050, 16, [left, right])
        chime = music.logo_chime(22050, random.Random(2))
        dsp.write_wave(os.path.join(args.work, "logo_chime.wav"), 1, 22050, 16, [chime])
        print("synth: theme and logo chime")


if __name__ == "__main__":
    main()
