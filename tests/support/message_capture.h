#pragma once
// Stands in for the message presenter for as long as it lives: keeps every request,
// oldest first, and answers it (OK unless an answer function says otherwise). The
// presenter installed before comes back when it goes, also when a failed assertion
// ends the test early.
#include "client/common/message_dialog.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace orvel::test {

class MesajYakalama {
public:
    using Cevap = std::function<int(const MesajIstegi &)>;

    explicit MesajYakalama(Cevap cevap = {}) : cevap_(std::move(cevap))
    {
        // The presenter runs on the UI thread, also for requests made by workers.
        onceki_ = MesajSunucuAyarla([this](const MesajIstegi &i) {
            istekler.push_back(i);
            return cevap_ ? cevap_(i) : int(SonucTamam);
        });
    }
    ~MesajYakalama() { MesajSunucuAyarla(std::move(onceki_)); }
    MesajYakalama(const MesajYakalama &) = delete;
    MesajYakalama &operator=(const MesajYakalama &) = delete;

    void cevapla(Cevap cevap) { cevap_ = std::move(cevap); }

    QStringList metinler() const
    {
        QStringList m;
        for (const MesajIstegi &i : istekler)
            m << i.metin;
        return m;
    }

    std::vector<MesajIstegi> istekler;

private:
    Cevap cevap_;
    MesajSunucu onceki_;
};

}  // namespace orvel::test
