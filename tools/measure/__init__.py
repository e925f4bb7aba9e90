"""Measurements of the game's sound content: loudness as the ear hears it,
recognition of the spoken prompts, loop repetition and seams, and the race mix.
Run with Debian's python3 (numpy, scipy, pocketsphinx): tools/check_sounds.sh."""
