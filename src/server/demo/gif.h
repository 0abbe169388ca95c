#pragma once
// Animated GIF writer (Qt reads GIF but cannot write it). Frames are mapped
// to a fixed 6x7x6 colour cube and LZW-compressed.
#include <QByteArray>
#include <QImage>
#include <vector>

namespace orvel::server {

QByteArray animatedGif(const std::vector<QImage> &frames, int delayCentiseconds);

}  // namespace orvel::server
