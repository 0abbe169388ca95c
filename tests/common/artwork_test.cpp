// The artwork is drawn once and shared, so what Qt derives from a picture (the
// grey one of a disabled button, a scaled copy) is found again in Qt's pixmap
// cache, instead of a new entry piling up there for every window opened.
#include "client/common/application.h"
#include "client/common/artwork.h"
#include "support/test_application.h"

#include <QIcon>
#include <functional>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

TEST(Artwork, PicturesAreSharedSoWhatQtDerivesFromThemIsReused)
{
    test::TestUygulamasi<Application>("artwork_test");
    const struct {
        const char *ad;
        std::function<QIcon()> resim;
    } resimler[] = {
        {"tab", [] { return SekmeResmi(8); }},
        {"search", [] { return AraResmi(); }},
        {"status", [] { return QIcon(DurumResmi(1)); }},
        {"style's arrow", [] { return StilResmi(QStyle::SP_ArrowLeft); }},
    };
    for (const auto &r : resimler)
        for (QIcon::Mode kip : {QIcon::Normal, QIcon::Disabled}) {
            const QPixmap ilk = r.resim().pixmap(QSize(20, 20), kip);
            ASSERT_FALSE(ilk.isNull()) << r.ad;
            EXPECT_EQ(r.resim().pixmap(QSize(20, 20), kip).cacheKey(), ilk.cacheKey()) << r.ad << " mode " << kip;
        }
    EXPECT_EQ(LogoResmi(QSize(330, 94)).cacheKey(), LogoResmi(QSize(330, 94)).cacheKey());
    EXPECT_NE(LogoResmi(QSize(330, 94)).cacheKey(), LogoResmi(QSize(320, 160)).cacheKey());
}

}  // namespace
