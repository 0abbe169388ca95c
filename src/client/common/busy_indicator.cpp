/*
 * A label that plays the busy animation only while shown: showing starts the movie, hiding stops
 * it, and oynuyor reports whether it runs.
 */
#include "busy_indicator.h"

#include "artwork.h"

#include <QMovie>

namespace orvel {

BusyIndicator::BusyIndicator(QWidget *ebeveyn) : QLabel(ebeveyn)
{
    film_ = MesgulFilmi(this);
    setMovie(film_);
    setFixedSize(28, 27);
    setAlignment(Qt::AlignCenter);
}

bool BusyIndicator::oynuyor() const
{
    return film_->state() == QMovie::Running;
}

void BusyIndicator::showEvent(QShowEvent *olay)
{
    QLabel::showEvent(olay);
    film_->start();
}

void BusyIndicator::hideEvent(QHideEvent *olay)
{
    film_->stop();
    QLabel::hideEvent(olay);
}

}  // namespace orvel
