#pragma once

#include <deque>
#include <optional>

class Sound;

// How a race word may be said: at its moment (the countdown and the start,
// curve words, laps to go, the finish), as an announcement that waits for
// silence but is never lost (places at the finish, players joining and
// leaving), or as a comment that waits for silence and is dropped when it
// comes too late to be true (the player's place, the nearest opponent, the
// surface).
enum class SpeechKind {
    Urgent,
    Announcement,
    Comment
};

// One voice at a time in a race. An urgent word is said at once and stops a
// comment being said; behind another urgent word or an announcement it
// follows at once, ahead of everything that waits. Announcements and
// comments wait in the order they came; a comment that would start more than
// commentPatienceSeconds after it was asked for is dropped. A word already
// being said or waiting is not asked for twice, except in an announcement (a
// phrase may repeat a word). Every word is traced as it
// starts, with the file that says it. Times are the level's race time.
class RaceSpeech {
public:
    static constexpr float commentPatienceSeconds = 2.0f;
    // A word counts as said when the device reports it ended, or this long
    // after its length at the latest.
    static constexpr float endSlackSeconds = 0.25f;

    RaceSpeech() = default;
    virtual ~RaceSpeech() = default;

    RaceSpeech(const RaceSpeech&) = delete;
    RaceSpeech& operator=(const RaceSpeech&) = delete;

    // A missing sound (a prompt file that did not load) is skipped.
    void say(Sound* word, SpeechKind kind, float now);
    // Once a frame: when the word being said has ended, the next one starts.
    void run(float now);
    // Stops the word being said and forgets those waiting.
    void stopAll();

    bool busy() const { return speaking.has_value() || !waiting.empty(); }
    const Sound* current() const { return speaking ? speaking->sound : nullptr; }
    size_t waitingCount() const { return waiting.size(); }
    // When everything said and waiting so far will have been said.
    float silenceAt(float now) const;

private:
    struct Word {
        Sound* sound;
        SpeechKind kind;
        float asked;
    };
    void start(const Word& word, float now);
    bool saidAlready(const Sound* word) const;

    std::optional<Word> speaking;
    float speakingEnd = 0.0f; // race time at which the word being said ends
    std::deque<Word> waiting;
};
