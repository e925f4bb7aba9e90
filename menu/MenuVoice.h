#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class MenuContext;
class Sound;

// The prompts the menu's own code plays beside its pages: the digits of a
// server number, the theme, the speaker check panned left, the introduction,
// the main menu's title and first entry, and the word after the option in
// force. Null where a prompt does not load.
struct MenuPrompts {
    Sound* digits[10] = {};
    Sound* theme = nullptr;
    Sound* left = nullptr;
    Sound* useArrowKeys = nullptr;
    Sound* mainMenuTitle = nullptr;
    Sound* quickStart = nullptr;
    Sound* current = nullptr;
};

// The menu's spoken prompts: each file is loaded once, in the player's
// language, and shared by every later ask for it. It can keep a log of the
// names of the sounds it starts, which the tests read.
class MenuVoice {
public:
    explicit MenuVoice(MenuContext& context);
    virtual ~MenuVoice();

    MenuVoice(const MenuVoice&) = delete;
    MenuVoice& operator=(const MenuVoice&) = delete;

    // The prompt of that file, loaded on the first ask; null when it does not
    // load (it is then remembered as missing and stays silent).
    Sound* prompt(const std::string& file);
    // Loads every page's title and entries and the other prompts the menu
    // speaks, so that none is read from disk while the player waits.
    void preload();
    // The menu's own prompts, the theme as music at 90% and "left.ogg"
    // panned fully left.
    MenuPrompts menuPrompts();
    // The prompt of that file if it was asked for already, else null.
    Sound* loaded(const std::string& file) const;
    // Drops every prompt.
    void clear();

    // Starts a sound (nothing for null) and logs its name.
    void play(Sound* sound, bool loop = false);
    // Stops every prompt still speaking (music goes on); each fades out.
    void hush();
    // The name logged for a sound the menu holds elsewhere; forget before the sound goes.
    void name(const Sound* sound, const std::string& name);
    void forget(const Sound* sound);
    void setLog(std::vector<std::string>* log) { speechLog = log; }

    // Seconds; 0 for a missing prompt, so that it takes no time in any timing.
    static float lengthOf(const Sound* sound);

private:
    MenuContext& context;
    std::map<std::string, std::unique_ptr<Sound>> prompts; // by file name
    std::map<const Sound*, std::string> names;
    std::vector<std::string>* speechLog = nullptr;
};
