#include "client/account/statement_page.h"

#include "client/account/collection_dialog.h"
#include "client/account/invoice_dialog.h"
#include "client/remote/server_proxy.h"
#include "rules/account_movements.h"
#include "rules/rounding.h"

#include <QFontMetrics>
#include <algorithm>

namespace orvel {

void BakiyeHesapla(Dataset &ekstre)
{
    const int borc = ekstre.fieldIndex(u"BORC"), alacak = ekstre.fieldIndex(u"ALACAK");
    const int bakiyeAlani = ekstre.fieldIndex(u"BAKIYE"), yon = ekstre.fieldIndex(u"D");
    if (borc < 0 || alacak < 0 || bakiyeAlani < 0 || yon < 0)
        return;
    // Only a numeric balance and a text side can take what is computed here.
    if (!ekstre.isNumeric(bakiyeAlani) || ekstre.table().columns[yon].storage() != wire::Storage::Text)
        return;
    double bakiye = 0;
    for (int r = 0; r < ekstre.recordCount(); ++r) {
        // Sums of two-decimal amounts: rounding keeps a return to zero exactly zero.
        bakiye = rules::IkiHaneYuvarla(bakiye + ekstre.asDouble(r, borc) - ekstre.asDouble(r, alacak));
        ekstre.setValue(r, bakiyeAlani, bakiye);
        ekstre.setValue(r, yon, rules::BakiyeYonu(bakiye));
    }
    ekstre.first();
}

StatementPage::StatementPage(ClientContext &ctx, QWidget *parent) : GridPage(ctx, parent)
{
    setTitle(QStringLiteral("Cari Ekstre"));
    setReloadOnShow(true);  // fetched afresh each time
    setCountInCaption(false);
    setCallErrorFailsLoad(true);
    setFill([](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.CariEkstreVer(s.CARINO()); });
    setWidthRule({WidthRule::Design});

    Grid *g = grid();
    GridLook look = g->look();
    look.font = QFont(QStringLiteral("Tahoma"));
    look.font.setPixelSize(15);
    look.font.setBold(false);  // not the window's bold
    g->setLook(look);
    // The date is never cut off, also where a wider font stands in for Tahoma.
    const int tarih = std::max(84, QFontMetrics(look.font).horizontalAdvance(QStringLiteral("00.00.0000")) + 12);

    using C = GridColumn;
    constexpr Qt::Alignment sol = Qt::AlignLeft, sag = Qt::AlignRight;
    g->setColumns({
        C("CARINO").hidden().fixed(),
        C("TARIH", "Tarih").sized(tarih).aligned(sol),
        C("TURADI", "Tür Adı").sized(244).aligned(sol),
        C("EVRAK", "Evrak No").sized(180).aligned(sol),
        C("BORC", "Borç").sized(130).aligned(sag).footer(Summary::Sum),
        C("ALACAK", "Alacak").sized(130).aligned(sag).footer(Summary::Sum),
        C("KUR", "Kur").sized(57).aligned(sol),
        C("BAKIYE", "Bakiye").sized(130).aligned(sag),
        C("D").sized(51).centred(),
        C("IDNO").hidden().fixed(),
        C("ACIKLAMA", "Açıklama").sized(404).aligned(sol),
    });
    // The running balance reads top to bottom in the server's order only.
    g->setSortingAllowed(false);
    g->setRowHeight(40);
    g->setHeaderHeight(40);
    g->setFooterShown(true);
    g->setFilterButtons(true);
    g->setIncrementalSearch(true);

    inspectAction = addMenuItem(QStringLiteral("Hareket İncele"), [this] { HareketIncele(); });
    setDoubleClick([this] { HareketIncele(); });
}

void StatementPage::endLoad()
{
    // The balance pass comes before the grid is attached again, so it draws once.
    BakiyeHesapla(dataset());
    GridPage::endLoad();
}

void StatementPage::HareketIncele()
{
    const int kayit = grid()->focusedRecord();
    if (kayit < 0)
        return;
    Dataset &d = dataset();
    const int turAdi = d.fieldIndex(u"TURADI"), idAlani = d.fieldIndex(u"IDNO");
    if (turAdi < 0 || idAlani < 0)
        return;
    const int idno = int(d.asInteger(kayit, idAlani));
    switch (rules::EvrakTuruBul(d.asText(kayit, turAdi))) {
    case rules::FaturaEvraki: FaturaAyrintiGoster(window(), ctx, idno); break;
    case rules::TahsilatEvraki: TahsilatAyrintiGoster(window(), ctx, idno); break;
    case rules::EvrakYok: break;
    }
}

}  // namespace orvel
