// The customer selection against a real orvel-server: the search text, the
// board's counters, the choice and its limits, "Vazgeç" from both openers,
// the main window after a change, and the PDF reports of the popup menu.
#include "client/account/statement_page.h"
#include "client/catalogue/stock_page.h"
#include "client/common/background_task.h"
#include "client/common/folders.h"
#include "client/orders/balances_window.h"
#include "client/orders/basket_page.h"
#include "client/reps/customer_selection_dialog.h"
#include "client/reps/report_date_dialog.h"
#include "client/shell/login_dialog.h"
#include "client/shell/main_window.h"
#include "client/widgets/grid.h"
#include "reps_fixture.h"
#include "support/modal_wait.h"
#include "support/wait.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

using namespace orvel;
using test::ModalBekleyici;

namespace {

// Shared base for the dialog cases: it builds a live dialog on the fixture's connection and
// session, and finds rows in the dialog's CARILER record set by the CARINO field.
class CariSecimiTest : public test::TemsilciTesti {
protected:
    std::unique_ptr<CustomerSelectionDialog> ac()
    {
        // The dialog is built with no parent. The caller owns the returned pointer, so each case
        // closes the dialog when that pointer goes out of scope.
        auto d = std::make_unique<CustomerSelectionDialog>(nullptr, bagc, sbilgi);
        // The basket count and the state counters are filled before show(). The counter case reads
        // the button texts straight after ac(), so these two calls must stay ahead of it.
        d->SepetSayisiYaz();
        d->TusSonuclari();
        d->show();
        return d;
    }

    // The row of a customer in the dialog's list, -1 when absent.
    static int satir(CustomerSelectionDialog &d, int carino)
    {
        // This is a linear scan that returns the first row whose CARINO equals carino. If the same
        // number appears twice, the earlier row wins.
        for (int r = 0; r < d.CARILER.recordCount(); ++r)
            if (d.CARILER.asInteger(r, d.CARILER.fieldIndex(u"CARINO")) == carino)
                return r;
        return -1;
    }

    // The first row of another customer than the session's, -1 when there is none.
    int baskaCariSatiri(CustomerSelectionDialog &d) const
    {
        // Cases use this row so that choosing it, or reporting on it, can be told apart from the
        // session's own customer. When the list holds only the session's customer, it returns -1
        // and the callers' ASSERT_GE stops the case.
        for (int r = 0; r < d.CARILER.recordCount(); ++r)
            if (d.CARILER.asInteger(r, d.CARILER.fieldIndex(u"CARINO")) != sbilgi.CARINO())
                return r;
        return -1;
    }

