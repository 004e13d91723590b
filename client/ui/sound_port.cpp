/*
 * Plays a wav through QSoundEffect; the factory yields null for a missing file, later failures
 * reach on_error.
 */
#include "client/ui/sound_port.h"

#include <QSoundEffect>
#include <QUrl>

namespace vardant::ui {
namespace {

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer(const std::filesystem::path& wav, std::function<void()> on_error) {
        // Connected before setSource, so an error raised while the source is being set is reported
        // too.
        QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_,
                         [this, on_error = std::move(on_error)] {
                             if (effect_.status() == QSoundEffect::Error && on_error) on_error();
                         });
        // Going through UTF-16 keeps non-ASCII paths intact.
        effect_.setSource(QUrl::fromLocalFile(QString::fromStdU16String(wav.u16string())));
        effect_.setVolume(0.5f);
    }
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
};

}  // namespace

SoundFactory qt_sound_factory() {
    return
        [](const std::filesystem::path& wav, std::function<void()> on_error) -> std::unique_ptr<SoundPlayer> {
            std::error_code error;
            // With an error code, exists does not throw; a failed check counts as missing.
            if (!std::filesystem::exists(wav, error)) return nullptr;
            return std::make_unique<QtSoundPlayer>(wav, std::move(on_error));
        };
}

}  // namespace vardant::ui
