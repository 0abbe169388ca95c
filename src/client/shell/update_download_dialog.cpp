/*
 * Downloads the program's installer in a modal window that the user cannot close, then starts it,
 * and in every case ends the program. The first Show or activation event starts a background
 * transfer. The transfer posts progress back to showProgress and saves its response and error in
 * shared objects that outlive the dialog. Its finish step goes either to downloadFailed, which
 * shows the error, or to IndirmeBitti, which saves the file as a whole, launches it with "/silent"
 * and then ends the program.
 */
#include "update_download_dialog.h"

#include "client/common/background_task.h"

#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/remote/web_get.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace orvel {

namespace {

// Started through the shell's "open" verb on Windows, so that an installer that
// needs elevation gets its prompt instead of failing.
void KurulumuBaslat(const QString &dosya)
{
#ifdef _WIN32
    // The file path is converted to native separators before being passed to ShellExecuteW.
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(dosya).utf16()),
                  L"/silent", nullptr, SW_SHOWNORMAL);
#else
    QProcess::startDetached(dosya, {QStringLiteral("/silent")});
#endif
}

// Browser-like request headers sent with the installer download.
const QList<QByteArray> kIndirmeBasliklari = {
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8",
    "Accept-Language: en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4",
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/60.0.3112.32 Safari/537.36",
};

QFont tahoma(int piksel, bool kalin)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(piksel);
    f.setBold(kalin);
    return f;
}

}  // namespace

UpdateDownloadDialog::UpdateDownloadDialog(QWidget *owner, int version, QString kurulumAdresi, QString klasor)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint), adres_(std::move(kurulumAdresi)),
      klasor_(std::move(klasor))
{
    setObjectName(QStringLiteral("UpdateDownloadDialog"));
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setModal(true);
    resize(543, 309);

    noticeLabel = new QLabel(BildirimMetni(version), this);
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setAlignment(Qt::AlignCenter);
    noticeLabel->setWordWrap(true);
    noticeLabel->setFont(tahoma(27, false));
    noticeLabel->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("progressPanel"));
    panel->setFixedHeight(58);
    bilgi = new QLabel(panel);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    bilgi->setFont(tahoma(13, true));
    progressBar = new QProgressBar(panel);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedHeight(33);
    progressBar->setTextVisible(false);
    progressBar->setValue(0);
    auto *alt = new QVBoxLayout(panel);
    alt->setContentsMargins(0, 0, 0, 0);
    alt->setSpacing(2);
    alt->addWidget(bilgi);
    alt->addWidget(progressBar);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->addWidget(noticeLabel, 1);
    duzen->addWidget(panel);
}

UpdateDownloadDialog::~UpdateDownloadDialog()
{
    kapaniyor_ = true;
}

QString UpdateDownloadDialog::BildirimMetni(int sunucuVersiyonu)
{
    return QStringLiteral("Orvel Yedek Parça B2B Programının\nYeni versiyonu indirilecektir\n"
                          "Lütfen Bekleyiniz...!\nVersion: ")
           + QString::number(sunucuVersiyonu) + QLatin1Char('-') + QString::number(kIstemciVersiyonu);
}

QString UpdateDownloadDialog::IlerlemeMetni(qint64 alinan, qint64 toplam, const QLocale &yerel)
{
    QLocale l = yerel;
    l.setNumberOptions(QLocale::OmitGroupSeparator);  // "%f" writes no thousands separator
    const double mb = 1024.0 * 1024.0;
    // An unknown or zero total gives 0%, which avoids a division by zero.
    const double yuzde = toplam > 0 ? static_cast<double>(alinan) / toplam * 100.0 : 0.0;
    // For 5 MiB of 10 MiB received this gives "Bilgi: %50.00  İndirilen: 5.00/10.00 Mb" with the
    // locale's decimal separator.
    return QStringLiteral("Bilgi: %") + l.toString(yuzde, 'f', 2) + QStringLiteral("  İndirilen: ")
           + l.toString(alinan / mb, 'f', 2) + QLatin1Char('/') + l.toString(toplam / mb, 'f', 2)
           + QStringLiteral(" Mb");
}