    static QString alan(CustomerSelectionDialog &d, int r, const char16_t *ad)
    {
        // The field index is looked up by name on every call. An unknown name gives whatever index
        // fieldIndex returns for it.
        return d.CARILER.asText(r, d.CARILER.fieldIndex(ad));
    }
};

// "Vazgeç" as the user clicks it: the observed program end unwinds the click.
void vazgecTikla(CustomerSelectionDialog &d)
{
    // The fixture's program-end hook counts in bitisler. The click is expected to unwind with
    // ProgramExit, and EXPECT_THROW catches it so the exception does not escape the modal waiter
    // that runs this function.
    EXPECT_THROW(d.cancelButton->click(), ProgramExit);
}

// Types Turkish text key by key, as a keyboard would.
void yaz(QWidget *w, const QString &metin)
{
    for (const QChar c : metin) {
        // Each character is sent with Qt::Key_unknown and the character as its text. The box's own
        // handling therefore decides the capital letter: the next case types "kıral " and expects
        // "KIRAL ".
        QKeyEvent bas(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &bas);
    }
}

TEST(CariAramaMetni, IsSentWithDotlessIAsIAndTrimmed)
{
    const struct {
        const char *kutu, *giden;
    } durumlar[] = {{"AHMET", "AHMET"}, {"  YILMAZ OTO ", "YILMAZ OTO"}, {"   ", ""}, {"KAPIı", "KAPIi"}, {"ı", "i"}};
    for (const auto &d : durumlar)
        EXPECT_EQ(CustomerSelectionDialog::AramaMetni(QString::fromUtf8(d.kutu)), QString::fromUtf8(d.giden)) << d.kutu;
}

TEST_F(CariSecimiTest, TypedTextReachesTheServerInCapitalsAndBlanksListEveryone)
{
    auto d = ac();
    yaz(d->aramaKutusu, QStringLiteral("kıral "));
    EXPECT_EQ(d->aramaKutusu->text(), QStringLiteral("KIRAL "));
    // Return sends exactly one CariAra call. Its second parameter is the trimmed "KIRAL", although
    // the box still shows the trailing blank.
    QTest::keyClick(d->aramaKutusu, Qt::Key_Return);
    ASSERT_EQ(cagrilar("CariAra").size(), 1u);
    EXPECT_EQ(cagrilar("CariAra")[0][1].toString(), "KIRAL");
    // The box keeps its text, all of it selected for the next search.
    EXPECT_EQ(d->aramaKutusu->selectedText(), QStringLiteral("KIRAL "));

    // Blanks trim to an empty search, which lists every customer. The demo data has more than
    // three customers, including the session's own.
    d->aramaKutusu->setText("    ");
    QTest::keyClick(d->aramaKutusu, Qt::Key_Return);
    EXPECT_EQ(cagrilar("CariAra").back()[1].toString(), "");
    const int hepsi = d->CARILER.recordCount();
    EXPECT_GT(hepsi, 3);
    EXPECT_NE(satir(*d, sbilgi.CARINO()), -1);

    // "Tüm Carileri Listeler" empties the box and lists the same customers.
    d->aramaKutusu->setText("DEMO");
    // The button clears the box and sends the same empty search. It then focuses row 0 and shows
    // the details panel, and the list is as long as the one from the empty search.
    d->tumCarilerButton->click();
    EXPECT_TRUE(d->aramaKutusu->text().isEmpty());
    EXPECT_EQ(cagrilar("CariAra").back()[1].toString(), "");
    EXPECT_EQ(d->CARILER.recordCount(), hepsi);
    EXPECT_EQ(d->grid->focusedRecord(), 0);
    EXPECT_TRUE(d->detailsPanel->isVisibleTo(d.get()));
}

TEST_F(CariSecimiTest, CountersShowTheServersFiguresAndAnEmptyBasketFigure)
{
    std::optional<TTusSonuclari> t;
    int sepet = 0;
    // Reference figures come straight from the server over the fixture's connection, outside the
    // dialog.
    DuzCagri(bagc, [&](TServerMethods1Client &p) {
        t = p.TusSonuclariVer(sbilgi);
        sepet = p.SepetSayisi(sbilgi);
    });
    ASSERT_TRUE(t);
    auto d = ac();
    // Button 0 is the basket and buttons 1 to 6 are the six order states in this order, so
    // beklenen[i] is compared with button i+1.
    const int beklenen[] = {t->Alindi(),     t->Onaylandi(), t->Goruldu(), t->ParcaliHazirlandi(),
                            t->Hazirlandi(), t->SevkEdildi()};
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(beklenen[i], 0) << "state " << i + 1;  // the demo has orders in every state
        EXPECT_EQ(d->durumTuslari[i + 1]->text(), QString::number(beklenen[i]));
    }
    // A basket count below 1 shows as empty text, never as "0".
    EXPECT_EQ(d->durumTuslari[0]->text(), sepet < 1 ? QString() : QString::number(sepet));
    EXPECT_EQ(d->durumTuslari[2]->toolTip(), QStringLiteral("Onaylanan Siparişler"));

    // No basket lines and no approved orders: the basket figure is empty, the approved counter 0.
    veritabaninda("DELETE FROM sepet");
    veritabaninda("UPDATE siparis SET durum = 1 WHERE durum = 2");
    auto bos = ac();
    EXPECT_EQ(bos->durumTuslari[0]->text(), QString());
    EXPECT_EQ(bos->durumTuslari[2]->text(), "0");
    bos->durumTuslari[2]->click();
    EXPECT_EQ(bos->CARILER.recordCount(), 0);
    EXPECT_FALSE(bos->detailsPanel->isVisibleTo(bos.get()));
}

