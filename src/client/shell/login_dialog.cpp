/*
 * Runs the login: the dialog shows the artwork, name and password, and remembers them in a
 * settings file. On Giriş, loginClicked finds the outside address in a background task. Devamet
 * then sets up the connection and credentials and asks for the user's record in a second task.
 * Denetle checks the client version, whether the record exists and its active flag, saves the
 * settings and accepts. Each failure re-enables the button; an outdated version, a missing record
 * or a refused account choice calls ProgramiBitir.
 */
#include "client/shell/login_dialog.h"

#include "client/common/artwork.h"
#include "client/common/background_task.h"
#include "client/common/busy_indicator.h"
#include "client/common/folders.h"
#include "client/common/login_settings.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/messages/access_request_dialog.h"
#include "client/remote/call_frames.h"
#include "client/remote/connection.h"
#include "client/remote/web_get.h"
#include "client/shell/update_download_dialog.h"
#include "client/widgets/upper_case_validator.h"
#include "identity/workstation_identity.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace orvel {

namespace {

// A font of the given family at an exact pixel size.
QFont yazi(const QString &aile, int piksel, bool kalin)
{
    QFont f(aile);
    f.setPixelSize(piksel);
    f.setBold(kalin);
    return f;
}

QLabel *kirmiziEtiket(const QString &metin, QWidget *ebeveyn)
{
    auto *l = new QLabel(metin, ebeveyn);
    l->setStyleSheet(QStringLiteral("color: white; background: rgb(226, 10, 23); padding: 2px;"));
    return l;
}

const char *const kKartMetni = "Orvel Otomotiv Yedek Parça\n"
                               "Organize Sanayi Bölgesi 12. Cadde\n"
                               "No: 4 Selçuklu / KONYA\n"
                               "siparis@orvel.example\n"
                               "www.orvel.example\n"
                               "Tel: 0332 000 00 00\n"
                               "GSM: 0532 000 00 00";

}  // namespace

// Fills in the real endpoints, the settings file path inside the settings folder, the install
// folder and the machine id. istasyonYaz captures the id by value and, when called, writes the
// workstation name, user, inner address and id into a record.
GirisOrtami GirisOrtami::gercek()
{
    GirisOrtami o;
    o.uclar = Endpoints::built();
    o.ayarDosyasi = AyarKlasoru() + QDir::separator() + QStringLiteral("ayar.ini");
    o.kurulumKlasoru = YerelUygulamaKlasoru();
    o.bilgisayarId = BilgisayarIdAl();
    o.istasyonYaz = [id = o.bilgisayarId](TSonucBilgisi &k) {
        k.setBilgiSayarAdi(BilgisayarAdiAl());
        k.setBilgisayarKullanici(KullaniciAdiAl());
        k.setIcip(IcIpAl());
        k.setBILGISAYARID(id);
    };
    return o;
}

// Asks the echo address for this machine's outside address, up to denemeSayisi times. Each attempt
// waits at most 15 s to connect and 1.5 s to read. A 2xx answer returns its trimmed body; any
// other status or a thrown error waits beklemeMs and tries again. With 3 attempts and 500 ms, a
// failing service costs three attempts and two 500 ms pauses. A count of zero or less returns
// empty at once.
QString DisIpBul(const QString &ipAdresi, int denemeSayisi, int beklemeMs)
{
    WebIstekAyari ayar;
    ayar.baglantiZamanAsimiMs = 15000;
    ayar.okumaZamanAsimiMs = 1500;
    for (int deneme = 1; deneme <= denemeSayisi; ++deneme) {
        try {
            // An error page is no address: it fails the attempt like a lost connection.
            const WebYanit yanit = WebGet(ipAdresi, ayar);
            if (yanit.durum >= 200 && yanit.durum < 300)
                return QString::fromUtf8(yanit.govde).trimmed();
        } catch (const std::exception &) {
        }
        // No pause after the last attempt.
        if (deneme < denemeSayisi)
            QThread::msleep(beklemeMs);
    }
    return {};  // counts as no address; the login reports it
}

