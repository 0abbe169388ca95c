#pragma once
#include <QGroupBox>
#include <vector>

class QButtonGroup;
class QVBoxLayout;

namespace orvel {

// A titled group of radio buttons, one entry per row of a lookup, each entry
// carrying its id. ItemIndex is -1 while nothing is chosen.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &baslik, QWidget *ebeveyn = nullptr);
    void Temizle();
    void Ekle(const QString &ad, int id);
    int Adet() const { return static_cast<int>(idler_.size()); }
    int ItemIndex() const;
    void setItemIndex(int indeks);
    int SeciliId() const;  // id of the chosen entry; 0 when none
    QString Baslik(int indeks) const;

signals:
    void Click();  // the user chose an entry

private:
    QButtonGroup *grup_;
    QVBoxLayout *duzen_;
    std::vector<int> idler_;
};

}  // namespace orvel
