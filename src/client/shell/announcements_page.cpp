/*
 * A grid page shows the server's announcements as tall picture rows, with hidden title and link
 * columns. Each time the page is shown, the loader runs DuyurulariGetir in the background and
 * applies the width rule afterwards. DuyurulariGetir fetches the list and decodes the pictures off
 * the UI thread, then rewrites the grid rows on the UI thread. A double click emits linkFollowed
 * with the focused row's ARAMA text when that is not blank.
 */
#include "announcements_page.h"

#include "notices.h"

#include "client/remote/call_frames.h"

#include <QImage>
#include <QPixmap>
#include <exception>
#include <vector>

namespace orvel {

namespace {

// Pictures are scaled to this width, and the picture column is sized to it.
constexpr int ResimGenisligi = 605;
constexpr int SatirYuksekligi = 405;

}  // namespace

AnnouncementsPage::AnnouncementsPage(ClientContext &ctx, QWidget *parent) : GridPage(ctx, parent)
{
    Grid *g = grid();
    g->setDataset(nullptr);  // rows of its own, written on the UI thread
    using C = GridColumn;
    g->setColumns({C("DUYURU", "Duyuru").image().sized(ResimGenisligi).unfilterable(),
                   C("BASLIK", "Başlık").hidden().fixed(), C("ARAMA", "Arama").hidden().fixed()});
    GridLook gorunum = g->look();
    gorunum.font.setFamilies({QStringLiteral("Arial")});
    gorunum.font.setPixelSize(11);
    gorunum.rowHeight = SatirYuksekligi;
    // No header and no row indicator, so only the pictures show.
    gorunum.headerHeight = 0;
    gorunum.indicatorWidth = 0;
    g->setLook(gorunum);
    g->setPixelScrolling(true);
    g->setSortingAllowed(false);
    g->setFilterButtons(false);
    g->setIncrementalSearch(false);
    g->setFooterShown(false);
    setWidthRule({WidthRule::Fill});
    setDoubleClick([this] { followFocusedLink(); });
}

void AnnouncementsPage::shown()
{
    loader().Yukle([this] { return DuyurulariGetir(); }, [this] { applyWidths(); });
}

bool AnnouncementsPage::DuyurulariGetir()
{
    std::optional<TAcilisEkranlariki> liste;
    // A true result means the call failed; the method then returns true without touching the grid.
    if (IsciCagrisi(
            ctx.bagc, [&](TServerMethods1Client &p) { liste = p.AcilisEkranlarVer2(); }, DenemeMesajlari::Gosterme))
        return true;

    // Pictures are decoded here; the rows are written on the UI thread. A bad
    // picture text ends the list there and is reported after the load.
    struct Satir {
        QImage resim;
        QString baslik, arama;
    };
    std::vector<Satir> satirlar;
    std::exception_ptr hata;
    // A call that leaves liste empty gives an empty list, which clears the grid.
    for (const TAcilisEkran &e : liste ? liste->Ekranlar() : std::vector<TAcilisEkran>()) {
        Satir s{{}, e.Baslik(), e.Arama()};
        if (!e.Resim().isEmpty()) {
            try {
                // Decoding the picture text can throw. The exception is kept and the loop stops,
                // so rows decoded before it are still shown.
                s.resim = QImage::fromData(HexCoz(e.Resim()));
            } catch (...) {
                hata = std::current_exception();
                break;
            }
            // A picture that fails to load stays null and its cell is left empty. Any other
            // picture not already 605 wide is scaled to 605, keeping its aspect ratio.
            if (!s.resim.isNull() && s.resim.width() != ResimGenisligi)
                s.resim = s.resim.scaledToWidth(ResimGenisligi, Qt::SmoothTransformation);
        }
        satirlar.push_back(std::move(s));
    }
    // Clearing and refilling the grid happen in one UI-thread step.
    ArayuzdeCalistir([&] {
        grid()->clearRows();
        for (const Satir &s : satirlar)
            grid()->addRow(
                {s.resim.isNull() ? QVariant() : QVariant::fromValue(QPixmap::fromImage(s.resim)), s.baslik, s.arama});
    });
    // The decoding error reaches the caller only after the rows are written.
    if (hata)
        std::rethrow_exception(hata);
    return false;
}

QString AnnouncementsPage::focusedLink() const
{
    const int satir = grid()->focusedRecord();
    // Without a focused record (index below zero) the link is empty.
    return satir < 0 ? QString() : grid()->rowValue(satir, u"ARAMA").toString();
}

void AnnouncementsPage::followFocusedLink()
{
    const QString arama = focusedLink();
    // A link of only spaces is not followed.
    if (!arama.trimmed().isEmpty())
        emit linkFollowed(arama);
}

}  // namespace orvel
