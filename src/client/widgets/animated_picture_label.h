#pragma once
// A label that shows a picture from bytes, animated when the picture is (GIF
// banners). Stretched to the label's size when scaled contents are on. The
// animation pauses while the label is hidden.
#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QSize>
#include <memory>

class QMovie;

namespace orvel {

class AnimatedPictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit AnimatedPictureLabel(QWidget *parent = nullptr);
    ~AnimatedPictureLabel() override;

    // Shows the picture in `data` and returns true; data that is no readable
    // picture returns false and leaves what was shown.
    bool setPictureData(const QByteArray &data);
    void clearPicture();

    bool hasPicture() const { return movie_ != nullptr; }
    QSize pictureSize() const;  // of its frames; empty without a picture
    int frameCount() const;
    bool isPlaying() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Picture;
    std::unique_ptr<Picture> picture_;
    QMovie *movie_ = nullptr;
};

}  // namespace orvel
