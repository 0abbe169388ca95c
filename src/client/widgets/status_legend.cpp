/*
 * Builds the legend strip: a fixed-height frame with its own light background, a caption, then a
 * 24x24 picture label and a small text label for each status in the table, with a stretch at the
 * end that pushes them to the left. Each picture is looked up by the numeric value of its
 * rules::DurumResmiNo; when the list is too short, that label stays blank but keeps its place and
 * its text. The frame is created under the caller's parent and owns every label.
 */
#include "client/widgets/status_legend.h"

#include "rules/stock_status.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace orvel {

QFrame *DurumAciklamasiOlustur(const std::vector<QPixmap> &durumResimleri, QWidget *ebeveyn)
{
    auto *satir = new QFrame(ebeveyn);
    satir->setObjectName(QStringLiteral("statusLegend"));
    satir->setFixedHeight(27);
    QPalette zemin = satir->palette();
    zemin.setColor(QPalette::Window, QColor(244, 246, 248));
    zemin.setColor(QPalette::WindowText, QColor(67, 76, 88));
    satir->setPalette(zemin);
    // Without auto-fill, the palette's Window colour set above would not be painted behind the
    // labels.
    satir->setAutoFillBackground(true);
    auto *duzen = new QHBoxLayout(satir);
    duzen->setContentsMargins(6, 0, 6, 0);
    duzen->setSpacing(0);

    // Every text label, the caption included, uses the same 11-pixel font.
    auto aciklama = [satir](const QString &metin) {
        auto *e = new QLabel(metin, satir);
        QFont kucuk = e->font();
        kucuk.setPixelSize(11);
        e->setFont(kucuk);
        return e;
    };
    duzen->addWidget(aciklama(QStringLiteral("Durum Açıklaması:    ")));
    using R = rules::DurumResmiNo;
    // The order of this table is the order on screen, not the enum's order; R::Kritik has no
    // entry, so its picture never appears in the legend.
    const struct {
        R resim;
        const char *metin;
    } durumlar[] = {
        {R::Var, " Stok mevcut  "},
        {R::TelefonAciniz, " Telefon Açınız  "},
        {R::Yolda, " Yolda  "},
        {R::TedarikSurecinde, " Tedarik Sürecinde "},
        {R::OzelSiparis, " Özel Sipariş  "},
        {R::Yok, " Yok  "},
    };
    for (const auto &d : durumlar) {
        auto *resim = new QLabel(satir);
        const auto i = static_cast<std::size_t>(d.resim);
        if (i < durumResimleri.size())
            resim->setPixmap(durumResimleri[i]);
        resim->setFixedSize(24, 24);
        duzen->addWidget(resim);
        duzen->addWidget(aciklama(QString::fromUtf8(d.metin)));
    }
    duzen->addStretch(1);
    return satir;
}

}  // namespace orvel
