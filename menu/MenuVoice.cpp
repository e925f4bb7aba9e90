/*
 * Caches the menu's spoken prompts by file name, loading each one through the context on the first
 * ask. A second map from each sound to its name supplies the speech log. preload and menuPrompts
 * both load through prompt, so a file named on several pages, such as goback.ogg, becomes a single
 * Sound.
 */
#include "menu/MenuVoice.h"

#include "audio/Sound.h"
#include "menu/MenuContext.h"
#include "menu/MenuPages.h"

namespace {

// Prompts spoken outside the page table, loaded with the menu.
const char* const otherPrompts[] = {
    "connectedtoserver.ogg", "searchingforgames.ogg", "serverfound.ogg", "serversfound.ogg",
    "serverlost.ogg",        "startingserver.ogg",    "server.ogg",      "selectaserver.ogg",
};

} // namespace

MenuVoice::MenuVoice(MenuContext& context) : context(context) {}

MenuVoice::~MenuVoice() = default;

Sound* MenuVoice::prompt(const std::string& file)
{
    auto found = prompts.find(file);
    if (found != prompts.end()) {
        return found->second.get();
    }
    Sound* sound = context.loadLanguageSound(file.c_str(), false);
    // A failed load is stored as null too, so a later ask for that file is answered from the map
    // without reading the disk again.
    prompts.emplace(file, std::unique_ptr<Sound>(sound));
    if (sound != nullptr) {
        sound->setKind(SoundKind::Speech);
        names[sound] = file;
    }
    return sound;
}

void MenuVoice::preload()
{
    for (int page = 0; page < MenuPageCount; ++page) {
        const MenuPageDefinition& definition = menuPageDefinition(MenuPage(page));
        prompt(definition.title);
        for (int entry = 0; entry < definition.entryCount; ++entry) {
            prompt(definition.entries[entry].prompt);
        }
    }
    for (const char* file : otherPrompts) {
        prompt(file);
    }
}

MenuPrompts MenuVoice::menuPrompts()
{
    MenuPrompts fixed;
    for (int digit = 0; digit < 10; ++digit) {
        // Builds 0.ogg to 9.ogg; 3.ogg, 5.ogg and 7.ogg are also the lap entries, so the laps page
        // and the digits share those Sounds.
        fixed.digits[digit] = prompt(std::to_string(digit) + ".ogg");
    }
    fixed.theme = prompt("theme.ogg");
    if (fixed.theme != nullptr) {
        // As music, the theme is passed over by hush, which stops only speech.
        fixed.theme->setKind(SoundKind::Music);
        fixed.theme->setVolume(90);
    }
    fixed.left = prompt("left.ogg");
    if (fixed.left != nullptr) {
        fixed.left->setPan(-100);
    }
    fixed.useArrowKeys = prompt("usearrowkeys.ogg");
    fixed.mainMenuTitle = prompt("mainmenu.ogg");
    fixed.quickStart = prompt("quickstart.ogg");
    fixed.current = prompt("current.ogg");
    return fixed;
}

Sound* MenuVoice::loaded(const std::string& file) const
{
    auto found = prompts.find(file);
    return found == prompts.end() ? nullptr : found->second.get();
}

void MenuVoice::clear()
{
    names.clear();
    prompts.clear();
}

void MenuVoice::play(Sound* sound, bool loop)
{
    if (sound == nullptr) {
        return;
    }
    sound->Play(0, loop);
    if (speechLog != nullptr) {
        auto found = names.find(sound);
        // A sound with no recorded name is logged as ?.
        speechLog->push_back(found != names.end() ? found->second : std::string("?"));
    }
}

void MenuVoice::hush()
{
    for (auto& [file, sound] : prompts) {
        // Missing prompts stay in the map as null, hence the check.
        if (sound && sound->getKind() == SoundKind::Speech && sound->isPlaying()) {
            sound->stop();
        }
    }
}

void MenuVoice::name(const Sound* sound, const std::string& name)
{
    if (sound != nullptr) {
        names[sound] = name;
    }
}

void MenuVoice::forget(const Sound* sound)
{
    names.erase(sound);
}

float MenuVoice::lengthOf(const Sound* sound)
{
    return sound != nullptr ? sound->length() : 0.0f;
}
