/*
 * Scrolls one cached pixmap from right to left. render turns a picture or an HTML line into item_,
 * the latter at the screen's device pixel ratio. The position is computed from the total scrolling
 * time, elapsedBeforeStop_ plus the running clock_, so a stop and start resumes where it paused.
 * updateTimer alone starts and stops timer_ and clock_, and every change of start state, item or
 * visibility calls it.
 */
#include "client/widgets/marquee.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>

namespace orvel {

Marquee::Marquee(QWidget *parent) : QWidget(parent)
{
    // Everything is painted here, so the parent need not repaint beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Marquee::tick);
}

void Marquee::setHtml(const QString &html)
{
    html_ = html;
    picture_ = QPixmap();
    render();
}

void Marquee::setPicture(const QPixmap &picture)
{
    html_.clear();
    picture_ = picture;
    render();
}

void Marquee::clear()
{
    html_.clear();
    picture_ = QPixmap();
    item_ = QPixmap();
    updateTimer();
    update();
}

void Marquee::start()
{
    if (started_)
        return;
    started_ = true;
    updateTimer();
}

void Marquee::stop()
{
    started_ = false;
    updateTimer();
}

QSize Marquee::sizeHint() const
{
    const int h = item_.isNull() ? fontMetrics().height() : qRound(item_.height() / item_.devicePixelRatio());
    return {200, h};
}

void Marquee::render()
{
    if (!picture_.isNull()) {
        item_ = picture_;
    } else if (html_.isEmpty()) {
        item_ = QPixmap();
    } else {
        QTextDocument doc;
        doc.setDefaultFont(font());
        doc.setDocumentMargin(0);
        doc.setHtml(html_);
        doc.setTextWidth(-1);  // one line: break only where the text does
        const QSizeF size = doc.size();
        const qreal dpr = devicePixelRatioF();
        // The pixmap is sized in physical pixels and is at least 1x1, so an empty document still
        // gives a non-null item.
        QPixmap pm(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)).expandedTo({1, 1}));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // Draws the text in the widget's WindowText colour.
        ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        doc.documentLayout()->draw(&p, ctx);
        item_ = pm;
    }
    // The item's width changed, so the position is computed again from the same elapsed time.
    x_ = positionAt(elapsedBeforeStop_ + (clock_.isValid() ? clock_.elapsed() : 0));
    updateTimer();
    updateGeometry();
    update();
}

void Marquee::updateTimer()
{
    const bool run = started_ && hasItem() && isVisible();
    if (run == timer_.isActive())
        return;
    if (run) {
        const QScreen *s = screen();
        // A missing screen or a rate under 20 Hz falls back to 60 Hz; e.g. 144 Hz gives an
        // interval of qRound(6.94) = 7 ms.
        const qreal hz = s && s->refreshRate() >= 20 ? s->refreshRate() : 60.0;
        timer_.start(std::max(1, qRound(1000.0 / hz)));
        clock_.start();
    } else {
        timer_.stop();
        if (clock_.isValid())
            elapsedBeforeStop_ += clock_.elapsed();
        clock_.invalidate();
    }
}

int Marquee::positionAt(qint64 ms) const
{
    const int itemWidth = qRound(item_.width() / std::max<qreal>(1, item_.devicePixelRatio()));
    // One cycle is the widget width plus the item width plus the spacing. E.g. a width of 400, an
    // item of 200, no spacing and 70 px/s give x = 50 at 5000 ms, and at 10000 ms 700 % 600 = 100,
    // so x = 300.
    const qint64 cycle = qint64(width()) + itemWidth + spacing_;
    if (cycle <= 0)
        return width();
    const qint64 travelled = (ms * speed_ / 1000) % cycle;
    return int(width() - travelled);
}

void Marquee::tick()
{
    const int x = positionAt(elapsedBeforeStop_ + clock_.elapsed());
    if (x == x_)
        return;  // nothing moved on screen: no repaint
    x_ = x;
    update();
}

void Marquee::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The full background is filled here, because the opaque-paint attribute tells Qt to draw none
    // beneath.
    p.fillRect(rect(), palette().color(backgroundRole()));
    if (item_.isNull())
        return;
    const int h = qRound(item_.height() / item_.devicePixelRatio());
    p.drawPixmap(QPoint(x_, (height() - h) / 2), item_);
}

void Marquee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void Marquee::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void Marquee::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only HTML depends on the font and palette; a picture is left as it is.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        if (!html_.isEmpty())
            render();
}

void Marquee::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Recomputed for the new width, so a stopped marquee is painted where its elapsed time puts
    // it.
    x_ = positionAt(elapsedBeforeStop_ + (clock_.isValid() ? clock_.elapsed() : 0));
}

}  // namespace orvel
