/*
 * Encodes a list of images as one looping animated GIF. Each frame is scaled to the first frame's
 * size and its pixels are mapped to indices of one fixed global palette. The index stream is then
 * LZW-compressed and cut into the format's sub-blocks of at most 255 bytes. lzw hands its codes to
 * BitWriter, which packs them low bit first.
 */
#include "server/demo/gif.h"

#include <unordered_map>

namespace orvel::server {
namespace {

// Rounds the channels to 6, 7 and 6 levels. White gives r=5, g=6, b=5, so its index is 5*42+6*6+5
// = 251, the largest possible; indices 252-255 never occur.
int cubeIndex(QRgb c)
{
    const int r = (qRed(c) * 5 + 127) / 255, g = (qGreen(c) * 6 + 127) / 255, b = (qBlue(c) * 5 + 127) / 255;
    return r * 42 + g * 6 + b;
}

class BitWriter {
public:
    // At most 7 bits wait in acc_ between calls, so a 12-bit code never overflows the 32-bit
    // accumulator.
    void put(int code, int bits)
    {
        acc_ |= std::uint32_t(code) << nbits_;
        nbits_ += bits;
        while (nbits_ >= 8) {
            bytes_.push_back(char(acc_ & 0xff));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (nbits_ > 0)
            bytes_.push_back(char(acc_ & 0xff));
        return bytes_;
    }

private:
    QByteArray bytes_;
    std::uint32_t acc_ = 0;
    int nbits_ = 0;
};

QByteArray lzw(const std::vector<std::uint8_t> &pixels)
{
    constexpr int kClear = 256, kEnd = 257;
    BitWriter out;
    std::unordered_map<std::uint32_t, int> dict;
    int next = 258, size = 9;
    out.put(kClear, size);
    int prefix = pixels.empty() ? 0 : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        // A dictionary key is the prefix code, at most 12 bits, placed above the next pixel byte.
        const std::uint32_t key = std::uint32_t(prefix) << 8 | pixels[i];
        auto it = dict.find(key);
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        out.put(prefix, size);
        // At 4096 codes the table is full, so nothing is added. A clear code goes out at the
        // current width, and the table and width start over.
        if (next < 4096) {
            dict.emplace(key, next++);
            if (next > (1 << size) && size < 12)
                ++size;
        } else {
            out.put(kClear, size);
            dict.clear();
            next = 258;
            size = 9;
        }
        prefix = pixels[i];
    }
    out.put(prefix, size);
    out.put(kEnd, size);
    return out.finish();
}

void word(QByteArray &b, int v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

}  // namespace

QByteArray animatedGif(const std::vector<QImage> &frames, int delay)
{
    if (frames.empty())
        return {};
    const int w = frames[0].width(), h = frames[0].height();
    QByteArray g("GIF89a");
    word(g, w);
    word(g, h);
    // 0xF7 announces a global table of 2^(7+1) = 256 colours; the two zeros are the background
    // index and the aspect ratio.
    g.append(char(0xF7)).append(char(0)).append(char(0));
    for (int i = 0; i < 256; ++i) {
        // Inverts cubeIndex: entry 251 gives 5*51, 6*255/6 and 5*51, which is white. Entries
        // 252-255 are black fillers.
        const int r = i / 42, gg = (i / 6) % 7, b = i % 6;
        g.append(char(i < 252 ? r * 51 : 0))
            .append(char(i < 252 ? gg * 255 / 6 : 0))
            .append(char(i < 252 ? b * 51 : 0));
    }
    g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (const QImage &frame : frames) {
        const QImage img = frame.convertToFormat(QImage::Format_RGB32).scaled(w, h);
        g.append("\x21\xF9\x04\x00", 4);
        word(g, delay);
        g.append(char(0)).append(char(0));
        g.append(char(0x2C));
        word(g, 0);
        word(g, 0);
        word(g, w);
        word(g, h);
        g.append(char(0));
        std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(cubeIndex(line[x]));
        }
        // LZW minimum code size 8, which makes 256 and 257 the clear and end codes used in lzw.
        g.append(char(8));
        const QByteArray data = lzw(px);
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - i);
            g.append(char(n)).append(data.constData() + i, n);
        }
        g.append(char(0));
    }
    g.append(char(0x3B));
    return g;
}

}  // namespace orvel::server