QString DisIpYokMetni()
{
    return QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !");
}

// The dialog keeps references to the caller's connection and record and writes both on success, so
// they must outlive it.
LoginDialog::LoginDialog(QWidget *owner, Connection &bagim, TSonucBilgisi &Bilgim, GirisOrtami ortam)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), bagim_(bagim), Bilgim_(Bilgim),
      ortam_(std::move(ortam))
{
    kurArayuz();
    // prepare fills widgets, so it runs after kurArayuz has built them.
    prepare();
}

void LoginDialog::kurArayuz()
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Giriş"));
    setFont(yazi(QStringLiteral("Tahoma"), 13, true));
    setFixedSize(368, 550);

    auto *logo = new QLabel(this);
    logo->setPixmap(LogoResmi(QSize(330, 94)));
    logo->setAlignment(Qt::AlignCenter);

    cardLabel = new QLabel(QString::fromUtf8(kKartMetni), this);
    cardLabel->setObjectName(QStringLiteral("cardLabel"));
    cardLabel->setAlignment(Qt::AlignCenter);
    cardLabel->setWordWrap(true);  // a long address line wraps instead of being cut
    cardLabel->setFont(yazi(QStringLiteral("Arial"), 15, true));
    cardLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // A white shadow offset by one pixel with no blur sets the black text off from the background.
    auto *golge = new QGraphicsDropShadowEffect(cardLabel);
    golge->setColor(Qt::white);
    golge->setOffset(1, 1);
    golge->setBlurRadius(0);
    cardLabel->setGraphicsEffect(golge);

    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    benihatirla->setChecked(true);
    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setEchoMode(QLineEdit::Password);
    // Both fields upper-case their input and pass key presses to eventFilter, which handles Enter.
    for (auto *e : {adi, sifre}) {
        e->setValidator(new UpperCaseValidator(e));
        e->installEventFilter(this);
    }

    loginButton = new QPushButton(QStringLiteral("Giriş"), this);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    cancelButton = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    busyIndicator = new BusyIndicator(this);
    busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    busyIndicator->setFixedSize(28, 28);
    busyIndicator->hide();
    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::loginClicked);
    // Vazgeç ends the program rather than rejecting the dialog.
    connect(cancelButton, &QPushButton::clicked, this, [] { ProgramiBitir(); });

    auto *alanlar = new QGridLayout;
    alanlar->addWidget(kirmiziEtiket(QStringLiteral(" Kullanıcı Adı:"), this), 0, 0);
    alanlar->addWidget(adi, 0, 1);
    alanlar->addWidget(kirmiziEtiket(QStringLiteral(" Şifre:"), this), 1, 0);
    alanlar->addWidget(sifre, 1, 1);
    alanlar->addWidget(benihatirla, 2, 1);

    auto *dugmeler = new QHBoxLayout;
    dugmeler->addWidget(loginButton);
    dugmeler->addWidget(busyIndicator);
    dugmeler->addWidget(cancelButton);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(18, 14, 18, 18);
    duzen->addWidget(logo);
    duzen->addWidget(cardLabel);
    duzen->addStretch();
    duzen->addLayout(alanlar);
    duzen->addSpacing(8);
    duzen->addLayout(dugmeler);
}

void LoginDialog::paintEvent(QPaintEvent *)
{
    // The login artwork: a light sheet over the distributor's colours.
    QPainter p(this);
    // A vertical gradient runs from near white at the top through grey-blue to dark at the bottom;
    // then the last 6 px are painted red.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(245, 246, 248));
    g.setColorAt(0.55, QColor(214, 219, 226));
    g.setColorAt(1.0, QColor(67, 76, 88));
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, height() - 6, width(), 6), QColor(226, 10, 23));
}

