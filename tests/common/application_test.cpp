// The application object's set-up: Qt's standard dialogs and buttons speak Turkish.
#include "client/common/application.h"
#include "support/qt_print.h"
#include "support/test_application.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

TEST(Application, StandardDialogsAndButtonsAreTurkish)
{
    test::TestUygulamasi<Application>("application_test");
    const struct {
        const char *baglam, *kaynak, *turkcesi;
    } metinler[] = {
        {"QPlatformTheme", "OK", "Tamam"},
        {"QPlatformTheme", "Cancel", "İptal"},
        {"QPlatformTheme", "Save", "Kaydet"},
        {"QFileDialog", "Look in:", "Arama konumu:"},
        {"QFileDialog", "File &name:", "Dosya a&dı:"},
    };
    for (const auto &m : metinler)
        EXPECT_EQ(QCoreApplication::translate(m.baglam, m.kaynak), QString::fromUtf8(m.turkcesi))
            << m.baglam << " / " << m.kaynak;

    QMessageBox kutu;
    kutu.setStandardButtons(QMessageBox::Ok);
    EXPECT_EQ(kutu.button(QMessageBox::Ok)->text(), "Tamam");
}

}  // namespace
