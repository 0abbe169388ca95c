#pragma once
// A marquee: one item (a line of simple HTML text, or a picture) scrolling
// from right to left across the widget, entering again on the right once it
// has left. The item is rendered once into a cached pixmap; a timer at the
// display's refresh rate moves it by elapsed time, so the speed is steady and
// a frame costs one blit. The timer runs only while the marquee is started,
// has an item and is visible.
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace orvel {

class Marquee : public QWidget {
    Q_OBJECT
public:
    explicit Marquee(QWidget *parent = nullptr);

    // The item, replacing any other. Text is laid out on one line with the
    // widget's font and text colour; formatting tags are rendered.
    void setHtml(const QString &html);
    void setPicture(const QPixmap &picture);
    void clear();
    bool hasItem() const { return !item_.isNull(); }
    QString html() const { return html_; }
    // The rendered item, as it is drawn.
    const QPixmap &itemPixmap() const { return item_; }

    void start();
    void stop();
    bool isStarted() const { return started_; }
    bool isScrolling() const { return timer_.isActive(); }

    void setSpeed(int pixelsPerSecond) { speed_ = pixelsPerSecond; }
    // Blank room after the item before it enters again.
    void setItemSpacing(int px) { spacing_ = px; }
    // The item's left edge, in widget pixels.
    int itemX() const { return x_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void updateTimer();
    void tick();
    int positionAt(qint64 ms) const;

    QString html_;
    QPixmap picture_;
    QPixmap item_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 elapsedBeforeStop_ = 0;
    bool started_ = false;
    int speed_ = 70;
    int spacing_ = 0;
    int x_ = 0;
};

}  // namespace orvel