TEST_F(CariSecimiTest, StateButtonsSendTheirCodes)
{
    auto d = ac();
    // The check below expects seven calls in click order: button i sends state code i+1 to
    // CariSepetVer.
    for (int i = 0; i < CustomerSelectionDialog::kDurumSayisi; ++i)
        d->durumTuslari[i]->click();
    const auto c = cagrilar("CariSepetVer");
    ASSERT_EQ(c.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c[i][1].toInt(), i + 1);
    // The last list: customers with shipped orders, the demo dealer among them.
    EXPECT_NE(satir(*d, sbilgi.CARINO()), -1);
}

TEST_F(CariSecimiTest, DetailsFollowTheFocusedRow)
{
    auto d = ac();
    d->tumCarilerButton->click();
    const int r = satir(*d, sbilgi.CARINO());
    ASSERT_GE(r, 0);
    d->grid->setFocusedRecord(r);
    EXPECT_EQ(d->ayrinti("CariKod:"), alan(*d, r, u"CARIKOD"));
    EXPECT_EQ(d->ayrinti("Cari Adı:"), alan(*d, r, u"CARIADI"));
    // The address puts ADRES1, ADRES2 and ILCE on their own lines, with "/" before IL. The balance
    // is TLBAKIYE with two decimals in the fixture's Turkish locale, followed by the DURUM text.
    EXPECT_EQ(d->ayrinti("Adres:"), alan(*d, r, u"ADRES1") + "\n" + alan(*d, r, u"ADRES2") + "\n" + alan(*d, r, u"ILCE")
                                        + "/" + alan(*d, r, u"IL"));
    EXPECT_EQ(d->ayrinti("Vergi D.:"), alan(*d, r, u"VERGIDAIRESI") + "/" + alan(*d, r, u"VERGINO"));
    const double bakiye = d->CARILER.asDouble(r, d->CARILER.fieldIndex(u"TLBAKIYE"));
    EXPECT_EQ(d->ayrinti("Bakiye:"), QLocale().toString(bakiye, 'f', 2) + " " + alan(*d, r, u"DURUM"));
}

TEST_F(CariSecimiTest, ChoosingWritesTheThreeFieldsOnlyAndNotForANonPositiveNumber)
{
    auto d = ac();
    d->tumCarilerButton->click();
    const int r = baskaCariSatiri(*d);
    ASSERT_GE(r, 0);
    const TSonucBilgisi once = sbilgi;

    // A row without a customer number cannot be chosen.
    const QVariant carino = d->CARILER.value(r, d->CARILER.fieldIndex(u"CARINO"));
    d->CARILER.setValue(r, d->CARILER.fieldIndex(u"CARINO"), 0);
    d->grid->setFocusedRecord(r);
    d->selectButton->click();
    EXPECT_EQ(sbilgi, once);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);

    d->CARILER.setValue(r, d->CARILER.fieldIndex(u"CARINO"), carino);
    d->grid->setFocusedRecord(r);
    d->selectButton->click();
    // Only CARINO, carikod and CariAdi change. Every other field of sbilgi must match its value
    // before the choice, and the program-end hook must not have run.
    TSonucBilgisi beklenen = once;
    beklenen.setCARINO(carino.toInt());
    beklenen.setcarikod(alan(*d, r, u"CARIKOD"));
    beklenen.setCariAdi(alan(*d, r, u"CARIADI"));
    EXPECT_EQ(sbilgi, beklenen);
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(bitisler, 0);
}

TEST_F(CariSecimiTest, CancelEndsTheProgramFromTheLogin)
{
    GirisOrtami ortam;
    // The login environment's chooser is wired to CariSecimiGoster on the fixture's connection.
    // The waiter is created before the call so that it acts on the modal dialog once that dialog
    // opens.
    ortam.cariSec = [this](QWidget *sahip, TSonucBilgisi &b) { return CariSecimiGoster(sahip, bagc, b); };
    bool secildi = true;
    ModalBekleyici<CustomerSelectionDialog> vazgec(vazgecTikla);
    secildi = ortam.cariSec(nullptr, sbilgi);
    EXPECT_TRUE(vazgec.calisti());
    EXPECT_EQ(bitisler, 1);
    // Besides ending the program, the chooser returns false.
    EXPECT_FALSE(secildi);  // the login ends the program for this too
}

