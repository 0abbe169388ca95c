/*
 * Builds and shows the program's message boxes. Every public helper fills a MesajIstegi and hands
 * it to sun, which takes the replaceable presenter under a lock, falls back to a real QMessageBox
 * when none is set, and from a worker thread blocks until the UI thread has shown it.
 * MesajKutusuOlustur maps the request's kind and button bits onto standard buttons with Turkish
 * captions through dugmeTablosu, and sonucAl maps the clicked button back through the same table.
 */
#include "message_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvel {

namespace {

std::mutex sunucuKilidi;
MesajSunucu sunucu;

// The rows are scanned in order both to build the button set and to match the focus value and the
// clicked button.
struct DugmeTanimi {
    int deger;
    QMessageBox::StandardButton standart;
    const char *baslik;
    int odak;
    int sonuc;
};

// Button table of the shared dialog: set value, caption, focus argument, result.
const DugmeTanimi dugmeTablosu[] = {
    {DugmeEvet, QMessageBox::Yes, "Evet", 0, SonucEvet},
    {DugmeHayir, QMessageBox::No, "Hayır", 1, SonucHayir},
    {DugmeTamam, QMessageBox::Ok, "Tamam", 2, SonucTamam},
    {DugmeVazgec, QMessageBox::Cancel, "Vazgeç", 3, SonucVazgec},
    {DugmeIptal, QMessageBox::Abort, "İptal", 4, SonucIptal},
    {DugmeTekrar, QMessageBox::Retry, "Tekrar", 5, SonucTekrar},
    {DugmeAtla, QMessageBox::Ignore, "Atla", 6, SonucAtla},
    {DugmeTumuneHayir, QMessageBox::NoToAll, "Tümüne Hayır", 8, 9},
    {DugmeTumuneEvet, QMessageBox::YesToAll, "Tümüne Evet", 9, 10},
    {DugmeYardim, QMessageBox::Help, "Yardım", 10, 0},
};

QString baslikAl(int tip)
{
    switch (tip) {
    case Hata: return QStringLiteral("Hata");
    case Bilgi: return QStringLiteral("Bilgi");
    case Soru: return QStringLiteral("Soru");
    // Any kind other than Hata, Bilgi and Soru is titled as a warning.
    default: return QStringLiteral("Uyarı");
    }
}

QMessageBox::Icon ikonAl(int tip)
{
    switch (tip) {
    case Hata: return QMessageBox::Critical;
    case Bilgi: return QMessageBox::Information;
    case Soru: return QMessageBox::Question;
    default: return QMessageBox::Warning;
    }
}

// The system sound of a message kind.
void sesCal(const MesajIstegi &istek)
{
    if (istek.bicim == MesajIstegi::Duz)
        return;
#ifdef _WIN32
    UINT ses = MB_ICONEXCLAMATION;
    // A general error always sounds as Hata whatever its tip; unknown kinds keep the exclamation
    // sound.
    switch (istek.bicim == MesajIstegi::GenelHata ? int(Hata) : istek.tip) {
    case Hata: ses = MB_ICONHAND; break;
    case Bilgi: ses = MB_ICONASTERISK; break;
    case Soru: ses = MB_ICONQUESTION; break;
    default: break;
    }
    MessageBeep(ses);
#else
    // Other platforms have one beep for every kind.
    QApplication::beep();
#endif
}

int sonucAl(const QMessageBox &kutu)
{
    auto *tiklanan = kutu.clickedButton();
    if (!tiklanan)
        return SonucVazgec;  // closed with Escape or the close button
    // Example: a click on Evet gives QMessageBox::Yes, whose row returns SonucEvet; a standard
    // button with no row gives 0.
    auto standart = kutu.standardButton(tiklanan);
    for (const auto &d : dugmeTablosu)
        if (d.standart == standart)
            return d.sonuc;
    return 0;
}

int gercekGoster(const MesajIstegi &istek)
{
    // The box is deleted as soon as its result is read instead of living on with its parent
    // window.
    std::unique_ptr<QMessageBox> kutu(MesajKutusuOlustur(istek));
    // Sounded before exec, which blocks until the box is closed.
    sesCal(istek);
    kutu->exec();
    return sonucAl(*kutu);
}

int sun(const MesajIstegi &istek)
{
    MesajSunucu s;
    {
        std::lock_guard lock(sunucuKilidi);
        // Copied under the lock and called outside it, so a presenter that shows a message or
        // replaces the presenter does not wait on the non-recursive mutex.
        s = sunucu;
    }
    auto goster = [&] { return s ? s(istek) : gercekGoster(istek); };
    // From another thread the box is shown on the UI thread while the caller blocks; sonuc is
    // written there before the wait ends.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        int sonuc = 0;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { sonuc = goster(); }, Qt::BlockingQueuedConnection);
        return sonuc;
    }
    return goster();
}

}  // namespace

