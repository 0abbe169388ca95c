/*
 * Shows the opening-screen pictures one at a time, using a connection clone and session copy that
 * are shared with background loads. Each page change calls REsimGoster. REsimGoster locks paging,
 * loads the screen on a worker, and reports the count, title, picture and link back to the dialog
 * through QPointer-guarded UI calls. Its finish step unlocks the buttons again. The dialog's event
 * filter handles every key press and clicks on the picture, and it closes the dialog as accepted
 * only when the shown screen has a link.
 */
#include "opening_screens_dialog.h"

#include "notices.h"

#include "client/common/artwork.h"
#include "client/common/background_task.h"
#include "client/common/busy_indicator.h"
#include "client/remote/call_frames.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvel {

namespace {

// Used both as the fixed size of the picture label and as the box that loaded pictures are scaled
// into.
constexpr QSize ResimAlani(600, 400);

// Modifier and lock keys alone do not close the dialog, so pressing Shift or Ctrl is not taken as
// the closing key.
bool yalnizDegistirici(int tus)
{
    switch (tus) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

}  // namespace

OpeningScreensDialog::OpeningScreensDialog(QWidget *owner, const TSonucBilgisi &bilgi, const Connection &baglanti)
    : QDialog(owner), yukleme_(std::make_shared<Yukleme>(Yukleme{baglanti.Clone(), bilgi}))
{
    setObjectName(QStringLiteral("openingScreensDialog"));
    setFixedSize(606, 480);
    QFont yazi = font();
    yazi.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    yazi.setPixelSize(11);
    yazi.setBold(false);
    setFont(yazi);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(3, 10, 3, 0);
    duzen->setSpacing(10);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    duzen->addWidget(titleLabel);

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setFixedSize(ResimAlani);
    pictureLabel->setAlignment(Qt::AlignCenter);
    pictureLabel->setCursor(Qt::PointingHandCursor);
    duzen->addWidget(pictureLabel, 0, Qt::AlignHCenter);
    duzen->addStretch(1);

    auto *altPanel = new QWidget(this);
    altPanel->setObjectName(QStringLiteral("bottomPanel"));
    altPanel->setFixedHeight(41);
    auto *alt = new QHBoxLayout(altPanel);
    alt->setContentsMargins(6, 4, 6, 4);
    auto dugme = [&](QStyle::StandardPixmap resim, const char *ad) {
        auto *d = new QToolButton(altPanel);
        d->setObjectName(QString::fromLatin1(ad));
        d->setIcon(StilResmi(resim));
        d->setIconSize(QSize(24, 24));
        d->setFixedSize(33, 33);
        alt->addWidget(d);
        return d;
    };
    previousButton = dugme(QStyle::SP_ArrowLeft, "previousButton");
    nextButton = dugme(QStyle::SP_ArrowRight, "nextButton");
    busyIndicator = new BusyIndicator(altPanel);
    busyIndicator->setObjectName(QStringLiteral("gifstokara"));
    busyIndicator->hide();
    alt->addWidget(busyIndicator);
    positionLabel = new QLabel(altPanel);
    positionLabel->setObjectName(QStringLiteral("positionLabel"));
    alt->addWidget(positionLabel);
    alt->addStretch(1);
    closeButton = new QPushButton(StilResmi(QStyle::SP_DialogCloseButton), QStringLiteral("Kapat"),
                                  altPanel);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    alt->addWidget(closeButton);
    duzen->addWidget(altPanel);

    connect(previousButton, &QToolButton::clicked, this, &OpeningScreensDialog::previousClicked);
    connect(nextButton, &QToolButton::clicked, this, &OpeningScreensDialog::nextClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Every key goes to the window first, whichever control has the focus.
    installEventFilter(this);
    // Only the children that exist at this point get the filter; widgets added later would not
    // pass their keys through it.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    sirasi_ = 1;
    // Paging only works after this first load has set adet_: until then adet_ is 0 and yukleniyor_
    // blocks both buttons.
    REsimGoster(1);
}

OpeningScreensDialog::~OpeningScreensDialog() = default;

void OpeningScreensDialog::previousClicked()
{
    // Ignored during a load and on the first screen; screens are numbered from 1.
    if (yukleniyor_ || sirasi_ <= 1)
        return;
    --sirasi_;
    REsimGoster(sirasi_);
    writePosition();
}

void OpeningScreensDialog::nextClicked()
{
    // The upper bound is the count reported by the last load, so a count the server lowers also
    // limits paging.
    if (yukleniyor_ || sirasi_ >= adet_)
        return;
    ++sirasi_;
    REsimGoster(sirasi_);
    writePosition();
}

void OpeningScreensDialog::writePosition()
{
    positionLabel->setText(QString::number(sirasi_) + QStringLiteral(" / ") + QString::number(adet_));
}

void OpeningScreensDialog::REsimGoster(int i)
{
    // The flag and the disabled buttons stay until the finish step of the task, so only one load
    // runs at a time.
    yukleniyor_ = true;
    previousButton->setEnabled(false);
    nextButton->setEnabled(false);
    busyIndicator->show();

    QPointer<OpeningScreensDialog> pencere(this);
    GorevBaslat(
        [pencere, yukleme = yukleme_, i] {
            // Errors of the load are swallowed: what was shown stays, but its
            // link goes, so that a click never follows another screen's link.
            QString arama;
            try {
                ArayuzCagrisi(yukleme->con, [&](TServerMethods1Client &p) {
                    // The count is asked again on every load, so the position text follows the
                    // server's current number of screens.
                    const int adet = p.AcilisReklamAdet();
                    // Screens are numbered from 1 in the dialog and from 0 on the server, so
                    // screen 1 asks for index 0.
                    const std::optional<TAcilisEkran> ekran = p.AcilisREklamVer(i - 1);
                    arama = ekran ? ekran->Arama() : QString();
                    ArayuzdeCalistir([&] {
                        if (!pencere)
                            return;
                        pencere->adet_ = adet;
                        if (ekran)
                            pencere->titleLabel->setText(ekran->Baslik());
                        pencere->writePosition();
                    });
                    if (!ekran)
                        return;
                    // The picture arrives as hexadecimal text; a character that is no hex digit
                    // throws, and that error is swallowed below.
                    const QImage resim = QImage::fromData(HexCoz(ekran->Resim()));
                    if (resim.isNull())
                        return;
                    // Scaled to fit 600 by 400 keeping its proportions, so 1200 by 600 becomes 600
                    // by 300.
                    const QImage sigan = resim.scaled(ResimAlani, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    ArayuzdeCalistir([&] {
                        if (pencere)
                            pencere->pictureLabel->setPixmap(QPixmap::fromImage(sigan));
                    });
                });
            } catch (const std::exception &) {
            }
            // Runs after the try block, so a failed load leaves an empty link.
            ArayuzdeCalistir([&] {
                if (pencere)
                    pencere->arama_ = arama;
            });
        },
        [pencere] {
            if (!pencere)
                return;
            // Buttons are enabled without checking the position; previousClicked and nextClicked
            // enforce the bounds.
            pencere->yukleniyor_ = false;
            pencere->previousButton->setEnabled(true);
            pencere->nextButton->setEnabled(true);
            pencere->busyIndicator->hide();
        },
        this);
}

bool OpeningScreensDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent *>(event)->key();
        if (tus == Qt::Key_Left)
            previousClicked();
        else if (tus == Qt::Key_Right)
            nextClicked();
        else if (!yalnizDegistirici(tus))
            reject();
        else
            return false;
        // Every key except the modifier keys is consumed here, so the focused control never
        // receives it.
        return true;
    }
    if (watched == pictureLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A blank link text counts as no link: the dialog closes as rejected and the opener
        // follows nothing.
        if (arama_.trimmed().isEmpty())
            reject();
        else
            accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orvel