TEST_F(CariSecimiTest, CancelEndsTheProgramFromTheMainWindowAndAChangeResetsIt)
{
    Endpoints uclar;
    uclar.serverHost = "127.0.0.1";
    uclar.serverPort = aktarici->port();
    // The window connects to the relay, not to the server, so its calls are recorded. The session
    // key is copied so the window works as the representative.
    MainWindow f(uclar, sbilgi);
    f.sbilgi = sbilgi;
    f.bagc.ayarlar().kimlik = bagc.ayarlar().kimlik;  // the representative's session
    f.GirisYap();
    ASSERT_TRUE(f.musteritus->isVisibleTo(&f));
    {
        // The scope ends this waiter before the next one, so each waiter meets only its own
        // opening of the dialog.
        ModalBekleyici<CustomerSelectionDialog> vazgec(vazgecTikla);
        f.musteritus->click();
        EXPECT_TRUE(vazgec.calisti());
    }
    EXPECT_EQ(bitisler, 1);

    // Another customer: the header, the basket, the stock page and the statement follow.
    f.tabs->setCurrentWidget(f.cariEkstreSayfasi);
    int yeniCari = 0;
    QString yeniAd;
    {
        ModalBekleyici<CustomerSelectionDialog> sec([&](CustomerSelectionDialog &d) {
            d.tumCarilerButton->click();
            for (int r = 0; r < d.CARILER.recordCount(); ++r)
                if (d.CARILER.asInteger(r, d.CARILER.fieldIndex(u"CARINO")) != f.sbilgi.CARINO()) {
                    yeniCari = int(d.CARILER.asInteger(r, d.CARILER.fieldIndex(u"CARINO")));
                    yeniAd = d.CARILER.asText(r, d.CARILER.fieldIndex(u"CARIADI"));
                    d.grid->setFocusedRecord(r);
                    break;
                }
            d.selectButton->click();
        });
        f.musteritus->click();
        EXPECT_TRUE(sec.calisti());
    }
    ASSERT_GT(yeniCari, 0);
    EXPECT_EQ(f.sbilgi.CARINO(), yeniCari);
    EXPECT_EQ(f.cariadilbl->text(), yeniAd);
    EXPECT_EQ(f.tabs->currentWidget(), f.stokSayfasi);
    EXPECT_EQ(f.tabs->tabText(f.tabs->indexOf(f.stokSayfasi)), QStringLiteral("0=Stok Listesi"));
    // The basket and statement loads arrive in the background. The case therefore polls the
    // recorded calls until the latest one carries the new customer as its first parameter.
    EXPECT_TRUE(test::bekle([&] {
        const auto c = cagrilar("SepetVer2");
        return !c.empty() && c.back()[0].toInt() == yeniCari;
    }));

    f.tabs->setCurrentWidget(f.cariEkstreSayfasi);
    EXPECT_TRUE(test::bekle([&] {
        const auto c = cagrilar("CariEkstreVer");
        return !c.empty() && c.back()[0].toInt() == yeniCari;
    }));
    // The window's background loads end before it goes.
    GorevHavuzu().waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(CariSecimiTest, BalancesOpenForTheRowsCustomerAndTheSessionKeepsItsOwn)
{
    auto d = ac();
    d->tumCarilerButton->click();
    const int r = baskaCariSatiri(*d);
    ASSERT_GE(r, 0);
    d->grid->setFocusedRecord(r);
    const int satirCari = int(d->CARILER.asInteger(r, d->CARILER.fieldIndex(u"CARINO")));
    const TSonucBilgisi once = sbilgi;
    bool buyuk = false;
    int pencereCari = 0;
    QStringList gorunen;
    // The balances window is inspected while it is modal. For this kind-2 session it is expected
    // to be maximized, bound to the row's customer, showing all four columns and offering the
    // price action.
    ModalBekleyici<BalancesWindow> bakiye([&](BalancesWindow &w) {
        buyuk = w.isMaximized();
        pencereCari = w.bilgi.CARINO();
        for (const char16_t *alan : {u"ILKFIYAT", u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS"})
            if (w.grid->isColumnShown(alan))
                gorunen << QString::fromUtf16(alan);
        EXPECT_TRUE(w.priceAction->isVisible());  // kind 2 may reprice
    });
    d->balancesAction->trigger();
    ASSERT_TRUE(bakiye.calisti());
    EXPECT_TRUE(buyuk);
    EXPECT_EQ(pencereCari, satirCari);
    EXPECT_EQ(gorunen, (QStringList{"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"}));
    const auto c = cagrilar("BakiyelerVer2");
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back()[0].toInt(), satirCari);
    // Opening the balances for a row does not choose that row; the session keeps its own customer.
    EXPECT_EQ(sbilgi, once);
}

// ---- the PDF reports ----

TEST(RaporDosyasi, IsNamedByReportPlusCustomerNumber)
{
    // The file name is "rapor" followed by the report number plus the customer number: 6+1234
    // gives rapor1240, 6+0 gives rapor6 and 7+12 gives rapor19. The folder is BelgelerKlasoru with
    // its separators normalized.
    EXPECT_EQ(QFileInfo(CustomerSelectionDialog::RaporDosyasi(6, 1234)).fileName(), "rapor1240.pdf");
    EXPECT_EQ(QFileInfo(CustomerSelectionDialog::RaporDosyasi(6, 0)).fileName(), "rapor6.pdf");
    EXPECT_EQ(QFileInfo(CustomerSelectionDialog::RaporDosyasi(7, 12)).fileName(), "rapor19.pdf");
    EXPECT_EQ(QFileInfo(CustomerSelectionDialog::RaporDosyasi(6, 0)).path(),
              QDir::fromNativeSeparators(BelgelerKlasoru()));
}

// One parameter set of RaporTest. ad becomes the name of the instance.
struct RaporDurumu {
    const char *ad;
    int menu;  // 0 summary, 1 sales table, 2 receivables
    int rapor;
    bool satirinCarisi;  // the row's CARINO (else the session's, or 0 for the receivables)
    bool ikiTarih;
};

class RaporTest : public CariSecimiTest, public ::testing::WithParamInterface<RaporDurumu> {};

TEST_P(RaporTest, SendsItsParametersWritesTheFileAndOpensIt)
{
    const RaporDurumu r = GetParam();
    auto d = ac();
    d->tumCarilerButton->click();
    // A row of another customer than the session's, to tell the two apart.
    const int satirNo = baskaCariSatiri(*d);
    ASSERT_GE(satirNo, 0);
    d->grid->setFocusedRecord(satirNo);
    const int satirCari = int(d->CARILER.asInteger(satirNo, d->CARILER.fieldIndex(u"CARINO")));
    // The customer sent is 0 for receivables, and otherwise either the row's customer or the
    // session's, depending on the case.
    const int carino = r.menu == 2 ? 0 : r.satirinCarisi ? satirCari : sbilgi.CARINO();
    const QString yol = CustomerSelectionDialog::RaporDosyasi(r.rapor, carino);
    QDir().mkpath(QFileInfo(yol).path());
    {
        // A file with non-PDF content is written first, so the later %PDF check shows that the
        // report replaced it.
        QFile eski(yol);
        ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
        eski.write("eski rapor");
    }

    // The first day is deliberately later than the second; both are expected to travel unchanged.
    const QDate ilk(2024, 1, 15), son(2023, 12, 1);  // sent as they are, unchecked
    bool ikinciGorunur = false;
    ModalBekleyici<ReportDateDialog> tarih([&](ReportDateDialog &t) {
        ikinciGorunur = t.tarih2->isVisible();
        t.tarih1->setDate(ilk);
        t.tarih2->setDate(son);
        t.selectButton->click();
    });
    // The index r.menu follows the order of the menu field: 0 summary, 1 sales table, 2
    // receivables.
    QAction *eylemler[] = {d->summaryAction, d->salesTableAction, d->receivablesAction};
    eylemler[r.menu]->trigger();
    ASSERT_TRUE(tarih.calisti());
    EXPECT_EQ(ikinciGorunur, r.ikiTarih);

    const auto c = cagrilar("RaporGetir");
    ASSERT_EQ(c.size(), 1u);
    // The report number appears twice, followed by Sirano, the customer, the salesperson and two
    // dates. Receivables send "." as the salesperson, other reports send the row's SATICISI, and a
    // one-date report sends the same date twice.
    EXPECT_EQ(c[0][0].toInt(), r.rapor);
    EXPECT_EQ(c[0][1].toInt(), r.rapor);
    EXPECT_EQ(c[0][2].toInt(), sbilgi.Sirano());
    EXPECT_EQ(c[0][3].toInt(), carino);
    const QString satici = r.menu == 2 ? QStringLiteral(".")
                                       : d->CARILER.asText(satirNo, d->CARILER.fieldIndex(u"SATICISI"));
    EXPECT_EQ(c[0][4].toString(), satici);
    if (r.ikiTarih)
        EXPECT_NE(c[0][5], c[0][6]);  // both days travel, the later one first
    else
        EXPECT_EQ(c[0][5], c[0][6]);

    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // The document-opener hook received exactly this path and nothing else.
    EXPECT_EQ(acilanlar, QStringList{yol});
    QFile::remove(yol);
}

// The name lambda turns each ad into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Raporlar, RaporTest,
                         ::testing::Values(RaporDurumu{"Summary", 0, 6, true, false},
                                           RaporDurumu{"SalesTable", 1, 7, false, true},
                                           RaporDurumu{"Receivables", 2, 6, false, false}),
                         [](const auto &i) { return std::string(i.param.ad); });

TEST_F(CariSecimiTest, ReceivablesOfAKindOneRepresentativeAreLimitedToHisName)
{
    // This logs in as a kind-1 user. Its receivables still send customer 0, but they name the
    // user's ADI instead of ".".
    sbilgi = test::OturumAc(bagc, "DEMO-SATICI2");
    ASSERT_EQ(sbilgi.MusteriTipi(), 1);
    auto d = ac();
    ModalBekleyici<ReportDateDialog> tarih([](ReportDateDialog &t) { t.selectButton->click(); });
    d->receivablesAction->trigger();
    const auto c = cagrilar("RaporGetir");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0][3].toInt(), 0);
    EXPECT_EQ(c[0][4].toString(), sbilgi.ADI());
    EXPECT_EQ(acilanlar, QStringList{CustomerSelectionDialog::RaporDosyasi(6, 0)});
}