QString UpdateDownloadDialog::KurulumDosyasi() const
{
    return klasor_ + QDir::separator() + QStringLiteral("OrvelSetup.exe");
}

void UpdateDownloadDialog::reject()
{
    // Esc: there is no way back; the download ends the program either way.
}

void UpdateDownloadDialog::closeEvent(QCloseEvent *e)
{
    e->ignore();  // Alt+F4 and the window menu, for the same reason
}

bool UpdateDownloadDialog::event(QEvent *e)
{
    bool sonuc = QDialog::event(e);
    // Shown or activated: either starts the one download of this dialog.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        startDownload();
    return sonuc;
}

void UpdateDownloadDialog::startDownload()
{
    // Show and WindowActivate can both arrive, and more than once, so only the first call gets
    // past this flag.
    if (basladi_)
        return;
    basladi_ = true;
    // Any old installer is removed first, so a failed download does not leave an earlier file
    // behind.
    QFile::remove(KurulumDosyasi());

    // The transfer is a background task so that the window stays responsive;
    // progress comes back as queued calls, dropped once the dialog is gone.
    QPointer<UpdateDownloadDialog> ben(this);
    auto yanit = std::make_shared<WebYanit>();
    auto hata = std::make_shared<QString>();
    GorevBaslat(
        [ben, yanit, hata, adres = adres_] {
            WebIstekAyari ayar;
            ayar.baglantiZamanAsimiMs = 60000;
            ayar.okumaZamanAsimiMs = 60000;
            ayar.basliklar = kIndirmeBasliklari;
            ayar.sikistirmaKabul = true;
            ayar.ilerleme = [ben](qint64 alinan, qint64 toplam) {
                if (!ben)
                    return false;
                QMetaObject::invokeMethod(
                    ben,
                    [ben, alinan, toplam] {
                        if (ben)
                            ben->showProgress(alinan, toplam);
                    },
                    Qt::QueuedConnection);
                return true;
            };
            try {
                *yanit = WebGet(adres, ayar);  // a transfer cut short is an error here
            } catch (const std::exception &e) {
                *hata = QString::fromUtf8(e.what());
            }
            // Only a whole installer is started: an error page is no installer.
            if (hata->isEmpty() && (yanit->durum < 200 || yanit->durum > 299))
                *hata = QStringLiteral("HTTP %1").arg(yanit->durum);
            else if (hata->isEmpty() && yanit->govde.isEmpty())
                *hata = QStringLiteral("boş dosya");
        },
        [ben, yanit, hata] {
            if (!hata->isEmpty())
                ben->downloadFailed(*hata);
            else
                ben->IndirmeBitti(yanit->govde);
        },
        this);
}

void UpdateDownloadDialog::showProgress(qint64 alinan, qint64 toplam)
{
    // Skipped when the server gives no total size, which leaves the bar and text unchanged.
    if (toplam <= 0)
        return;
    bilgi->setText(IlerlemeMetni(alinan, toplam));
    // The bar counts in KiB so that installers beyond 2 GiB still fit an int.
    progressBar->setMaximum(static_cast<int>(toplam / 1024));
    progressBar->setValue(static_cast<int>(alinan / 1024));
}

void UpdateDownloadDialog::downloadFailed(const QString &metin)
{
    MesajGoster(QStringLiteral("Hata Oluştu !\nHata: ") + metin, Hata, DugmeTamam, 2);
    done(QDialog::Rejected);
    // A failed update does not return to the program; it ends after the message.
    ProgramiBitir();
}

void UpdateDownloadDialog::IndirmeBitti(const QByteArray &govde)
{
    // Written only after the whole transfer, and whole or not at all.
    QDir().mkpath(klasor_);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves no partial installer.
    QSaveFile f(KurulumDosyasi());
    bool yazildi = f.open(QIODevice::WriteOnly);
    if (yazildi) {
#ifndef _WIN32
        ::fchmod(f.handle(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
#endif
        yazildi = f.write(govde) == govde.size() && f.commit();
    }
    if (!yazildi) {
        downloadFailed(f.errorString());
        return;
    }
    // The installer is started before the program ends.
    KurulumuBaslat(KurulumDosyasi());
    done(QDialog::Accepted);
    ProgramiBitir();
}

}  // namespace orvel
