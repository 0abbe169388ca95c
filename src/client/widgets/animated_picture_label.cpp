/*
 * Keeps one picture at a time in a heap-owned bundle of bytes, buffer and movie, and gives the
 * bundle's movie to the label. setPictureData builds and checks a new bundle before it replaces
 * the shown one, so a bad picture never disturbs the current one. The show and hide events start,
 * pause and resume that movie.
 */
#include "client/widgets/animated_picture_label.h"

#include <QMovie>

namespace orvel {

// The movie reads its frames from the buffer, which reads the bytes: all three
// live together.
struct AnimatedPictureLabel::Picture {
    QByteArray data;
    QBuffer buffer;
    QMovie movie;
};

AnimatedPictureLabel::AnimatedPictureLabel(QWidget *parent) : QLabel(parent) {}

AnimatedPictureLabel::~AnimatedPictureLabel()
{
    // The label lets go of the movie before picture_ is destroyed, so it never holds a pointer
    // into a freed bundle.
    setMovie(nullptr);
}

bool AnimatedPictureLabel::setPictureData(const QByteArray &data)
{
    auto next = std::make_unique<Picture>();
    next->data = data;
    // The buffer reads the bundle's own copy of the bytes, so the caller's array may go away after
    // the call.
    next->buffer.setBuffer(&next->data);
    next->buffer.open(QIODevice::ReadOnly);
    next->movie.setDevice(&next->buffer);
    // Frames are decoded once and replayed from memory.
    next->movie.setCacheMode(QMovie::CacheAll);
    // Decoding the first frame proves the data is a readable picture before anything shown is
    // touched; on failure next is freed and the old picture stays.
    if (!next->movie.isValid() || !next->movie.jumpToFrame(0) || next->movie.currentImage().isNull())
        return false;
    // The old movie is detached before the move below destroys its bundle.
    setMovie(nullptr);
    picture_ = std::move(next);
    movie_ = &picture_->movie;
    setMovie(movie_);
    // A hidden label does not start the movie here; showEvent starts it when the label appears.
    if (isVisible())
        movie_->start();
    return true;
}

void AnimatedPictureLabel::clearPicture()
{
    setMovie(nullptr);
    clear();
    movie_ = nullptr;
    picture_.reset();
}

QSize AnimatedPictureLabel::pictureSize() const
{
    return movie_ ? movie_->frameRect().size() : QSize();
}

int AnimatedPictureLabel::frameCount() const
{
    return movie_ ? movie_->frameCount() : 0;
}

bool AnimatedPictureLabel::isPlaying() const
{
    return movie_ && movie_->state() == QMovie::Running;
}

void AnimatedPictureLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (movie_) {
        // A movie that hideEvent paused resumes at the frame where it stopped; one that was never
        // started begins from the first frame.
        if (movie_->state() == QMovie::Paused)
            movie_->setPaused(false);
        else if (movie_->state() == QMovie::NotRunning)
            movie_->start();
    }
}

void AnimatedPictureLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    if (movie_ && movie_->state() == QMovie::Running)
        movie_->setPaused(true);
}

}  // namespace orvel
