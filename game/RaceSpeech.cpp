#include "game/RaceSpeech.h"

#include <algorithm>
#include <string>

#include "audio/Sound.h"
#include "base/Tracer.h"

namespace {

// The prompt's file name without its folder: what the voice says.
std::string fileOf(const Sound* word)
{
    const std::string& name = word->getName();
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

const char* kindName(SpeechKind kind)
{
    switch (kind) {
    case SpeechKind::Urgent: return "now";
    case SpeechKind::Announcement: return "announcement";
    default: return "comment";
    }
}

} // namespace

bool RaceSpeech::saidAlready(const Sound* word) const
{
    if (speaking && speaking->sound == word) {
        return true;
    }
    return std::any_of(waiting.begin(), waiting.end(), [word](const Word& entry) { return entry.sound == word; });
}

void RaceSpeech::say(Sound* word, SpeechKind kind, float now)
{
    if (word == nullptr) {
        return;
    }
    run(now);
    // A curve or a remark asked for again while it is still being said or
    // waits is said once; an announcement is a phrase that may repeat words.
    if (kind != SpeechKind::Announcement && saidAlready(word)) {
        return;
    }
    const Word entry{word, kind, now};
    if (kind == SpeechKind::Urgent) {
        if (speaking && speaking->kind == SpeechKind::Comment) {
            raceTracer.trace("Speech : stopped %s", fileOf(speaking->sound).c_str());
            speaking->sound->stop();
            speaking.reset();
        }
        if (!speaking) {
            start(entry, now);
            return;
        }
        // Behind the words that cannot wait, ahead of all the others.
        const auto firstOther = std::find_if(waiting.begin(), waiting.end(),
                                             [](const Word& other) { return other.kind != SpeechKind::Urgent; });
        waiting.insert(firstOther, entry);
        return;
    }
    if (!speaking && waiting.empty()) {
        start(entry, now);
        return;
    }
    waiting.push_back(entry);
}

void RaceSpeech::run(float now)
{
    if (speaking && (!speaking->sound->isPlaying() || now >= speakingEnd + endSlackSeconds)) {
        speaking.reset();
    }
    while (!speaking && !waiting.empty()) {
        const Word next = waiting.front();
        waiting.pop_front();
        const float late = now - next.asked;
        if (next.kind == SpeechKind::Comment && late > commentPatienceSeconds) {
            raceTracer.trace("Speech : dropped %s, %.1f s late", fileOf(next.sound).c_str(), late);
            continue;
        }
        start(next, now);
    }
}

void RaceSpeech::start(const Word& word, float now)
{
    raceTracer.trace("Speech : %s (%s)", fileOf(word.sound).c_str(), kindName(word.kind));
    // A word said before is said again from its beginning.
    word.sound->stop();
    word.sound->rewind();
    word.sound->Play(0, false);
    speaking = word;
    speakingEnd = now + word.sound->length();
}

void RaceSpeech::stopAll()
{
    if (speaking) {
        speaking->sound->stop();
        speaking.reset();
    }
    waiting.clear();
}

float RaceSpeech::silenceAt(float now) const
{
    float end = speaking ? std::max(now, speakingEnd) : now;
    for (const Word& word : waiting) {
        end += word.sound->length();
    }
    return end;
}
