#include "startup.h"

#include "main_window.h"
#include "notices.h"

#include "client/reps/customer_selection_dialog.h"

namespace orvel {

void ProgramiAc(MainWindow &pencere, GirisOrtami ortam)
{
    pencere.GirisAdimiAyarla([ortam = std::move(ortam)](MainWindow &f) mutable {
        ortam.cariSec = [&f](QWidget *sahip, TSonucBilgisi &bilgi) {
            return CariSecimiGoster(sahip, f.bagc, bilgi, f.durumResimleri());
        };
        // No owner: the login has its own task-bar entry while the main window is hidden.
        LoginDialog giris(nullptr, f.bagc, f.sbilgi, ortam);
        return giris.exec() == QDialog::Accepted;
    });
    pencere.GirisYap();
    BaslangicBildirimleriniEkle(pencere);
    pencere.BaslangicGoreviBaslat();
    pencere.showMaximized();
}

}  // namespace orvel
