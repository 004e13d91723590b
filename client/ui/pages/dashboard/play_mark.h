#pragma once
// The play sign painted over a video's still picture, so it reads as a video.
#include <QImage>

namespace vardant::ui {

QImage with_play_mark(const QImage& picture);

}  // namespace vardant::ui