QMessageBox *MesajKutusuOlustur(const MesajIstegi &istek)
{
    QWidget *ebeveyn = QApplication::activeWindow();
    auto *kutu = new QMessageBox(ebeveyn);
    kutu->setText(istek.metin);
    QFont yazi = kutu->font();
    yazi.setPointSize(MesajFontBoyu);
    kutu->setFont(yazi);
    // General errors and plain messages ignore tip, buttons and focus: the title is the
    // application name and there is only an OK button.
    if (istek.bicim == MesajIstegi::GenelHata) {
        kutu->setWindowTitle(QApplication::applicationDisplayName());
        kutu->setIcon(QMessageBox::Critical);
        kutu->setStandardButtons(QMessageBox::Ok);
        return kutu;
    }
    if (istek.bicim == MesajIstegi::Duz) {
        kutu->setWindowTitle(QApplication::applicationDisplayName());
        kutu->setIcon(QMessageBox::NoIcon);
        kutu->setStandardButtons(QMessageBox::Ok);
        return kutu;
    }
    // Standart requests take the caller's title, or the application name when it is empty; the
    // others take the title of their kind.
    if (istek.bicim != MesajIstegi::Standart)
        kutu->setWindowTitle(baslikAl(istek.tip));
    else
        kutu->setWindowTitle(istek.baslik.isEmpty() ? QApplication::applicationDisplayName() : istek.baslik);
    kutu->setIcon(ikonAl(istek.tip));
    QMessageBox::StandardButtons set;
    for (const auto &d : dugmeTablosu)
        if (istek.dugmeler & d.deger)
            set |= d.standart;
    // A mask with no known bit still gets OK, so the box always has a button that closes it.
    if (set == QMessageBox::NoButton)
        set = QMessageBox::Ok;
    kutu->setStandardButtons(set);
    QAbstractButton *odakDugmesi = nullptr;
    for (const auto &d : dugmeTablosu) {
        if (auto *b = kutu->button(d.standart)) {
            // Only buttons present in the box are renamed to the table's Turkish captions.
            b->setText(QString::fromUtf8(d.baslik));
            // Example: odak 1 picks Hayır when the mask included DugmeHayir; a focus value without
            // a present button leaves Qt's own default.
            if (d.odak == istek.odak)
                odakDugmesi = b;
        }
    }
    if (odakDugmesi) {
        // First in the tab order and focused, so that Enter presses it.
        const auto dugmeler = kutu->buttons();
        QWidget *onceki = odakDugmesi;
        // Chains the tab order from the focused button through the rest in the box's own button
        // order.
        for (auto *b : dugmeler)
            if (b != odakDugmesi) {
                QWidget::setTabOrder(onceki, b);
                onceki = b;
            }
        kutu->setDefaultButton(qobject_cast<QPushButton *>(odakDugmesi));
        odakDugmesi->setFocus();
    }
    return kutu;
}

// Returns the Sonuc value of the clicked button, or SonucVazgec when the box is closed without
// one.
int MesajGoster(const QString &metin, int tip, int dugmeler, int odak, int)
{
    MesajIstegi istek;
    istek.metin = metin;
    istek.tip = tip;
    istek.dugmeler = dugmeler;
    istek.odak = odak;
    return sun(istek);
}

void DuzMesaj(const QString &metin)
{
    MesajIstegi istek;
    istek.bicim = MesajIstegi::Duz;
    istek.metin = metin;
    // The result is dropped; a plain message offers only OK.
    sun(istek);
}

void StandartUyari(const QString &metin)
{
    MesajIstegi istek;
    istek.bicim = MesajIstegi::Standart;
    istek.metin = metin;
    istek.tip = Uyari;
    sun(istek);
}

void StandartBilgi(const QString &metin)
{
    MesajIstegi istek;
    istek.bicim = MesajIstegi::Standart;
    istek.metin = metin;
    istek.tip = Bilgi;
    // An explicit title, so the box reads "Bilgi" rather than the application name.
    istek.baslik = QStringLiteral("Bilgi");
    sun(istek);
}

void GenelHataMesaji(const QString &metin)
{
    MesajIstegi istek;
    istek.bicim = MesajIstegi::GenelHata;
    istek.metin = metin;
    istek.tip = Hata;
    sun(istek);
}

MesajSunucu MesajSunucuAyarla(MesajSunucu yeni)
{
    std::lock_guard lock(sunucuKilidi);
    // The swap hands back the previous presenter so a test can restore it; an empty one brings
    // back the real dialog.
    std::swap(sunucu, yeni);
    return yeni;
}

}  // namespace orvel
