#pragma once
// The notification sound behind a narrow port, so tests can count plays and
// fake a missing or broken sound without an audio device. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>

namespace vardant::ui {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play() = 0;
};

// Makes a player for a wav file, or nothing when the file does not exist. `on_error` is called whenever the
// player finds it cannot play (a sound effect loads after it was made, so this may come later).
using SoundFactory = std::function<std::unique_ptr<SoundPlayer>(const std::filesystem::path& wav,
                                                                std::function<void()> on_error)>;

// Over QSoundEffect at half volume.
SoundFactory qt_sound_factory();

}  // namespace vardant::ui
