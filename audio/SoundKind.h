#pragma once

// What a sound is, for the player's three volume settings: effects (cars,
// crashes, ambience, the menu click), speech (prompts and announcements) and
// music (the menu theme).
enum class SoundKind {
    Effects,
    Speech,
    Music
};

constexpr int soundKindCount = 3;
