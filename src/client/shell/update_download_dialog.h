#pragma once
// "Dosya İndir": downloads the installer of the version the server expects,
// starts it silently and ends the program. There is no way back to the login.
#include <QDialog>
#include <QLocale>
#include <atomic>

class QLabel;
class QProgressBar;

namespace orvel {

inline constexpr int kIstemciVersiyonu = 3;

class UpdateDownloadDialog : public QDialog {
    Q_OBJECT
public:
    // klasor: where the installer is written (the local application-data folder).
    UpdateDownloadDialog(QWidget *owner, int version, QString kurulumAdresi, QString klasor);
    ~UpdateDownloadDialog() override;

    static QString BildirimMetni(int sunucuVersiyonu);
    static QString IlerlemeMetni(qint64 alinan, qint64 toplam, const QLocale &yerel = QLocale());
    QString KurulumDosyasi() const;
    bool basladi() const { return basladi_; }

    QLabel *noticeLabel = nullptr;
    QLabel *bilgi = nullptr;
    QProgressBar *progressBar = nullptr;

    // Neither Esc nor closing the window ends the dialog: only the download does.
    void reject() override;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void startDownload();
    void showProgress(qint64 alinan, qint64 toplam);
    void downloadFailed(const QString &metin);
    void IndirmeBitti(const QByteArray &govde);

    QString adres_;
    QString klasor_;
    bool basladi_ = false;
    std::atomic<bool> kapaniyor_{false};
};

}  // namespace orvel