TEST_F(CariSecimiTest, AShortStreamOrAClosedDateDialogWritesAndOpensNothing)
{
    auto d = ac();
    const QString yol = CustomerSelectionDialog::RaporDosyasi(6, 0);
    QDir().mkpath(QFileInfo(yol).path());
    // The placeholder file is rewritten before each part of the case, so each part starts from an
    // existing old file.
    auto eskiDosya = [&] {
        QFile eski(yol);
        ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
        eski.write("eski rapor");
    };

    // Closed with the window's button: nothing is asked of the server.
    eskiDosya();
    {
        // The dialog is closed by reject(), not by the select button. No RaporGetir call is made,
        // and the old file survives.
        ModalBekleyici<ReportDateDialog> kapat([](ReportDateDialog &t) { t.reject(); });
        d->receivablesAction->trigger();
        EXPECT_TRUE(kapat.calisti());
    }
    EXPECT_TRUE(cagrilar("RaporGetir").empty());
    EXPECT_TRUE(QFile::exists(yol));

    // The stream arrives shorter than announced: the old file is gone, no new one.
    cevapDegistir = [](const std::string &metod, const std::string &govde) {
        if (metod != "RaporGetir")
            return govde;
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(govde)).object();
        QJsonArray sonuc = o.value("result").toArray();
        for (int i = 0; i < sonuc.size(); ++i)
            if (sonuc[i].isArray()) {
                QJsonArray akis = sonuc[i].toArray();
                while (akis.size() > 100)
                    akis.removeLast();
                sonuc[i] = akis;
            }
        o["result"] = sonuc;
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    };
    {
        ModalBekleyici<ReportDateDialog> sec([](ReportDateDialog &t) { t.selectButton->click(); });
        d->receivablesAction->trigger();
        EXPECT_TRUE(sec.calisti());
    }
    // The call happens once. The old file is removed, no new file is written and nothing is
    // opened.
    EXPECT_EQ(cagrilar("RaporGetir").size(), 1u);
    EXPECT_FALSE(QFile::exists(yol));
    EXPECT_TRUE(acilanlar.isEmpty());
}

}  // namespace