void LoginDialog::prepare()
{
    // The endpoints are set before any other step uses them.
    UcNoktalariAyarla(ortam_.uclar);
    idsi_ = ortam_.bilgisayarId;
    AyarDosyasi dosya(ortam_.ayarDosyasi);
    // Without a settings file the box stays checked as built, and both fields stay empty.
    if (dosya.varmi()) {
        LoginSettings ayar = dosya.oku();
        benihatirla->setChecked(ayar.hatirla);
        // The saved name and password are filled in only when the saved remember flag is set.
        if (benihatirla->isChecked()) {
            adi->setText(ayar.isim);
            sifre->setText(ayar.sifre);
        }
    }
    // Typing starts in the name, or in the password when the name is remembered.
    (adi->text().isEmpty() ? adi : sifre)->setFocus();
}

bool LoginDialog::eventFilter(QObject *nesne, QEvent *olay)
{
    // Only Return or Enter key presses are handled here; every other event goes on as usual.
    if (olay->type() != QEvent::KeyPress)
        return QDialog::eventFilter(nesne, olay);
    auto *tus = static_cast<QKeyEvent *>(olay);
    if (tus->key() != Qt::Key_Return && tus->key() != Qt::Key_Enter)
        return QDialog::eventFilter(nesne, olay);
    // The filter is installed only on adi and sifre, so the object is one of those two fields.
    auto *kutu = qobject_cast<QLineEdit *>(nesne);
    // A blank field beeps, shows a warning naming that field and keeps the focus. Enter in a
    // filled name moves to the password. Enter in a filled password logs in unless a login is
    // already running.
    if (kutu->text().trimmed().isEmpty()) {
        QApplication::beep();
        StandartUyari(kutu == adi ? QStringLiteral("Lütfen kullanıcı adını giriniz !")
                                  : QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        kutu->selectAll();
        kutu->setFocus();
    } else if (kutu == adi) {
        sifre->selectAll();
        sifre->setFocus();
    } else if (loginButton->isEnabled()) {
        loginClicked();
    }
    return true;  // Enter never reaches the dialog's default button
}

void LoginDialog::mesgulGoster(bool goster)
{
    busyIndicator->setVisible(goster);
}

void LoginDialog::loginClicked()
{
    // The button stays disabled until a failure re-enables it or the dialog is accepted.
    loginButton->setText(QStringLiteral("Bağlanıyor..."));
    loginButton->setEnabled(false);
    mesgulGoster(true);
    // The address string is shared by the worker and the finish callback, so it lives until both
    // have run.
    auto ip = std::make_shared<QString>();
    // The worker gets copies of the address URL and counts and writes only into the shared string.
    GorevBaslat([ip, adres = ortam_.uclar.ipEchoUrl, n = ortam_.ipDenemeSayisi,
                 ms = ortam_.ipBeklemeMs] { *ip = DisIpBul(adres, n, ms); },
                [this, ip] {
                    // The finish callback restores the caption, hides the indicator and carries on
                    // with the address found.
                    loginButton->setText(QStringLiteral("Giriş!"));
                    mesgulGoster(false);
                    Devamet(*ip);
                },
                this);
}

// Shows the message, then re-enables Giriş and selects the name for a new try.
void LoginDialog::basarisiz(const QString &metin, int tip)
{
    MesajGoster(metin, tip, DugmeTamam, 2);
    loginButton->setEnabled(true);
    adi->selectAll();
    adi->setFocus();
}

void LoginDialog::Devamet(const QString &ip)
{
    // With no outside address the login stops before any server call, and only the button comes
    // back.
    if (ip.trimmed().isEmpty()) {
        MesajGoster(DisIpYokMetni(), Hata, DugmeTamam, 2);
        loginButton->setEnabled(true);
        return;
    }
    // The address goes into the live record before the record call.
    Bilgim_.setDisip(ip);
    bagim_.setHostName(SunucuAdi());
    bagim_.setPort(QString::number(ortam_.uclar.serverPort));
    bagim_.setScheme(ortam_.uclar.serverScheme, ortam_.uclar.caFile);
    // The typed name and password go with the login call, and stay in memory
    // for a later call whose session has ended.
    bagim_.kimlik().set(adi->text(), sifre->text());
    // KullaniciBilgisiAl runs in the background and fills this shared answer.
    auto yanit = std::make_shared<Yanit>();
    GorevBaslat([this, yanit] { *yanit = KullaniciBilgisiAl(); },
                [this, yanit] {
                    mesgulGoster(false);
                    // Without a record the credentials are cleared. Status 401 gives the
                    // wrong-password message, 429 shows the server's own text, and any other case
                    // reports a connection error.
                    if (!yanit->kayit) {
                        bagim_.kimlik().clear();
                        if (yanit->durum == 401)
                            basarisiz(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"), Uyari);
                        else if (yanit->durum == 429)
                            basarisiz(yanit->metin, Uyari);
                        else
                            basarisiz(QStringLiteral("Bağlantı Kurulamadı !"), Hata);
                        return;
                    }
                    // The live record is written here, on the UI thread.
                    Bilgim_.Kopyala(*yanit->kayit);
                    Denetle();
                },
                this);
}

// Returns an answer with an empty record on any failure. Only a ConnectionError carries a status
// and text, which lets Devamet tell 401 and 429 apart; a true IsciCagrisi result or any other
// exception gives a default Yanit.
LoginDialog::Yanit LoginDialog::KullaniciBilgisiAl()
{
    Yanit y;
    try {
        if (IsciCagrisi(bagim_, [&](TServerMethods1Client &p) { y.kayit = p.BuyukGetir(idsi_); }))
            return {};
    } catch (const ConnectionError &e) {
        return {std::nullopt, e.durum(), QString::fromUtf8(e.what())};
    } catch (const std::exception &) {
        return {};
    }
    if (!y.kayit)
        return {};
    // The server's record is copied, and the workstation fields and a second address lookup are
    // written into the copy, so Bilgim_ is not touched here. That lookup's result, empty if it
    // fails, replaces the address Devamet set, because Kopyala later copies this record over
    // Bilgim_.
    TSonucBilgisi kayit;
    kayit.Kopyala(*y.kayit);
    if (ortam_.istasyonYaz)
        ortam_.istasyonYaz(kayit);
    kayit.setDisip(DisIpBul(ortam_.uclar.ipEchoUrl, ortam_.ipDenemeSayisi, ortam_.ipBeklemeMs));
    y.kayit = kayit;
    return y;
}

void LoginDialog::Denetle()
{
    // A server version other than kIstemciVersiyonu shows the update download and then calls
    // ProgramiBitir.
    if (Bilgim_.Version() != kIstemciVersiyonu) {
        UpdateDownloadDialog indir(this, Bilgim_.Version(), ortam_.uclar.installerUrl, ortam_.kurulumKlasoru);
        indir.exec();
        ProgramiBitir();
    }
    // A record that does not exist opens the access request form with the machine id, then calls
    // ProgramiBitir.
    if (!Bilgim_.Varmi()) {
        AccessRequestDialog form(this, WebAdresi(), idsi_);
        form.exec();
        ProgramiBitir();
    }
    // The server has checked the name and password (a wrong pair is refused
    // before any record is answered); the record names the same user.
    try {
        // Name, password and remember flag are written after every login the server answered with
        // a record, before the active check.
        AyarDosyasi(ortam_.ayarDosyasi).yaz({adi->text(), sifre->text(), benihatirla->isChecked()});
    } catch (const std::exception &e) {
        // Not fatal: the login goes on, but the user learns why nothing is remembered.
        MesajGoster(QString::fromUtf8(e.what()), Uyari, DugmeTamam, 2);
    }
    // An inactive user (AKTIF not 1) gets the wrong-password message and the credentials are
    // cleared; the settings are already written by then.
    if (Bilgim_.AKTIF() != 1) {
        bagim_.kimlik().clear();
        basarisiz(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"), Uyari);
        return;
    }
    // Customer types 1 and 2 must pick an account when cariSec is set, and a false answer ends the
    // program. Without cariSec the choice is skipped.
    const int tip = Bilgim_.MusteriTipi();
    if ((tip == 1 || tip == 2) && ortam_.cariSec && !ortam_.cariSec(this, Bilgim_))
        ProgramiBitir();
    accept();
}

}  // namespace orvel
